#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/migration.h"
#include "platform/ado/connection.h"
#include "platform/jet/database.h"
#include "tests/support/scratch.h"

inline QString ThroughSqliteOdbc(const QString& jet);

// An installation with its configuration databases in a scratch home, and profiles of
// the data-transfer engine written into its SyncDB.mdb.
class ProfileHome {
  public:
    explicit ProfileHome(const QString& name) : home(scratchPath(name)) {
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        qputenv("CORVANE_HOME", home.toUtf8());
        EXPECT_TRUE(SaveResourceToFile(LocaleDatabasePath()));
        gcnnLocale = std::make_unique<platform::ado::Connection>();
        EXPECT_TRUE(gcnnLocale->Open(LocalConnectionString(LocaleDatabasePath())));
        EXPECT_TRUE(CreateTable_ForOptions());
        QString error;
        EXPECT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
    }
    ~ProfileHome() { CloseLocalConnections(); }

    void sync(const QString& sql) {
        ASSERT_TRUE(gcnnSyncDB->Execute(sql))
            << sql.toStdString() << ": " << gcnnSyncDB->LastError().toStdString();
    }

    // A stored connection; quotes are the identifier quotes of its SQL.
    void addConnection(int id, const QString& connect, const QString& left, const QString& right) {
        QString doubled = connect;
        doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
        sync(QStringLiteral("INSERT INTO App_Connections (con_Id, con_Name, con_ConnectionString, "
                            "con_LSeparator, con_RSeparator, con_User, con_Pass) VALUES (%1, "
                            "'c%1', '%2', '%3', '%4', '', '')")
                 .arg(QString::number(id), doubled, left, right));
    }

    // A profile between connections 1 (source) and 2 (destination).
    void addProfile(int id, const QString& name, int type, int priority) {
        sync(QStringLiteral(
                 "INSERT INTO App_GeneralData (gen_Id, gen_ProfileName, gen_IdConnSource, "
                 "gen_IdConnDestination, gen_Type, gen_Priority, gen_OneMany, gen_Select) "
                 "VALUES (%1, '%2', 1, 2, %3, %4, 0, ' ')")
                 .arg(QString::number(id), name, QString::number(type), QString::number(priority)));
    }

    void addField(int profile, const QString& sourceTable, const QString& source,
                  const QString& destTable, const QString& dest, bool key) {
        sync(QStringLiteral(
                 "INSERT INTO App_Fields (fie_IdFather, fie_FldName, fie_FldNameDest, fie_Table, "
                 "fie_TableDest, fie_IdTransf, fie_IdTransfDest, fie_PK) VALUES (%1, '%2', '%3', "
                 "'%4', '%5', 0, 0, %6)")
                 .arg(QString::number(profile), source, dest, sourceTable, destTable,
                      key ? "1" : "0"));
    }

    // Profile 1, `name`, of `type` at `priority`, from table `fonte` of a database file
    // (`file`, NewJetFile's, read through SQLite's ODBC driver when `odbc`) into table
    // `arrivi` of an ODBC server (`server`, its identifiers quoted with `quote`): each of
    // `columns` into its namesake, the first the key.
    void addFileToServer(const QString& name, int type, int priority, const QString& file,
                         bool odbc, const QString& server, const QString& quote,
                         const QStringList& columns) {
        addConnection(1, odbc ? ThroughSqliteOdbc(file) : file,
                      odbc ? QStringLiteral("\"") : QStringLiteral("["),
                      odbc ? QStringLiteral("\"") : QStringLiteral("]"));
        addConnection(2, server, quote, quote);
        for (const QString& column : columns) {
            addField(1, QStringLiteral("fonte"), column, QStringLiteral("arrivi"), column,
                     column == columns.first());
        }
        addProfile(1, name, type, priority);
    }

    // The field map of the tests' profiles from `articoli` onto `prodotti`, keyed by the
    // first two columns.
    void addArticoliFields(int profile) {
        const char* map[][3] = {{"codice", "cod", "1"},
                                {"variante", "var", "1"},
                                {"nome", "descrizione", "0"},
                                {"prezzo", "costo", "0"},
                                {"nato", "data", "0"}};
        for (const auto& m : map) {
            addField(profile, QStringLiteral("articoli"), QLatin1String(m[0]),
                     QStringLiteral("prodotti"), QLatin1String(m[1]), m[2][0] == '1');
        }
    }

    // A stored transformation as the script editor writes it: the function named after the
    // field (`forward`), or after the field with "_Back" (the way back to the source).
    void addTransformation(int profile, int transformation, bool forward, const QString& function,
                           const QString& script) {
        QString doubled = script;
        doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
        sync(QStringLiteral("INSERT INTO App_Transformations (tra_Profile, tra_Id, "
                            "tra_ScriptSource, tra_ForDest, tra_ScriptFunction, tra_Using) VALUES "
                            "(%1, %2, '%3', %4, '%5', 2)")
                 .arg(QString::number(profile), QString::number(transformation), doubled,
                      forward ? QStringLiteral("1") : QStringLiteral("0"), function));
    }

    // A field that only a script towards the destination writes: `dest`, by the function of
    // that name.
    void addScriptedField(int profile, int transformation, const QString& sourceTable,
                          const QString& destTable, const QString& dest, const QString& script) {
        addTransformation(profile, transformation, true, dest, script);
        sync(QStringLiteral(
                 "INSERT INTO App_Fields (fie_IdFather, fie_FldName, fie_FldNameDest, fie_Table, "
                 "fie_TableDest, fie_IdTransf, fie_IdTransfDest, fie_PK) VALUES (%1, '', '%2', "
                 "'%3', '%4', 0, %5, 0)")
                 .arg(QString::number(profile), dest, sourceTable, destTable,
                      QString::number(transformation)));
    }

    // Runs `corvane /NAME/n` in this home, with `extra` in its environment; its exit
    // status, -1 when it was killed. `errors`, when given, gets what it wrote on stderr.
    int runUnattended(const QString& profile, const QList<QPair<QString, QString>>& extra = {},
                      QString* errors = nullptr) {
        return RunUnattendedIn(home, profile, extra, errors);
    }

    // The text of every log file of the home.
    QString logs() const { return LogsIn(home); }

    // A run of `profile` that succeeds and whose log names each of `named` once more than
    // before; its standard error into `errors` when given.
    void runNaming(const QString& profile, const QStringList& named, QString* errors = nullptr) {
        const QString before = logs();
        QString said;
        ASSERT_EQ(runUnattended(profile, {}, &said), 0) << said.toStdString() << logs().toStdString();
        const QString log = logs();
        for (const QString& name : named) {
            EXPECT_EQ(log.count(name), before.count(name) + 1)
                << name.toStdString() << " is not named once more in " << log.toStdString();
        }
        if (errors != nullptr) {
            *errors = said;
        }
    }

    // RunUnattended in the installation folder `home`.
    static int RunUnattendedIn(const QString& home, const QString& profile,
                               const QList<QPair<QString, QString>>& extra = {},
                               QString* errors = nullptr) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_HOME"), home);
        for (const auto& [name, value] : extra) {
            env.insert(name, value);
        }
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane"),
                  {QLatin1Char('/') + profile + QStringLiteral("/n")});
        EXPECT_TRUE(run.waitForFinished(120000));
        if (errors != nullptr) {
            *errors = QString::fromUtf8(run.readAllStandardError());
        }
        return run.exitStatus() == QProcess::CrashExit ? -1 : run.exitCode();
    }

    // The text of every log file of the installation folder `home`.
    static QString LogsIn(const QString& home) {
        QString all;
        const QDir folder(home + QStringLiteral("/CurrentLogs"));
        for (const QString& name : folder.entryList({QStringLiteral("*.txt")})) {
            QFile log(folder.filePath(name));
            if (log.open(QIODevice::ReadOnly)) {
                all += QString::fromUtf8(log.readAll());
            }
        }
        return all;
    }

    QString home;
};

// A plain SQLite database file, reached through the Jet provider.
inline QString NewJetFile(const QString& name) {
    const QString path = scratchPath(name);
    QFile::remove(path);
    QString error;
    EXPECT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
}

// A database file's connection string (NewJetFile's) through SQLite's ODBC driver instead of
// the Jet provider.
inline QString ThroughSqliteOdbc(const QString& jet) {
    return QStringLiteral("Provider=MSDASQL;Extended Properties=\"Driver={SQLite3};Database=") +
           jet.section(QStringLiteral("Data Source="), 1) + QLatin1Char('"');
}

// A statement on a test's own database; a failure fails the test.
inline void ExecOn(platform::ado::Connection& c, const QString& sql) {
    ASSERT_TRUE(c.Execute(sql)) << sql.toStdString() << ": " << c.LastError().toStdString();
}

// The source table of the tests' profiles: a SQLite table keyed by code and variant.
inline void CreateArticoli(platform::ado::Connection& c) {
    ExecOn(c, QStringLiteral("CREATE TABLE articoli (codice integer NOT NULL, variante "
                             "varchar(10) NOT NULL, nome varchar(50), prezzo double, nato "
                             "datetime, PRIMARY KEY (codice, variante))"));
}

// Rows of a query as "a|b|c" lines, Nulls as "NULL", in the query's order.
inline QStringList Lines(platform::ado::Connection& connection, const QString& sql) {
    QStringList out;
    QSqlQuery query(connection.Database());
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": "
                                 << query.lastError().text().toStdString();
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i) {
            values << (query.value(i).isNull() ? QStringLiteral("NULL")
                                               : query.value(i).toString());
        }
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// The rows of a source table `articoli`, prices with two decimals, dates to the second.
inline QStringList ArticoliRows(platform::ado::Connection& source) {
    return Lines(source, QStringLiteral("SELECT codice, variante, nome, CASE WHEN prezzo IS NULL "
                                        "THEN NULL ELSE printf('%.2f', prezzo) END, substr(nato, "
                                        "1, 19) FROM articoli ORDER BY 1, 2"));
}
