/*
 * Drives packages of data pump steps over a single SQLite file that is both source and
 * destination, and checks what the event sink saw, how each step ended and how many rows were
 * written. makeFile lays out the tables, packageOf builds one pump per SQL statement and chains
 * the steps, and countRows looks at the result through a connection of its own after UnInitialize.
 * Further tests register a transformation kind by name, give a copy unequal column lists, and
 * check the connection string without opening anything.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/dts/data_pump_task.h"
#include "platform/dts/package.h"
#include "platform/dts/package_events.h"
#include "tests/support/qt_printing.h"
#include "tests/support/scratch.h"

using namespace platform::dts;

namespace {

// One SQLite file holding both sides: five numbered rows and an empty copy table.
QString makeFile(const QString& name) {
    const QString path = scratchPath(name);
    QFile::remove(path);
    QFile(path).open(QIODevice::WriteOnly);  // the Jet layer opens existing files only
    platform::ado::Connection c;
    EXPECT_TRUE(c.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path));
    EXPECT_TRUE(c.Execute(QStringLiteral("CREATE TABLE n (v long, t text(20))")));
    EXPECT_TRUE(c.Execute(QStringLiteral("CREATE TABLE copia (v long, t text(20))")));
    for (int i = 1; i <= 5; ++i) {
        // arg replaces both %1, so row 3 is (3, 'riga 3').
        EXPECT_TRUE(c.Execute(QStringLiteral("INSERT INTO n VALUES (%1, 'riga %1')").arg(i)));
    }
    return path;
}

int countRows(const QString& path, const QString& table) {
    platform::ado::Connection c;
    EXPECT_TRUE(c.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path));
    platform::ado::Recordset rs;
    EXPECT_TRUE(rs.Open(QStringLiteral("SELECT COUNT(*) FROM ") + table, c));
    return rs.Value(0).toInt();
}

class Events : public PackageEvents {
  public:
    QStringList seen;
    bool cancel = false;
    void OnStart(const QString& s) override { seen << "start " + s; }
    void OnFinish(const QString& s) override { seen << "finish " + s; }
    void OnError(const QString& s, long code, const QString&, const QString&, const QString&, long,
                 const QString&, bool&) override {
        seen << QStringLiteral("error %1 %2").arg(s).arg(code);
    }
    void OnProgress(const QString& s, const QString&, long, long low, long) override {
        seen << QStringLiteral("progress %1 %2").arg(s).arg(low);
    }
    void OnQueryCancel(const QString&, bool& c) override { c = cancel; }
};

// A package over `path` with one pump per entry of `statements`, each in a step of its own
// ("Step 1", "Step 2" ...), every step after the first waiting for the one before to succeed.
std::unique_ptr<Package> packageOf(const QString& path, const QStringList& statements) {
    auto package = std::make_unique<Package>();
    // Source and destination are separate connections, 1 and 2, on the same file.
    for (int id = 1; id <= 2; ++id) {
        auto c = package->NewConnection(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        c->ID = id;
        c->setDataSource(path);
        package->AddConnection(std::move(c));
    }
    for (int i = 1; i <= statements.size(); ++i) {
        auto task = package->NewTask(QStringLiteral("DTSDataPumpTask"));
        task->Name = QStringLiteral("Task %1").arg(i);
        // No transformation is added here, so by default the pump copies the columns of its
        // statement into those of copia.
        auto* pump = static_cast<DataPumpTask*>(task->GetCustomTask());
        pump->SourceConnectionID = 1;
        pump->DestinationConnectionID = 2;
        pump->SourceSQLStatement = statements[i - 1];
        pump->DestinationObjectName = QStringLiteral("copia");
        // Five rows at an interval of 2 give progress at 2 and 4; the fifth row gives none.
        pump->ProgressRowCount = 2;
        package->AddTask(std::move(task));
        auto step = package->NewStep();
        step->Name = QStringLiteral("Step %1").arg(i);
        step->TaskName = QStringLiteral("Task %1").arg(i);
        if (i > 1) {
            // The constraint goes by step name: step 2 names "Step 1", step 3 "Step 2". The first
            // step gets none and can start at once.
            step->PrecedenceConstraints.push_back({QStringLiteral("Step %1").arg(i - 1), 1, 0});
        }
        package->AddStep(std::move(step));
    }
    return package;
}

TEST(PackageSteps, progress_is_reported_and_a_cancelled_copy_writes_nothing) {
    const QString path = makeFile(QStringLiteral("cancel.mdb"));
    // The order matters: both rounds use the same file, and the five rows the first one writes are
    // what the cancelled one must leave as they are.
    for (const bool cancel : {false, true}) {
        auto package = packageOf(path, {QStringLiteral("SELECT v, t FROM n ORDER BY v")});
        Events events;
        events.cancel = cancel;
        package->setEvents(&events);
        package->Execute();
        package->UnInitialize();
        if (!cancel) {
            EXPECT_EQ(events.seen, QStringList({"start Step 1", "progress Step 1 2",
                                                "progress Step 1 4", "finish Step 1"}));
            EXPECT_EQ(countRows(path, QStringLiteral("copia")), 5);
        } else {
            // Progress stands at 2 when the cancel takes effect, and the unchanged count below
            // shows that those rows are not kept. A finish follows the error.
            EXPECT_EQ(events.seen, QStringList({"start Step 1", "progress Step 1 2",
                                                QStringLiteral("error Step 1 %1").arg(kCancelled),
                                                "finish Step 1"}));
            EXPECT_EQ(package->StepItem(1)->ExecutionResult(), kStepFailed);
            EXPECT_EQ(countRows(path, QStringLiteral("copia")), 5) << "nothing more was written";
        }
    }
}

TEST(PackageSteps, a_step_waits_for_the_success_of_the_step_it_follows) {
    // One chain of two steps per case. When the first copies rows 1 and 2, the second adds all
    // five, 7 in all; when the first names a table that does not exist, the second never starts
    // and copia stays empty.
    struct Case {
        const char* first;
        int secondResult;
        int secondStatus;
        int rows;
    } cases[] = {
        {"SELECT v, t FROM n WHERE v <= 2", kStepSucceeded, kStepCompleted, 2 + 5},
        {"SELECT v, t FROM missing_table", kStepFailed, kStepInactive, 0},
    };
    for (const Case& c : cases) {
        // makeFile deletes and rebuilds the file, so the counts of one case do not carry over into
        // the next.
        const QString path = makeFile(QStringLiteral("precedence.mdb"));
        auto package =
            packageOf(path, {QLatin1String(c.first), QStringLiteral("SELECT v, t FROM n")});
        package->Execute();
        package->UnInitialize();
        SCOPED_TRACE(c.first);
        // A step that never ran reads as failed in its result; only the inactive status tells it
        // from one that ran and failed.
        EXPECT_EQ(package->StepItem(2)->ExecutionResult(), c.secondResult);
        EXPECT_EQ(package->StepItem(2)->ExecutionStatus, c.secondStatus);
        if (c.secondStatus == kStepInactive) {
            EXPECT_EQ(package->StepItem(1)->GetExecutionErrorInfo().ErrorCode, kSourceQueryFailed);
            EXPECT_TRUE(package->StepItem(1)->GetExecutionErrorInfo().Description.contains(
                QLatin1String("missing_table")));
        }
        EXPECT_EQ(countRows(path, QStringLiteral("copia")), c.rows);
    }
}

// A transformation kind brought by another layer, found by its class name.
class UpperCase : public Transformation {
  public:
    UpperCase() : Transformation(QStringLiteral("Prova.Maiuscole")) {}
    TransformStatus Transform(PumpRow& row, QString*) override {
        // v is set before the row is known to be skipped; SkipRow still keeps the whole row out of
        // the table.
        row.SetDestination(QStringLiteral("v"), row.Source(QStringLiteral("v")));
        const QString t = row.Source(QStringLiteral("t")).toString();
        if (t.endsWith(QLatin1Char('3'))) {
            return TransformStatus::SkipRow;
        }
        row.SetDestination(QStringLiteral("t"), t.toUpper());
        return TransformStatus::Ok;
    }
};

TEST(PackageSteps, transformations_of_other_kinds_are_registered_by_class_name) {
    DataPumpTask pump;
    // Asked before the registration below, an unknown name gives a null pointer, not an exception.
    EXPECT_EQ(pump.NewTransformation(QStringLiteral("Prova.Maiuscole")), nullptr);
    EXPECT_EQ(pump.NewTransformation(QStringLiteral("DTSPump.DataPumpTransformScript")), nullptr)
        << "script transformations come with the script layer";
    // Lower case finds the built-in copy too: class names are matched without regard to case.
    EXPECT_NE(pump.NewTransformation(QStringLiteral("dts.datapumptransformcopy")), nullptr);

    // The registry gets a function, not an object, so each call of it yields a transformation the
    // pump can own.
    RegisterTransformation(QStringLiteral("Prova.Maiuscole"),
                           [] { return std::make_unique<UpperCase>(); });
    const QString path = makeFile(QStringLiteral("upper.mdb"));
    auto package = packageOf(path, {QStringLiteral("SELECT v, t FROM n ORDER BY v")});
    auto* task = static_cast<DataPumpTask*>(package->Tasks()[0]->GetCustomTask());
    auto upper = task->NewTransformation(QStringLiteral("Prova.Maiuscole"));
    ASSERT_NE(upper, nullptr);
    upper->SourceColumns.AddColumn(QStringLiteral("v"), 1);
    upper->SourceColumns.AddColumn(QStringLiteral("t"), 2);
    upper->DestinationColumns.AddColumn(QStringLiteral("v"), 1);
    upper->DestinationColumns.AddColumn(QStringLiteral("t"), 2);
    task->AddTransformation(std::move(upper));
    package->Execute();
    package->UnInitialize();
    ASSERT_EQ(package->StepItem(1)->ExecutionResult(), kStepSucceeded)
        << package->StepItem(1)->GetExecutionErrorInfo().Description.toStdString();

    platform::ado::Connection c;
    ASSERT_TRUE(c.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path));
    platform::ado::Recordset rs;
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT group_concat(t, ',') FROM copia"), c));
    // Rows 1, 2, 4 and 5 in upper case: row 3 was skipped, and the step still succeeded.
    EXPECT_EQ(rs.Value(0).toString(), QStringLiteral("RIGA 1,RIGA 2,RIGA 4,RIGA 5"));
}

TEST(PackageSteps, a_copy_whose_column_lists_differ_in_length_fails_before_writing) {
    const QString path = makeFile(QStringLiteral("lists.mdb"));
    auto package = packageOf(path, {QStringLiteral("SELECT v, t FROM n")});
    auto* task = static_cast<DataPumpTask*>(package->Tasks()[0]->GetCustomTask());
    // Two source columns face one destination column, so t has nowhere to go.
    auto copy = task->NewTransformation(QStringLiteral("DTS.DataPumpTransformCopy"));
    copy->SourceColumns.AddColumn(QStringLiteral("v"), 1);
    copy->SourceColumns.AddColumn(QStringLiteral("t"), 2);
    copy->DestinationColumns.AddColumn(QStringLiteral("v"), 1);
    task->AddTransformation(std::move(copy));
    package->Execute();
    package->UnInitialize();
    EXPECT_EQ(package->StepItem(1)->GetExecutionErrorInfo().ErrorCode, kColumnsMismatch);
    EXPECT_EQ(countRows(path, QStringLiteral("copia")), 0);
}

TEST(PackageConnections, the_opening_string_carries_what_reaches_the_database) {
    PackageConnection c(QStringLiteral("SQLOLEDB"));
    // This one and the application name are stored as properties but stay out of the opening
    // string.
    c.Properties().Item(QStringLiteral("Persist Security Info")).Value = true;
    c.Properties().Item(QStringLiteral("Application Name")).Value = QStringLiteral("prova");
    // The semicolon would end the value early, so the opening string has to quote it.
    c.setDataSource(QStringLiteral("srv;1"));
    c.setCatalog(QStringLiteral("db"));
    c.setUserID(QStringLiteral("sa"));
    EXPECT_EQ(
        c.AdoConnectionString(),
        QStringLiteral("Provider=SQLOLEDB;Data Source=\"srv;1\";Initial Catalog=db;User ID=sa"));
    // Only what the parsed string names is replaced: the catalog and the user stay, the new data
    // source needs no quotes, and Timeout does not reach the opening string.
    c.CopyPropertiesFrom(platform::ado::ConnectionString::parse(
        QStringLiteral("Data Source=altro;Password=segreta;Timeout=5")));
    EXPECT_EQ(c.DataSource(), QStringLiteral("altro"));
    EXPECT_EQ(c.AdoConnectionString(),
              QStringLiteral("Provider=SQLOLEDB;Data Source=altro;Initial Catalog=db;User ID=sa;"
                             "Password=segreta"));
}

}  // namespace
