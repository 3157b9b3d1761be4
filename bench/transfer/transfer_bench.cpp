// Times a two-way normal-sync profile between two SQLite files of ROWS rows and 10 columns
// (one of them written by a script): the first run, which finds every row new on both
// sides, then a run after PERCENT of the rows changed on each side. Prints seconds.
// A third argument "empty" leaves the destination empty: the first run writes every row there.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <ctime>

#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/migration.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/transfer/transfer_run.h"
#include "platform/ado/connection.h"
#include "platform/jet/database.h"

namespace {

// A failed statement is printed with the connection's last error and reported as false. Fill and
// main decide what follows: Fill stops at a failed CREATE TABLE, while the statements that
// describe the profile in main leave their trace on stderr only.
bool Exec(platform::ado::Connection& c, const QString& sql) {
    if (!c.Execute(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(c.LastError()));
        return false;
    }
    return true;
}

// Creates the database file before handing back its connection string, so the caller can open it
// at once. main needs the string twice: to open the file itself and to store it as the profile's
// connection.
QString NewFile(const QString& path) {
    platform::jet::createDatabase(path);
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
}

// Creates the table and fills it with values that depend on the row number alone, so two tables
// filled with the same count hold equal rows. Row 100 has c1 "Articolo 100", c2 ending in 3 (100 %
// 97), c3 125 and c6 on 2026-01-17. With 0 rows the table still exists, which the "empty" argument
// relies on.
bool Fill(platform::ado::Connection& c, const QString& table, int rows) {
    if (!Exec(c, QStringLiteral(
                     "CREATE TABLE %1 (id integer PRIMARY KEY, c1 varchar(50), c2 varchar(50), "
                     "c3 double, c4 double, c5 integer, c6 datetime, c7 varchar(50), c8 integer, "
                     "etichetta varchar(80))")
                     .arg(table))) {
        return false;
    }
    // One transaction around all the inserts spares SQLite a commit for each row.
    c.BeginTrans();
    QSqlQuery insert(c.Database());
    insert.prepare(
        QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(table));
    for (int i = 1; i <= rows; ++i) {
        // The INSERT names no columns, so the values must be bound in the order of the CREATE
        // TABLE.
        insert.addBindValue(i);
        insert.addBindValue(QStringLiteral("Articolo %1").arg(i));
        insert.addBindValue(QStringLiteral("Però è così %1").arg(i % 97));
        insert.addBindValue(i * 1.25);
        insert.addBindValue(i / 3.0);
        insert.addBindValue(i % 1000);
        // The day runs from 01 to 28, a valid date for any row number: row 27 gives 28 and row 28
        // gives 01.
        insert.addBindValue(
            QStringLiteral("2026-01-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("x"));
        insert.addBindValue(i % 7);
        // The same text the profile's script computes from c1 and c5: row 1234 gives "ARTICOLO
        // 1234-234". A change of either formula has to be made in both places.
        insert.addBindValue(QStringLiteral("ARTICOLO %1-%2").arg(i).arg(i % 1000));
        insert.exec();
    }
    return c.CommitTrans();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Must follow the QCoreApplication, whose constructor sets the locale from the environment on
    // Unix, and precede atof, which reads the percentage with the decimal point of this locale.
    std::setlocale(LC_NUMERIC, "C");  // seconds with a decimal point, for scripts
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const double percent = argc > 2 ? std::atof(argv[2]) : 1.0;
    const bool emptyDestination = argc > 3 && qstrcmp(argv[3], "empty") == 0;
    // Declared ahead of the connections s and d, so the folder is removed after they are
    // destroyed.
    QTemporaryDir dir;
    qputenv("CORVANE_HOME", dir.path().toUtf8());
    gblnSilentMode = true;
    gblnMailOnSyncError = false;
    SaveResourceToFile(LocaleDatabasePath());
    gcnnLocale = std::make_unique<platform::ado::Connection>();
    gcnnLocale->Open(LocalConnectionString(LocaleDatabasePath()));
    CreateTable_ForOptions();
    QString error;
    if (!OpenSyncDatabase(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString source = NewFile(dir.filePath(QStringLiteral("source.db")));
    const QString destination = NewFile(dir.filePath(QStringLiteral("destination.db")));
    platform::ado::Connection s;
    platform::ado::Connection d;
    if (!s.Open(source) || !d.Open(destination) || !Fill(s, QStringLiteral("articoli"), rows) ||
        !Fill(d, QStringLiteral("prodotti"), emptyDestination ? 0 : rows)) {
        return 1;
    }
    // The ids 1 and 2 are the ones the profile's row below names as source and destination.
    Exec(
        *gcnnSyncDB,
        QStringLiteral("INSERT INTO App_Connections (con_Id, con_ConnectionString, con_LSeparator, "
                       "con_RSeparator) VALUES (1, '%1', '[', ']'), (2, '%2', '[', ']')")
            .arg(source, destination));
    // Profile 1 ties the rows together: the fields carry it in fie_IdFather, the transformation in
    // tra_Profile, and SyncStepA_new receives it.
    Exec(*gcnnSyncDB,
         QStringLiteral("INSERT INTO App_GeneralData (gen_Id, gen_ProfileName, gen_IdConnSource, "
                        "gen_IdConnDestination, gen_Type, gen_Priority, gen_OneMany) "
                        "VALUES (1, 'bench', 1, 2, 1, 0, 0)"));
    // The column etichetta is left out here because a script computes it; its own field row comes
    // last.
    const QStringList columns = {"id", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"};
    for (const QString& c : columns) {
        Exec(*gcnnSyncDB,
             QStringLiteral("INSERT INTO App_Fields (fie_IdFather, fie_FldName, fie_FldNameDest, "
                            "fie_Table, fie_TableDest, fie_IdTransf, fie_PK) VALUES "
                            "(1, '%1', '%1', 'articoli', 'prodotti', 0, %2)")
                 .arg(c, c == QLatin1String("id") ? QStringLiteral("1") : QStringLiteral("0")));
    }
    Exec(*gcnnSyncDB,
         QStringLiteral(
             "INSERT INTO App_Transformations (tra_Profile, tra_Id, tra_ScriptSource, tra_ForDest, "
             "tra_ScriptFunction) VALUES (1, 9, 'Function etichetta()\n  "
             "DTSDestination(\"etichetta\") "
             "= UCase(DTSSource(\"c1\")) & \"-\" & DTSSource(\"c5\")\nEnd Function', 1, "
             "'etichetta')"));
    // The source name is empty since no single column feeds etichetta; fie_IdTransfDest 9 points
    // to the transformation stored above.
    Exec(*gcnnSyncDB,
         QStringLiteral(
             "INSERT INTO App_Fields (fie_IdFather, fie_FldName, fie_FldNameDest, fie_Table, "
             "fie_TableDest, fie_IdTransf, fie_IdTransfDest, fie_PK) VALUES (1, '', 'etichetta', "
             "'articoli', 'prodotti', 0, 9, 0)"));

    // Each run's time, and the processor time it took (on a shared machine the first grows
    // with the others' load, the second much less).
    QElapsedTimer timer;
    std::clock_t cpu = std::clock();
    // Gives the time since the previous call and starts both clocks again, so it has to be called
    // once right after the work it measures.
    const auto took = [&] {
        const double seconds = timer.restart() / 1000.0;
        const double processor = double(std::clock() - cpu) / CLOCKS_PER_SEC;
        cpu = std::clock();
        return QStringLiteral("%1 s, processor %2 s")
            .arg(seconds, 0, 'f', 2)
            .arg(processor, 0, 'f', 2)
            .toStdString();
    };
    timer.start();
    const bool first = SyncStepA_new(1);
    std::printf("first run: %s (%s)\n", took().c_str(), first ? "ok" : "FAILED");
    // Every step-th row changes: 1 percent gives 100, 2.5 percent gives 40. Anything above 100
    // percent is held at 1.
    const int step = std::max(1, static_cast<int>(100.0 / percent));
    // The two remainders pick different rows: with a step of 100 the source changes 100, 200 and
    // so on, the destination 1, 101 and so on, so no row is changed on both sides.
    Exec(s, QStringLiteral("UPDATE articoli SET c2 = 'sorgente' WHERE id % %1 = 0").arg(step));
    Exec(d, QStringLiteral("UPDATE prodotti SET c7 = 'destinazione' WHERE id % %1 = 1").arg(step));
    // Discards the time of the two updates, which would otherwise count in the next run.
    took();
    const bool changed = SyncStepA_new(1);
    std::printf("run after %.1f%% changed on each side: %s (%s)\n", percent, took().c_str(),
                changed ? "ok" : "FAILED");
    const bool idle = SyncStepA_new(1);
    std::printf("run without changes: %s (%s)\n", took().c_str(), idle ? "ok" : "FAILED");
    CloseLocalConnections();
    return first && changed && idle ? 0 : 1;
}
