#include "tests/odbc/odbc_sources.h"
#include "tests/writeback/writeback_fixture.h"

namespace {

// How the source is reached: a database file (set-based), the same file through its ODBC
// driver, a MariaDB database through its ODBC driver (both row by row).
enum class Reach { Jet, SqliteOdbc, MariaDbOdbc };

class WriteBackRulesTest : public WriteBackSiteTest {
  protected:
    void SetUp() override { startSite(QStringLiteral("e2e_rules")); }

    // Key -> "Nome|Ean|Reparto|Qta" of the source.
    QMap<QString, QString> ruledRows() {
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(q.exec("SELECT Codice, Nome, Ean, Reparto, Qta FROM Articoli"));
        QMap<QString, QString> out;
        while (q.next()) {
            QStringList values;
            for (int c = 1; c < 5; ++c) {
                values.append(q.value(c).isNull() ? QStringLiteral("~") : q.value(c).toString());
            }
            out.insert(q.value(0).toString(), values.join(u'|'));
        }
        return out;
    }
};

// A source table with rules of its own (a unique index, a foreign key, a column that may
// not be Null, a CHECK) written back from the web.
class SourceRules : public WriteBackRulesTest, public ::testing::WithParamInterface<Reach> {
  protected:
    void makeRuledSource() {
        const bool maria = GetParam() == Reach::MariaDbOdbc;
        QString path;
        QString odbc;
        if (maria) {
            QString error;
            odbc = createSourceDatabase(kSources[0], QStringLiteral("writeback_rules"), &error);
            ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
            source_ = std::make_unique<platform::ado::Connection>();
            ASSERT_TRUE(source_->Open(odbc)) << source_->LastError().toStdString();
        } else {
            path = createSource(QStringLiteral("rules"));
        }
        const QString text = maria ? QStringLiteral("varchar") : QStringLiteral("text");
        const QString number = maria ? QStringLiteral("int") : QStringLiteral("long");
        sourceExec(QStringLiteral("CREATE TABLE Reparti (Reparto %1(10) NOT NULL PRIMARY KEY, "
                                  "Nome %1(50))")
                       .arg(text));
        sourceExec("INSERT INTO Reparti VALUES ('R1', 'uno'), ('R2', 'due')");
        sourceExec(QStringLiteral("CREATE TABLE Articoli (Codice %1(10) NOT NULL PRIMARY KEY, "
                                  "Nome %1(50) NOT NULL, Ean %1(13), Reparto %1(10), Qta %2, "
                                  "CONSTRAINT qta_positiva CHECK (Qta >= 0), FOREIGN KEY "
                                  "(Reparto) REFERENCES Reparti (Reparto))")
                       .arg(text, number));
        sourceExec("CREATE UNIQUE INDEX Articoli_Ean ON Articoli (Ean)");
        for (int i = 1; i <= 8; ++i) {
            sourceExec(QStringLiteral("INSERT INTO Articoli VALUES ('%1', 'Articolo %2', "
                                      "'E%2', 'R1', %2)")
                           .arg(key(i))
                           .arg(i));
        }
        if (maria) {
            createArticoliSync(odbc);
            ASSERT_TRUE(sync().Verifica(false)) << ui_.log.toStdString();
            ASSERT_TRUE(sync().AggiungiIndice(QStringList{QStringLiteral("Codice")}));
        } else {
            addSync(path, QStringList{QStringLiteral("Codice")});
        }
        if (GetParam() == Reach::SqliteOdbc) {
            reachThroughOdbc(QStringLiteral("Driver={SQLite3};FKSupport=1;Database=") + path);
        }
        sync().setWriteBack(2);
        ASSERT_TRUE(sync().Salva());
    }
};

TEST_P(SourceRules, GoodRowsAreWrittenAndEachBadRowIsReportedOnceAndWaitsOnTheWeb) {
    makeRuledSource();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const auto before = ruledRows();

    // Good changes of every kind...
    web("INSERT INTO Articoli (SyncStatus, Codice, Nome, Ean, Reparto, Qta) VALUES "
        "('B', 'W0001', 'nuovo', 'E901', 'R2', 5)");
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'cambiato', Qta = 20 WHERE Codice = "
        "'K0002'");
    web("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'K0003'");
    // ... and rows that break each rule.
    struct Bad {
        const char* key;
        const char* sql;
    };
    const Bad bad[] = {
        {"W0002",
         "INSERT INTO Articoli (SyncStatus, Codice, Nome, Ean, Reparto, Qta) VALUES ('B', "
         "'W0002', NULL, 'E902', 'R1', 1)"},
        {"K0004", "UPDATE Articoli SET SyncStatus = 'V', Reparto = 'R9' WHERE Codice = 'K0004'"},
        {"K0005", "UPDATE Articoli SET SyncStatus = 'V', Qta = -1 WHERE Codice = 'K0005'"},
        {"W0003",
         "INSERT INTO Articoli (SyncStatus, Codice, Nome, Ean, Reparto, Qta) VALUES ('B', "
         "'W0003', 'doppio', 'E6', 'R1', 1)"},
        {"W0004",
         "INSERT INTO Articoli (SyncStatus, Codice, Nome, Ean, Reparto, Qta) VALUES ('B', "
         "'W0004', 'gemello', 'E777', 'R1', 1)"},
        {"W0005",
         "INSERT INTO Articoli (SyncStatus, Codice, Nome, Ean, Reparto, Qta) VALUES ('B', "
         "'W0005', 'gemello', 'E777', 'R1', 1)"},
    };
    for (const Bad& b : bad) {
        web(QString::fromLatin1(b.sql));
    }
    ui_.log.clear();
    const qsizetype mails = environment_.mails.size();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    // The run succeeds, says to see the log, and mails it.
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Visualizzare il log"))) << ui_.log.toStdString();
    ASSERT_EQ(environment_.mails.size(), mails + 1);
    EXPECT_TRUE(environment_.mails.last().contains(QStringLiteral("K0005")));

    auto expected = before;
    expected.insert("W0001", "nuovo|E901|R2|5");
    expected["K0002"] = "cambiato|E2|R1|20";
    expected.remove("K0003");
    // Two new rows sharing a unique value: the set-based check refuses both; one by one,
    // the first goes in and the source refuses the second.
    auto source = ruledRows();
    QStringList twinsIn;
    for (const char* twin : {"W0004", "W0005"}) {
        if (source.remove(QLatin1String(twin)) > 0) {
            twinsIn.append(QLatin1String(twin));
        }
    }
    EXPECT_EQ(twinsIn.size(), GetParam() == Reach::Jet ? 0 : 1);
    EXPECT_EQ(source, expected) << ui_.log.toStdString();
    const auto marks = webMarks();
    for (const Bad& b : bad) {
        const QString key = QString::fromLatin1(b.key);
        if (twinsIn.contains(key)) {
            EXPECT_EQ(marks.value(key), QStringLiteral("S"));
            continue;
        }
        EXPECT_EQ(marks.value(key),
                  key.startsWith(u'W') ? QStringLiteral("B") : QStringLiteral("V"))
            << b.key;
        // Reported once: one line of the log names it.
        EXPECT_EQ(ui_.log.split(u'\n').filter(key).size(), 1) << b.key << "\n"
                                                              << ui_.log.toStdString();
    }
    EXPECT_EQ(marks.value("W0001"), QStringLiteral("S"));
    EXPECT_EQ(marks.value("K0002"), QStringLiteral("S"));
    EXPECT_FALSE(marks.contains("K0003"));

    if (GetParam() == Reach::Jet) {
        // The checks' reports name each rule and how many rows broke it.
        for (const char* item :
             {"1) 1 record non hanno Nome = Is Not Null",
              "2) 1 record non hanno qta_positiva = Qta >= 0",
              "1) 1 record non hanno Reparto in Reparti.Reparto",
              "1) 2 record hanno valori duplicati (indice unico composto dai campi:[Ean])",
              "2) 1  record duplicheranno valori sul server tabella (indice unico composto dai "
              "campi:[Ean])"}) {
            EXPECT_TRUE(ui_.log.contains(QString::fromUtf8(item))) << item;
        }
    }

    // The local copy holds what the source holds, and the refused new rows still owed to it.
    QSqlQuery local(gcnnLocale->Database());
    ASSERT_TRUE(local.exec("SELECT Codice, SyncStatus FROM Articoli"));
    QMap<QString, QString> owed;
    while (local.next()) {
        if (local.value(1).toString() != QLatin1String("S")) {
            owed.insert(local.value(0).toString(), local.value(1).toString());
        }
    }
    QMap<QString, QString> refusedNew;
    for (const Bad& b : bad) {
        if (b.key[0] == 'W' && !twinsIn.contains(QLatin1String(b.key))) {
            refusedNew.insert(QLatin1String(b.key), QStringLiteral("W"));
        }
    }
    EXPECT_EQ(owed, refusedNew);

    // The web mends one row: the next run writes it, the others keep waiting.
    web("UPDATE Articoli SET SyncStatus = 'V', Qta = 3 WHERE Codice = 'K0005'");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    expected["K0005"] = "Articolo 5|E5|R1|3";
    source = ruledRows();
    for (const QString& twin : twinsIn) {
        source.remove(twin);
    }
    EXPECT_EQ(source, expected) << ui_.log.toStdString();
    EXPECT_EQ(webMarks().value("K0005"), QStringLiteral("S"));
    EXPECT_EQ(webMarks().value("K0004"), QStringLiteral("V"));
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceRules,
                         ::testing::Values(Reach::Jet, Reach::SqliteOdbc, Reach::MariaDbOdbc),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Reach::Jet:
                                     return std::string("Jet");
                                 case Reach::SqliteOdbc:
                                     return std::string("SqliteOdbc");
                                 case Reach::MariaDbOdbc:
                                     break;
                             }
                             return std::string("MariaDbOdbc");
                         });

class ColumnTypes : public WriteBackRulesTest, public ::testing::WithParamInterface<bool> {};

// Every kind of column the write-back writes: a change and a new row of the web reach the
// source with their values. The web table carries no long binary column; the source keeps
// its own value in a changed row.
TEST_P(ColumnTypes, EveryTypeOfColumnIsWritten) {
    const QString path = createSource(QStringLiteral("types"));
    sourceExec(
        "CREATE TABLE Articoli (Codice text(10) NOT NULL PRIMARY KEY, Foto longbinary, "
        "Prezzo currency, Attivo bit, Scaffale byte, Piano short, Qta long, Peso double, "
        "Giorno datetime, Nota memo)");
    sourceExec(
        "INSERT INTO Articoli VALUES ('K0001', X'00FF10', 1.25, 1, 3, 4, 5, 6.5, "
        "'2020-01-02 03:04:05', 'nota')");
    addSync(path, QStringList{QStringLiteral("Codice")});
    if (GetParam()) {
        reachThroughOdbc(QStringLiteral("Driver={SQLite3};Database=") + path);
    }
    sync().setWriteBack(2);
    ASSERT_TRUE(sync().Salva());
    ASSERT_TRUE(run()) << ui_.log.toStdString();

    web("UPDATE Articoli SET SyncStatus = 'V', Prezzo = 9.75, Attivo = 0, "
        "Scaffale = 7, Piano = -2, Qta = 123456, Peso = 0.125, Giorno = '2021-06-07 08:09:10', "
        "Nota = 'cambiata' WHERE Codice = 'K0001'");
    web("INSERT INTO Articoli (SyncStatus, Codice, Prezzo, Attivo, Scaffale, Piano, Qta, "
        "Peso, Giorno, Nota) VALUES ('B', 'W0001', 2.5, 1, 1, 2, 3, 4.5, "
        "'1999-12-31 23:59:59', 'nuova')");
    ASSERT_TRUE(run()) << ui_.log.toStdString();

    QSqlQuery q(source_->Database());
    ASSERT_TRUE(
        q.exec("SELECT Codice, hex(Foto), Prezzo, Attivo, Scaffale, Piano, Qta, Peso, "
               "substr(Giorno, 1, 19), Nota FROM Articoli ORDER BY Codice"));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int c = 0; c < 10; ++c) {
            values.append(q.value(c).toString());
        }
        rows.append(values.join(u'|'));
    }
    EXPECT_EQ(rows,
              (QStringList{"K0001|00FF10|9.75|0|7|-2|123456|0.125|2021-06-07 08:09:10|cambiata",
                           "W0001||2.5|1|1|2|3|4.5|1999-12-31 23:59:59|nuova"}))
        << ui_.log.toStdString();
    EXPECT_EQ(webMarks(), (QMap<QString, QString>{{"K0001", "S"}, {"W0001", "S"}}));
}

INSTANTIATE_TEST_SUITE_P(Sources, ColumnTypes, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("Odbc") : std::string("Jet");
});

// How a MariaDB source keeps what it is given: the fixture's server (strict for its
// transactional tables), a server without strict mode (its driver sets the session's mode
// at each connection, as such a server's default would), a table of a non-transactional
// engine.
struct SourceServer {
    const char* name;
    const char* initStatement;  // none: the server's own mode
    const char* engine;
};

void PrintTo(const SourceServer& server, std::ostream* os) {
    *os << server.name;
}

const SourceServer kSourceServers[] = {
    {"Strict", nullptr, "InnoDB"},
    {"NoStrictMode", "SET SESSION sql_mode=''", "InnoDB"},
    {"NoEngineSubstitutionOnly", "SET SESSION sql_mode=NO_ENGINE_SUBSTITUTION", "InnoDB"},
    {"MyIsam", nullptr, "MyISAM"},
};

// A MariaDB source whose columns cannot hold some of the web's values: a word its enum does
// not list, numbers past its tinyint. Each such row is named, the web's value waits with its
// mark and the source keeps its own, at every run, at both priorities, whatever the server's
// own mode; the web's other edits are written.
class ValuesTheSourceCannotHold
    : public WriteBackRulesTest,
      public ::testing::WithParamInterface<std::tuple<qint32, SourceServer>> {};

TEST_P(ValuesTheSourceCannotHold, AreNamedAndWaitOnTheWeb) {
    const auto [priority, server] = GetParam();
    QString error;
    QString odbc = createSourceDatabase(
        kSources[0], QStringLiteral("writeback_held%1%2").arg(priority).arg(server.name).toLower(),
        &error);
    ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
    if (server.initStatement != nullptr) {
        odbc += QStringLiteral(";INITSTMT=") + QLatin1String(server.initStatement);
    }
    ASSERT_NO_FATAL_FAILURE(syncHeldValuesSource(odbc, QLatin1String(server.engine), 6, priority));

    web("UPDATE Articoli SET SyncStatus = 'V', Stato = 'other' WHERE Codice = 'K0001'");
    web("UPDATE Articoli SET SyncStatus = 'V', Stato = 'closed' WHERE Codice = 'K0002'");
    web("UPDATE Articoli SET SyncStatus = 'V', Qta = 300 WHERE Codice = 'K0003'");
    web("UPDATE Articoli SET SyncStatus = 'V', Qta = 128 WHERE Codice = 'K0004'");
    web("UPDATE Articoli SET SyncStatus = 'V', Qta = -129 WHERE Codice = 'K0005'");
    web("UPDATE Articoli SET SyncStatus = 'V', Qta = -128 WHERE Codice = 'K0006'");
    web("INSERT INTO Articoli (SyncStatus, Codice, Stato, Qta, Nome) VALUES ('B', 'W0001', "
        "'other', 1, 'nuovo'), ('B', 'W0002', 'open', 1000, 'nuovo'), ('B', 'W0003', 'closed', "
        "127, 'nuovo')");
    // The numbers as the server writes them: Qt's ODBC driver reads a signed tinyint as
    // unsigned.
    const auto rowsOf = [](const QSqlDatabase& database, const char* marks) {
        QSqlQuery q(database);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT Codice, Stato, CAST(Qta AS CHAR)%1 FROM "
                                          "Articoli ORDER BY Codice")
                               .arg(QLatin1String(marks))));
        QStringList rows;
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < q.record().count(); ++c) {
                row << q.value(c).toString();
            }
            rows << row.join(u'|');
        }
        return rows;
    };
    for (int again = 1; again <= 2; ++again) {
        SCOPED_TRACE(again);
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << ui_.log.toStdString();
        EXPECT_EQ(rowsOf(source_->Database(), ""),
                  (QStringList{"K0001|open|1", "K0002|closed|2", "K0003|open|3", "K0004|open|4",
                               "K0005|open|5", "K0006|open|-128", "W0003|closed|127"}))
            << ui_.log.toStdString();
        EXPECT_EQ(rowsOf(QSqlDatabase::database(webConnection_), ", SyncStatus"),
                  (QStringList{"K0001|other|1|V", "K0002|closed|2|S", "K0003|open|300|V",
                               "K0004|open|128|V", "K0005|open|-129|V", "K0006|open|-128|S",
                               "W0001|other|1|B", "W0002|open|1000|B", "W0003|closed|127|S"}))
            << ui_.log.toStdString();
        for (const char* key : {"K0001", "K0003", "K0004", "K0005", "W0001", "W0002"}) {
            EXPECT_EQ(ui_.log.split(u'\n').filter(QLatin1String(key)).size(), 1)
                << key << "\n"
                << ui_.log.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PrioritiesAndServers, ValuesTheSourceCannotHold,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::ValuesIn(kSourceServers)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == 0 ? "SourceWins_"
                                                                             : "WebWins_") +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
