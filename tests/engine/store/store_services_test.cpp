/*
 * Checks the services that carry rows to the SQL Server store, with no server at hand: a generated
 * procedure for large text columns, a shared copy of the rows file, and the package that loads
 * such a file into a work table. A scripted server records the statements sent to it and answers
 * the catalogue query. The package is built for SQL Server and turned towards an SQLite file just
 * before it executes, so its column mapping can be read back as rows. The session factory and the
 * package runner are global hooks and are cleared once a test is done with them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "corvane/engine/store_procedure.h"
#include "corvane/engine/text_package.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "platform/dts/data_pump_task.h"
#include "platform/dts/package.h"
#include "platform/jet/database.h"
#include "store_golden.h"
#include "tests/support/query_rows.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_server.h"

TEST(LargeTextProcedure, TextMatchesItsGoldenFileAndRunsAfterTheOldOneIsDropped) {
    const QString text =
        largeTextProcedureText(QStringLiteral("Order Lines"), QStringLiteral("[__tmp_tmp_tmp__]"),
                               {QStringLiteral("[Note]"), QStringLiteral("[Testo]")},
                               QStringLiteral("[Order Lines].[id] = [__tmp_tmp_tmp__].[id]"),
                               QStringLiteral("('U','S','W')"));
    expectGolden(text, QStringLiteral("procedure.sql"));
    // Given the list ('U','S'), the text has a where clause that compares with 'S' alone; the two
    // blanks before the equals sign belong to it.
    EXPECT_TRUE(largeTextProcedureText(QStringLiteral("T"), QStringLiteral("W"),
                                       {QStringLiteral("[a]")}, QStringLiteral("k"),
                                       QStringLiteral("('U','S')"))
                    .contains(QStringLiteral(" where [T].[SyncStatus]  = 'S'\r\n")));

    RecordingUi ui;
    ScopedShellUi installed(ui);
    ScriptedServer server;
    server.refused = {QStringLiteral("DROP PROCEDURE")};  // none yet: the run goes on
    auto session = server.sessions()();
    EXPECT_TRUE(CreateAndExecuteStoredProc(*session, {QStringLiteral("[Note]")},
                                           QStringLiteral("Order Lines"), QStringLiteral("W"),
                                           QStringLiteral("k"), QStringLiteral("('U','S')")));
    // A refused statement is recorded as well, so the failed DROP is the first of the three.
    ASSERT_EQ(server.sent.size(), 3);
    EXPECT_EQ(server.sent[0], QStringLiteral("DROP PROCEDURE velmor_Order_Lines"));
    EXPECT_TRUE(
        server.sent[1].startsWith(QStringLiteral(" Create procedure velmor_Order_Lines AS \r\n")));
    EXPECT_EQ(server.sent[2], QStringLiteral("EXEC velmor_Order_Lines"));

    // A name that cannot stand unquoted is never sent.
    server.sent.clear();
    EXPECT_FALSE(CreateAndExecuteStoredProc(*session, {QStringLiteral("[Note]")},
                                            QStringLiteral("x;drop table y"), QStringLiteral("W"),
                                            QStringLiteral("k"), QStringLiteral("('U','S')")));
    // Not even the DROP has gone out, so the name is checked before the first statement. A blank
    // alone is no obstacle: Order Lines above became velmor_Order_Lines.
    EXPECT_TRUE(server.sent.isEmpty());
    EXPECT_TRUE(ui.log.contains(QStringLiteral("THE NTEXT AND TEXT FIELDS WAS NOT SYNCHRONIZED")));
}

// FindPath answers with two strings: a path means a file to read, an error means failure, and
// neither means a file with no rows.
TEST(SharedFolder, TheStoreReadsACopyInsideTheFolderOrTheFileItself) {
    const QString base = scratchPath(QStringLiteral("shared-folder"));
    QDir(base).removeRecursively();
    QDir().mkpath(base + QStringLiteral("/share"));
    QDir().mkpath(base + QStringLiteral("/run"));
    const QString local = base + QStringLiteral("/run/tmpdb.txt");
    // The lone byte \xe8 is not valid UTF-8, so a copy that decoded and encoded the text as UTF-8
    // would no longer compare equal.
    const QByteArray bytes("\"K1\"\t\"Caff\xe8\"\r\n\"K2\"\t\r\n");
    auto write = [](const QString& path, const QByteArray& content) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    };
    write(local, bytes);
    write(base + QStringLiteral("/share/tmpdb3.txt"), "old rows");
    // Unattended, slot 3 gives tmpdb3.txt, where old rows already stand; the interactive copy
    // keeps the name tmpdb.txt. The third folder is spelled with backslashes and a trailing one,
    // yet the path comes back with single forward slashes.
    struct Case {
        const char* name;
        QString folder;
        int slot;
        bool unattended;
        QString path;
        bool error;
    } cases[] = {
        {"no folder: the file itself", QString(), 0, false, local, false},
        {"interactive copy", base + QStringLiteral("/share"), 0, false,
         base + QStringLiteral("/share/tmpdb.txt"), false},
        {"unattended copy replaces the slot's file", base + QStringLiteral("\\share\\"), 3, true,
         base + QStringLiteral("/share/tmpdb3.txt"), false},
        {"a missing folder is a failure, not an empty file", base + QStringLiteral("/none"), 0,
         false, QString(), true},
    };
    for (const Case& c : cases) {
        const SharedCopy copy = FindPath(local, c.folder, c.slot, c.unattended);
        EXPECT_EQ(copy.path, c.path) << c.name;
        EXPECT_EQ(!copy.error.isEmpty(), c.error) << c.name << copy.error.toStdString();
        if (!copy.path.isEmpty()) {
            QFile f(copy.path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), bytes) << c.name;
        }
    }
    // Hidden files are listed too, so a temporary file left beside the two copies would fail this.
    EXPECT_EQ(QDir(base + QStringLiteral("/share")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("tmpdb.txt"), QStringLiteral("tmpdb3.txt")}));

    // The source exists but has no bytes, so both strings are empty; the missing source below sets
    // the error even without a folder.
    write(local, QByteArray());
    const SharedCopy empty = FindPath(local, base + QStringLiteral("/share"), 0, false);
    EXPECT_TRUE(empty.path.isEmpty());
    EXPECT_TRUE(empty.error.isEmpty());
    const SharedCopy missing =
        FindPath(base + QStringLiteral("/run/none.txt"), QString(), 0, false);
    EXPECT_FALSE(missing.error.isEmpty());
}

namespace {

ServerRow catalogueRow(const char* name, int xtype, int length, int nullable) {
    return ScriptedServer::row({{"name", QString::fromLatin1(name)},
                                {"IsNullable", nullable},
                                {"xtype", xtype},
                                {"length", length},
                                {"xprec", 0},
                                {"xscale", 0}});
}

// The destination of a package pointed at an SQLite file instead of the store, which
// cannot run here; the rest of the package runs as built.
struct LocalDestination {
    // The runner stands in for the package's own run and must call Execute itself. EXPECT is used
    // because a gtest ASSERT returns from its function, which a constructor does not allow.
    explicit LocalDestination(const QString& name) {
        path = scratchPath(name);
        QFile::remove(path);
        QString error;
        EXPECT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
        db = platform::jet::Database::open(path, &error);
        setTextPackageRunnerForTesting([this](platform::dts::Package& package) {
            built = package.Description;
            for (const auto& c : package.Connections()) {
                // The list grows with each run, so a test must look at it before loading a second
                // time.
                names.append(QStringLiteral("%1=%2").arg(c->Name).arg(c->ID));
                if (c->ProviderID() == QLatin1String("SQLOLEDB")) {
                    // Read before the properties are replaced below, which discards the name.
                    application =
                        c->Properties().Find(QStringLiteral("Application Name"))->Value.toString();
                    c->setProviderID(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
                    c->Properties() = platform::dts::ConnectionProperties();
                    c->setDataSource(path);
                }
            }
            taskName = package.Tasks().front()->Name;
            package.Execute();
        });
    }
    // The installed runner captures this, so it must not outlive the object.
    ~LocalDestination() { setTextPackageRunnerForTesting({}); }
    void exec(const QString& sql) {
        QSqlQuery q(db.connection());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    QString path;
    platform::jet::Database db;
    QString built, application, taskName;
    QStringList names;
};

}  // namespace

// The first field, U or D, goes to SyncStatus because the last argument is true. The others follow
// the catalogue's name order, a then b, although the table was created with b before a.
TEST(TextFilePackage, FieldsGoToTheColumnsInTheServersNameOrderTheStatusFirst) {
    RecordingUi ui;
    ScopedShellUi installed(ui);
    ScriptedServer server;
    // The server sorts the names: a, b, SyncStatus; the table was made SyncStatus, b, a.
    server.answers = {{QStringLiteral("sysobjects"),
                       {catalogueRow("a", 167, 10, 1), catalogueRow("b", 167, 10, 0),
                        catalogueRow("SyncStatus", 167, 1, 1)}}};
    SetStoreSessionsForTesting(server.sessions());
    LocalDestination destination(QStringLiteral("package-destination.db"));
    destination.exec(QStringLiteral(
        "CREATE TABLE [__tmp_tmp_tmp__3] (SyncStatus text(1), b text(10) NOT NULL, a text(10))"));
    const QString file = scratchPath(QStringLiteral("package-rows.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Inside quotes a doubled quote is one quote and a tab is data, so the first row has three
        // fields. The two adjacent tabs of the second row enclose an empty field, which is stored
        // as null and shown as ~.
        f.write("\"U\"\t\"a \"\"1\"\"\"\t\"b\t1\"\r\n\"D\"\t\t\"b2\"\r\n");
    }
    // This global number goes into the names: 3 gives connections 31 and 32, the application
    // Corvane 3 and Task3.
    glngCommId = 3;
    clsImportTxtWithDTS load;
    EXPECT_TRUE(load.StartCopyTxtFileToSQL(QStringLiteral("[__tmp_tmp_tmp__3]"), file, true));
    EXPECT_EQ(server.sent.value(0), storeColumnsQuery(QStringLiteral("[__tmp_tmp_tmp__3]")));
    EXPECT_TRUE(server.sent.value(0).contains(
        QStringLiteral("where  Sysobjects.name = '__tmp_tmp_tmp__3' ")));
    EXPECT_EQ(destination.names, (QStringList{QStringLiteral("Connection 31=31"),
                                              QStringLiteral("Connection 32=32")}));
    EXPECT_EQ(destination.application, QStringLiteral("Corvane 3"));
    EXPECT_EQ(destination.taskName,
              QStringLiteral("Copy Data from ") + file + QStringLiteral(" to  TMP_TMP Task3"));
    EXPECT_EQ(
        queryRows(destination.db.connection(),
                  QStringLiteral("SELECT SyncStatus, a, b FROM [__tmp_tmp_tmp__3] ORDER BY b")),
        (QStringList{QStringLiteral("U|a \"1\"|b\t1"), QStringLiteral("D|~|b2")}));

    // Without the status the first field goes to a; a field that does not fit fails the
    // step, which is told and loads nothing.
    destination.exec(QStringLiteral("DELETE FROM [__tmp_tmp_tmp__3]"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The row x, y would fit. In the second row the empty field is null for b, which is NOT
        // NULL, so the step fails and the first row must not stay behind either.
        f.write("\"x\"\t\"y\"\r\n\"z\"\t\r\n");
    }
    glngCommId = 0;
    EXPECT_FALSE(load.StartCopyTxtFileToSQL(QStringLiteral("[__tmp_tmp_tmp__3]"), file, false));
    EXPECT_EQ(queryRows(destination.db.connection(),
                        QStringLiteral("SELECT a, b FROM [__tmp_tmp_tmp__3]")),
              QStringList{});
    // One message for both loads: the successful one showed none.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(
        QStringLiteral("Copy Data from ") + file +
        QStringLiteral(" to [__tmp_tmp_tmp__3] Step in the Copy text file '") + file +
        QStringLiteral("' to table [__tmp_tmp_tmp__3] in the SQL Server failed.\r\nError code:")))
        << ui.messages[0].toStdString();
    EXPECT_TRUE(load.WasAnError());
    // The factory comes from the local server, so it must not stay installed after the test.
    SetStoreSessionsForTesting({});
}
