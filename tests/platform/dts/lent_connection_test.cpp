/*
 * Copies three rows between two SQLite files with a data pump whose destination connection is
 * replaced by one the test opened itself. The temporary table is the proof: SQLite keeps it
 * private to the connection that made it, so rows can be counted there only if the pump wrote
 * through that same connection.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/dts/data_pump_task.h"
#include "platform/dts/package.h"
#include "platform/jet/database.h"
#include "tests/support/scratch.h"

using namespace platform::dts;

namespace {

QString JetFile(const QString& name) {
    const QString path = scratchPath(name);
    QFile::remove(path);
    EXPECT_TRUE(platform::jet::createDatabase(path));
    return path;
}

QString JetConnectionString(const QString& path) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
}

// Returns -1 when the query cannot be opened, which tells a missing table from an empty one that
// gives 0.
int Count(const platform::ado::Connection& connection, const QString& table) {
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral("SELECT COUNT(*) FROM ") + table, connection)) {
        return -1;
    }
    return rs.Value(0).toInt();
}

// A connection lent to a package carries the task on the lender's own session: the pump
// fills a temporary table that only that session sees, and the package leaves the
// connection open when it lets its own go.
TEST(LentConnection, ThePumpWritesThroughTheLendersSessionAndLeavesItOpen) {
    const QString sourcePath = JetFile(QStringLiteral("lent_source.db"));
    const QString workPath = JetFile(QStringLiteral("lent_work.db"));
    platform::ado::Connection source;
    ASSERT_TRUE(source.Open(JetConnectionString(sourcePath)));
    ASSERT_TRUE(source.Execute(QStringLiteral("CREATE TABLE righe (id integer, nome text)")));
    ASSERT_TRUE(source.Execute(
        QStringLiteral("INSERT INTO righe VALUES (1, 'uno'), (2, 'così'), (3, NULL)")));
    platform::ado::Connection work;
    ASSERT_TRUE(work.Open(JetConnectionString(workPath)));
    ASSERT_TRUE(work.Execute(QStringLiteral("CREATE TEMP TABLE copia (id integer, nome text)")));

    Package package;
    auto from = package.NewConnection(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    from->ID = 1;
    from->setDataSource(sourcePath);
    package.AddConnection(std::move(from));
    auto to = package.NewConnection(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    to->ID = 2;
    // The package's own connection names the same file, but one opened from it would not find
    // copia; the lent one has to take its place before Execute.
    to->setDataSource(workPath);
    package.AddConnection(std::move(to));
    auto task = package.NewTask(QString::fromLatin1(DataPumpTask::kClassName));
    task->Name = QStringLiteral("Copia");
    // The cast holds because the task was made with the pump's class name; the package takes the
    // task afterwards, and with it the pump.
    auto* pump = static_cast<DataPumpTask*>(task->GetCustomTask());
    pump->SourceConnectionID = 1;
    pump->SourceSQLStatement = QStringLiteral("SELECT id, nome FROM righe");
    pump->DestinationConnectionID = 2;
    pump->DestinationObjectName = QStringLiteral("[copia]");
    package.AddTask(std::move(task));
    auto step = package.NewStep();
    step->TaskName = QStringLiteral("Copia");
    package.AddStep(std::move(step));

    package.LendConnection(2, work);
    package.Execute();
    package.UnInitialize();

    EXPECT_EQ(package.StepItem(1)->ExecutionResult(), kStepSucceeded)
        << package.StepItem(1)->GetExecutionErrorInfo().Description.toStdString();
    ASSERT_TRUE(work.IsOpen());
    // The three source rows, the one with the Null included, are counted on the still open
    // connection.
    EXPECT_EQ(Count(work, QStringLiteral("copia")), 3);
    // A second session on the same file serves as the control.
    platform::ado::Connection other;
    ASSERT_TRUE(other.Open(JetConnectionString(workPath)));
    EXPECT_EQ(Count(other, QStringLiteral("copia")), -1);  // not in the file
}

}  // namespace
