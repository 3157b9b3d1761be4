/*
 * Runs one data pump package against four destinations, a SQLite file through the Jet provider and
 * three ODBC databases, and compares what arrives with the source rows. For each test SetUp makes
 * a fresh source file and two destination tables; copyPackage then builds the package, Execute
 * runs it, and the rows are read back through admin_, a connection of the test's own. The package
 * is uninitialized before reading, so what is seen is what it left behind. The second source row
 * has a Null name, which one table takes and the other refuses; the error tests rest on that.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/dts/data_pump_task.h"
#include "platform/dts/package.h"
#include "platform/dts/package_events.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/qt_printing.h"
#include "tests/support/scratch.h"

using namespace platform::dts;

namespace {

// 304 characters: longer than the 50 of the text columns, two bytes for each é in UTF-8, and with
// a different ending so that a cut tail shows.
const QString kLongNote = QString(300, QChar(u'é')) + QStringLiteral("fine");

// A source file with the columns in another order and under other names than the
// destination's, and one row of each kind: values with accents, Nulls.
QString makeSourceFile(const QString& name) {
    const QString path = scratchPath(name);
    QFile::remove(path);
    {
        // The inner block ends the life of the database handle and the query before
        // removeDatabase, which otherwise warns that the connection is still in use.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("src"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        const QStringList ddl = {
            "CREATE TABLE righe (note memo, id long PRIMARY KEY, descr text(50), prezzo double, "
            "nata datetime, attivo bit)",
        };
        for (const QString& s : ddl) {
            EXPECT_TRUE(q.exec(s)) << q.lastError().text().toStdString();
        }
        q.prepare(QStringLiteral("INSERT INTO righe VALUES (?, ?, ?, ?, ?, ?)"));
        // Row 1 has a value in every column, row 2 only its key, row 3 a quote in the text, a
        // negative price and a zero flag.
        const QVariantList rows[] = {
            {kLongNote, 1, QStringLiteral("Perché così: àèìòù €"), 12.5,
             QStringLiteral("2026-03-04 05:06:07"), 1},
            {QVariant(), 2, QVariant(), QVariant(), QVariant(), QVariant()},
            {QStringLiteral("corta"), 3, QStringLiteral("l'apostrofo"), -0.25,
             QStringLiteral("1999-12-31 23:59:59"), 0},
        };
        for (const QVariantList& row : rows) {
            for (const QVariant& v : row) {
                q.addBindValue(v);
            }
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("src"));
    return path;
}

// Where the rows go: a SQLite file through the Jet provider, or an ODBC database.
struct Target {
    // Goes into the file names and the test name, so it must be unique and made of letters and
    // digits.
    const char* name;
    enum class Kind { JetFile, Odbc } kind;
    const OdbcSource* odbc;  // Odbc only
    // Column types in the database's own dialect; SetUp puts them into CREATE TABLE in this order.
    const char* types[6];    // codice, nome, prezzo, nata, note, flag
    const char* blob;        // a long binary column
};

// The ODBC entries point into kSources by index, so they depend on the order of that table.
const Target kTargets[] = {
    {"JetFile",
     Target::Kind::JetFile,
     nullptr,
     {"long", "text(50)", "double", "datetime", "memo", "bit"},
     "longbinary"},
    {"MariaDb",
     Target::Kind::Odbc,
     &kSources[0],
     {"int", "varchar(50)", "decimal(10,2)", "datetime", "text", "tinyint"},
     "longblob"},
    {"PostgreSql",
     Target::Kind::Odbc,
     &kSources[2],
     {"integer", "varchar(50)", "numeric(10,2)", "timestamp", "text", "integer"},
     "bytea"},
    {"SqliteOdbc",
     Target::Kind::Odbc,
     &kSources[3],
     {"integer", "varchar(50)", "decimal(10,2)", "timestamp", "text", "integer"},
     "blob"},
};

// googletest finds this overload by the argument's type and prints the name instead of the bytes
// of the struct.
void PrintTo(const Target& target, std::ostream* os) {
    *os << target.name;
}

// Writes start, finish, error and progress events down as text lines, so that a test can compare
// their order as well as their content.
class RecordedEvents : public PackageEvents {
  public:
    QStringList seen;
    bool cancelAtProgress = false;

    void OnStart(const QString& source) override { seen << "start " + source; }
    void OnFinish(const QString& source) override { seen << "finish " + source; }
    void OnError(const QString& source, long code, const QString&, const QString& description,
                 const QString&, long, const QString&, bool&) override {
        seen << QStringLiteral("error %1 %2 %3").arg(source).arg(code).arg(description);
    }
    void OnProgress(const QString& source, const QString&, long, long low, long) override {
        seen << QStringLiteral("progress %1 %2").arg(source).arg(low);
    }
    void OnQueryCancel(const QString&, bool& cancel) override { cancel = cancelAtProgress; }
};

class PackageCopy : public testing::TestWithParam<Target> {
  protected:
    // An ASSERT that fails here keeps the test body from running, so the tests can count on an
    // open admin_ and two empty tables.
    void SetUp() override {
        const Target& t = GetParam();
        sourceFile_ = makeSourceFile(QStringLiteral("source_%1.mdb").arg(t.name));
        if (t.kind == Target::Kind::JetFile) {
            const QString path = scratchPath(QStringLiteral("dest_%1.mdb").arg(t.name));
            QFile::remove(path);
            destination_ = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
            // The Jet provider opens existing files only; an empty file is a valid empty SQLite
            // database.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else {
            QString error;
            const QString odbc = createSourceDatabase(*t.odbc, QStringLiteral("dts"), &error);
            ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
            // The ODBC string has parts of its own, so it is quoted to stay one value of the outer
            // string.
            destination_ =
                QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
        }
        ASSERT_TRUE(admin_.Open(destination_)) << admin_.LastError().toStdString();
        for (const char* table : {"copia", "severa"}) {
            // Only severa demands a name, so the source row with the Null descr fits copia and is
            // refused here.
            const QString notNull = QLatin1String(table) == QLatin1String("severa")
                                        ? QStringLiteral(" NOT NULL")
                                        : QString();
            // Placeholder %8 follows %3 directly: for the Jet file the name column becomes
            // "text(50) NOT NULL" in severa and plain "text(50)" in copia. The eight strings go in
            // with one arg call, so none is searched for placeholders again.
            const QString ddl =
                QStringLiteral(
                    "CREATE TABLE %1 (SyncStatus varchar(1), codice %2 NOT NULL "
                    "PRIMARY KEY, nome %3%8, prezzo %4, nata %5, note %6, flag %7)")
                    .arg(QLatin1String(table), QLatin1String(t.types[0]), QLatin1String(t.types[1]),
                         QLatin1String(t.types[2]), QLatin1String(t.types[3]),
                         QLatin1String(t.types[4]), QLatin1String(t.types[5]), notNull);
            ASSERT_TRUE(admin_.Execute(ddl)) << admin_.LastError().toStdString();
        }
    }

    // A package of one step that copies the source rows into `table` with the source
    // columns named one by one (in another order than the destination's).
    std::unique_ptr<Package> copyPackage(const QString& table, long maximumErrors = 0,
                                         bool namedColumns = true) {
        auto package = std::make_unique<Package>();
        package->Name = QStringLiteral("copia");
        package->Description = QStringLiteral("copia di prova");
        auto from = package->NewConnection(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        from->Name = QStringLiteral("Connection 1");
        from->ID = 1;
        from->setDataSource(sourceFile_);
        from->Properties().Item(QStringLiteral("Mode")).Value = 1;
        package->AddConnection(std::move(from));
        // The provider is read off the string SetUp built, so that the package's connection and
        // admin_ reach the same database.
        const bool odbc = destination_.startsWith(QLatin1String("Provider=MSDASQL"));
        auto to = package->NewConnection(odbc ? QStringLiteral("MSDASQL")
                                              : QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        to->Name = QStringLiteral("Connection 2");
        to->ID = 2;
        to->CopyPropertiesFrom(platform::ado::ConnectionString::parse(destination_));
        package->AddConnection(std::move(to));

        auto task = package->NewTask(QString::fromLatin1(DataPumpTask::kClassName));
        task->Name = QStringLiteral("Task 1");
        auto* pump = static_cast<DataPumpTask*>(task->GetCustomTask());
        pump->SourceConnectionID = 1;
        // The constant 'A' fills SyncStatus, a column the source lacks. The sorting fixes which
        // row is number 2, the number the error text is checked for.
        pump->SourceSQLStatement = QStringLiteral("Select 'A' as stato, * from righe order by id");
        pump->DestinationConnectionID = 2;
        pump->DestinationObjectName = QLatin1Char('[') + table + QLatin1Char(']');
        pump->MaximumErrorCount = maximumErrors;
        auto copy = pump->NewTransformation(QString::fromLatin1(CopyTransformation::kClassName));
        // Source name, then destination name. note comes second here but sixth in the destination
        // table, so a copy by position would put the long text into codice.
        const char* pairs[][2] = {{"stato", "SyncStatus"}, {"note", "note"},     {"id", "codice"},
                                  {"descr", "nome"},       {"prezzo", "prezzo"}, {"nata", "nata"},
                                  {"attivo", "flag"}};
        int ordinal = 0;
        for (const auto& pair : pairs) {
            ++ordinal;
            copy->SourceColumns.AddColumn(QLatin1String(pair[0]), ordinal);
            copy->DestinationColumns.AddColumn(QLatin1String(pair[1]), ordinal);
        }
        // Without it the pump has no transformation at all and maps the columns itself, as the
        // binary test wants.
        if (namedColumns) {
            pump->AddTransformation(std::move(copy));
        }
        package->AddTask(std::move(task));

        auto step = package->NewStep();
        step->Name = QStringLiteral("Step 1");
        // The step finds its task by name, so the two strings must agree.
        step->TaskName = QStringLiteral("Task 1");
        package->AddStep(std::move(step));
        return package;
    }

    // The destination's rows as text, one line per row, values in a driver-neutral form.
    QStringList destinationRows(const QString& table) {
        platform::ado::Recordset rs;
        EXPECT_TRUE(rs.Open(QStringLiteral("SELECT SyncStatus, codice, nome, prezzo, nata, "
                                           "note, flag FROM ") +
                                table + QStringLiteral(" ORDER BY codice"),
                            admin_))
            << rs.LastError().toStdString();
        QStringList out;
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList cells;
            for (int i = 0; i < 7; ++i) {
                const QVariant v = rs.Value(i);
                // Checked first, because toString would turn a Null into an empty string and hide
                // the difference.
                if (v.isNull()) {
                    cells << QStringLiteral("<null>");
                } else if (v.metaType().id() == QMetaType::QDateTime) {
                    cells << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                } else if (i == 3 || i == 6) {
                    // Prices and flags may arrive as numbers or as text; going through double
                    // makes "12.50" and 12.5 both "12.5".
                    cells << QString::number(v.toString().toDouble());
                } else if (i == 5) {
                    // The first 19 characters are enough to tell the notes apart; the copy test
                    // checks the full length separately.
                    cells << v.toString().left(19);
                } else {
                    cells << v.toString();
                }
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    QString sourceFile_;
    QString destination_;
    platform::ado::Connection admin_;
};

TEST_P(PackageCopy, copies_every_row_with_its_types_nulls_and_accents) {
    auto package = copyPackage(QStringLiteral("copia"));
    RecordedEvents events;
    package->setEvents(&events);
    package->Execute();
    const Step* step = package->StepItem(1);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->ExecutionResult(), kStepSucceeded)
        << step->GetExecutionErrorInfo().Description.toStdString();
    // Three rows with the default progress interval bring no progress line.
    EXPECT_EQ(events.seen, QStringList({"start Step 1", "finish Step 1"}));
    package->UnInitialize();

    EXPECT_EQ(destinationRows(QStringLiteral("copia")),
              QStringList(
                  {"A|1|Perché così: àèìòù €|12.5|2026-03-04 05:06:07|" + kLongNote.left(19) + "|1",
                   "A|2|<null>|<null>|<null>|<null>|<null>",
                   "A|3|l'apostrofo|-0.25|1999-12-31 23:59:59|corta|0"}));
    // The long text arrives whole.
    platform::ado::Recordset note;
    ASSERT_TRUE(note.Open(QStringLiteral("SELECT note FROM copia WHERE codice = 1"), admin_));
    EXPECT_EQ(note.Value(0).toString(), kLongNote);
}

TEST_P(PackageCopy, a_refused_row_fails_the_step_and_leaves_the_table_untouched) {
    auto package = copyPackage(QStringLiteral("severa"));
    RecordedEvents events;
    package->setEvents(&events);
    package->Execute();
    const Step* step = package->StepItem(1);
    EXPECT_EQ(step->ExecutionResult(), kStepFailed);
    const ExecutionErrorInfo& info = step->GetExecutionErrorInfo();
    EXPECT_EQ(info.ErrorCode, kRowFailed);
    EXPECT_TRUE(info.Description.startsWith(QLatin1String("Row 2 of the source")))
        << info.Description.toStdString();
    // Start, error, finish: a failed step still reports its end.
    ASSERT_EQ(events.seen.size(), 3);
    EXPECT_TRUE(events.seen[1].startsWith(QStringLiteral("error Step 1 %1").arg(kRowFailed)));
    package->UnInitialize();
    // Row 1 had nothing wrong with it, and yet it is missing too: the copy is all or nothing.
    EXPECT_EQ(destinationRows(QStringLiteral("severa")), QStringList());
}

TEST_P(PackageCopy, refused_rows_within_the_allowed_count_are_left_out) {
    // One error is allowed and one row is refused, so the limit is reached but not passed.
    auto package = copyPackage(QStringLiteral("severa"), 1);
    package->Execute();
    EXPECT_EQ(package->StepItem(1)->ExecutionResult(), kStepSucceeded);
    package->UnInitialize();
    const QStringList rows = destinationRows(QStringLiteral("severa"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith(QLatin1String("A|1|")));
    EXPECT_TRUE(rows[1].startsWith(QLatin1String("A|3|")));
}

TEST_P(PackageCopy, long_binary_values_arrive_byte_for_byte) {
    QByteArray picture;
    // 70000 bytes run through all 256 values 273 times and a bit (273 * 256 = 69888), zero bytes
    // included, and exceed the 65535 a 16-bit length can hold.
    for (int i = 0; i < 70000; ++i) {
        picture.append(static_cast<char>(i % 256));
    }
    {
        // The block closes this connection before the package opens the same file.
        platform::ado::Connection source;
        ASSERT_TRUE(source.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                sourceFile_));
        ASSERT_TRUE(source.Execute(QStringLiteral("CREATE TABLE foto (id long, dati longbinary)")));
        QSqlQuery insert(source.Database());
        insert.prepare(QStringLiteral("INSERT INTO foto VALUES (?, ?)"));
        const QVariantList values[] = {{1, picture}, {2, QVariant()}};
        for (const QVariantList& row : values) {
            insert.bindValue(0, row[0]);
            insert.bindValue(1, row[1]);
            ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        }
    }
    ASSERT_TRUE(admin_.Execute(QStringLiteral("CREATE TABLE foto (id integer, dati %1)")
                                   .arg(QLatin1String(GetParam().blob))))
        << admin_.LastError().toStdString();
    // No column named: every column of the statement into every column of the table.
    auto package = copyPackage(QStringLiteral("foto"), 0, false);
    static_cast<DataPumpTask*>(package->Tasks()[0]->GetCustomTask())->SourceSQLStatement =
        QStringLiteral("SELECT id, dati FROM foto ORDER BY id");
    package->Execute();
    ASSERT_EQ(package->StepItem(1)->ExecutionResult(), kStepSucceeded)
        << package->StepItem(1)->GetExecutionErrorInfo().Description.toStdString();
    package->UnInitialize();
    platform::ado::Recordset rs;
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT dati FROM foto ORDER BY id"), admin_));
    EXPECT_EQ(rs.Value(0).toByteArray(), picture);
    rs.MoveNext();
    // A Null stays a Null and does not become an empty value.
    EXPECT_TRUE(rs.Value(0).isNull());
}

// Runs each test once per target, with the target's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Targets, PackageCopy, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
