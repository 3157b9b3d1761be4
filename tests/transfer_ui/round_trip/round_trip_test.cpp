#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <map>
#include <optional>

#include "corvane/model/stored_connection.h"
#include "corvane/shell/local_databases.h"
#include "corvane/transfer_ui/create_table_statement.h"
#include "platform/ado/column_description.h"
#include "platform/ado/connection.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/transfer/profile_fixture.h"

// Whole unattended runs of a profile (`corvane /NAME/n`) through every kind of side pair:
// a table with one column per type people declare, rows of each type's edge values, a
// second run after an update, a delete and an insert, and, both ways, a run with nothing
// changed and one after an edit on the destination. Every value arrives as the source holds
// it, unless the table of expectations below says otherwise for that pair.

namespace {

using platform::ado::Connection;

enum class Server { SqliteFile, MariaDb, Postgres };
enum class Made { Existing, Created, Either };  // Either: in expectations only

// How a column's values are compared: whole numbers and texts by their digits and
// characters, floating and decimal numbers by the double they stand for, dates and times by
// their text without the zeros that end a fraction of a second (a datetime(6) spells
// 23:59:59 as 23:59:59.000000).
enum class Kind { Whole, Floating, Text, Moment, Flag };

struct TypeColumn {
    const char* name;
    const char* sqlite;
    const char* mariadb;
    const char* postgres;
    Kind kind;
    std::vector<const char*> values;  // row 1, 2, ... (the rows after the last get Null)
    bool quoted;                      // written in SQL between quotes
    bool mariaDbSource = false;       // a type of MariaDB's own: only where it is the source
};

const QString kLongText =
    QString(80000 / 8, QChar(u'x')).replace(QStringLiteral("x"), QStringLiteral("àèìòù€\"x"));

// One column per declared type; the first is the key.
// clang-format off
const std::vector<TypeColumn>& Columns() {
    static const std::vector<TypeColumn> columns = {
        // name, SQLite, MariaDB, PostgreSQL, compared as, values of rows 1, 2, ..., quoted
        {"k", "integer NOT NULL PRIMARY KEY", "int NOT NULL PRIMARY KEY",
         "integer NOT NULL PRIMARY KEY", Kind::Whole, {}, false},
        {"c_integer", "integer", "int", "integer", Kind::Whole,
         {"-2147483648", "2147483647", "0", "16777217"}, false},
        {"c_smallint", "smallint", "smallint", "smallint", Kind::Whole,
         {"-32768", "32767", "0"}, false},
        {"c_bigint", "bigint", "bigint", "bigint", Kind::Whole,
         {"9223372036854775807", "-9223372036854775808", "123456789012345678",
          "9007199254740993", "0"}, false},
        {"c_double", "double", "double", "double precision", Kind::Floating,
         {"0.3333333333333333", "123456789012345.67", "99999.99", "-1.7976931348623157e308",
          "0.1", "4.9406564584124654e-324"}, false},
        {"c_decimal", "decimal(12,4)", "decimal(12,4)", "numeric(12,4)", Kind::Floating,
         {"12345678.1234", "-99999999.9999", "0.0001", "0"}, false},
        {"c_varchar", "varchar(30)", "varchar(30)", "varchar(30)", Kind::Text,
         {"abc   ", "", "tab\there", "cr\r\nlf", "quote'\"", " "}, true},
        {"c_text", "text", "longtext", "text", Kind::Text, {"", "x"}, true},
        {"c_date", "date", "date", "date", Kind::Moment,
         {"2024-02-29", "0001-01-01", "9999-12-31"}, true},
        {"c_datetime", "datetime", "datetime", "timestamp", Kind::Moment,
         {"2024-02-29 23:59:59", "0001-01-01 00:00:00", "9999-12-31 23:59:59"}, true},
        {"c_bit", "bit", "bit(1)", "boolean", Kind::Flag, {"1", "0"}, false},
        {"c_float", "float", "float", "real", Kind::Floating,
         {"99999.9921875", "16777216", "1234567.875", "-0.5"}, false, true},
        {"c_time", "time", "time", "time", Kind::Moment,
         {"12:34:56", "838:59:59", "24:00:00", "-838:59:59", "-00:00:01"}, true, true},
        {"c_datetime3", "datetime", "datetime(3)", "timestamp(3)", Kind::Moment,
         {"2024-01-02 03:04:05.123", "9999-12-31 23:59:59.999", "0001-01-01 00:00:00.001"},
         true, true},
        {"c_ubigint", "bigint unsigned", "bigint unsigned", "numeric(20,0)", Kind::Whole,
         {"18446744073709551615", "9223372036854775808", "9007199254740993", "0"}, false, true},
    };
    return columns;
}
// clang-format on

// The columns of one case: MariaDB's own types only where MariaDB is the source.
std::vector<TypeColumn> gCaseColumns;

const std::vector<TypeColumn>& CaseColumns() {
    return gCaseColumns;
}

constexpr int kRows = 7;  // the last row is Null in every column but the key

struct Pair {
    const char* name;
    Server source;
    Server destination;
};

const Pair kPairs[] = {
    {"SqliteToSqlite", Server::SqliteFile, Server::SqliteFile},
    {"SqliteToMariaDb", Server::SqliteFile, Server::MariaDb},
    {"MariaDbToSqlite", Server::MariaDb, Server::SqliteFile},
    {"MariaDbToPostgres", Server::MariaDb, Server::Postgres},
    {"MariaDbToMariaDb", Server::MariaDb, Server::MariaDb},
};

// Where a destination holds a value other than the source's: the pair, the kind of
// destination table, the column, the source's value (nullptr: every value of the column) and
// what the destination holds, as it reads back; kRefused when the destination refuses the
// row, which the run then names in its log and on its standard error.
//
// A table that "Crea nuova tabella" makes on a server holds every value of its source column;
// rows marked JET are the database file destination's own types (a double for a big
// integer) and SQLITE a file's own limits, which refuse a row where they cannot hold its value.
constexpr const char* kRefused = "refused";

struct Expectation {
    const char* pair;
    Made made;
    const char* column;
    const char* sourceValue;
    const char* destinationValue;
};

const Expectation kExpectations[] = {
    // JET: a big integer in a double.
    {"MariaDbToSqlite", Made::Created, "c_bigint", "9223372036854775807", "9223372036854776000"},
    {"MariaDbToSqlite", Made::Created, "c_bigint", "9223372036854775806", "9223372036854776000"},
    {"MariaDbToSqlite", Made::Created, "c_bigint", "-9223372036854775808", "-9223372036854776000"},
    {"MariaDbToSqlite", Made::Created, "c_bigint", "123456789012345678", "123456789012345680"},
    {"MariaDbToSqlite", Made::Created, "c_bigint", "9007199254740993", "9007199254740992"},
    {"MariaDbToSqlite", Made::Created, "c_ubigint", "18446744073709551615", "18446744073709552000"},
    {"MariaDbToSqlite", Made::Created, "c_ubigint", "9223372036854775808", "9223372036854776000"},
    {"MariaDbToSqlite", Made::Created, "c_ubigint", "9007199254740993", "9007199254740992"},
    // SQLITE: a file's integers end at 2^63 - 1, where its integer column would keep the
    // nearest real.
    {"MariaDbToSqlite", Made::Existing, "c_ubigint", "18446744073709551615", kRefused},
    {"MariaDbToSqlite", Made::Existing, "c_ubigint", "9223372036854775808", kRefused},
    // PostgreSQL's time ends at 24:00:00 and does not go below zero.
    {"MariaDbToPostgres", Made::Either, "c_time", "838:59:59", kRefused},
    {"MariaDbToPostgres", Made::Either, "c_time", "-838:59:59", kRefused},
    {"MariaDbToPostgres", Made::Either, "c_time", "-00:00:01", kRefused},
};

// The row `r` (1-based) of the table: its key and a value (or Null) per column.
std::optional<QString> SourceValue(const TypeColumn& column, int r) {
    if (QLatin1String(column.name) == QLatin1String("k")) {
        return QString::number(r);
    }
    if (QLatin1String(column.name) == QLatin1String("c_text") && r == 3) {
        return kLongText;
    }
    if (r > static_cast<int>(column.values.size())) {
        return std::nullopt;
    }
    return QString::fromUtf8(column.values[static_cast<size_t>(r - 1)]);
}

// A value in one spelling whatever database gave it: whole numbers and texts as they are,
// numbers by the shortest text of their double.
QString Canonical(const TypeColumn& column, const QVariant& value) {
    if (value.isNull()) {
        return QStringLiteral("NULL");
    }
    switch (column.kind) {
        case Kind::Whole:
            if (value.typeId() == QMetaType::Double) {
                return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
            }
            return value.toString();
        case Kind::Floating: {
            bool ok = false;
            const double d = value.typeId() == QMetaType::QString ? value.toString().toDouble(&ok)
                                                                  : (ok = true, value.toDouble());
            return ok ? QString::number(d, 'g', QLocale::FloatingPointShortest)
                      : QStringLiteral("?") + value.toString();
        }
        case Kind::Text:
            return value.toString();
        case Kind::Moment: {
            QString text = value.toString();
            if (text.contains(QLatin1Char(':')) && text.contains(QLatin1Char('.'))) {
                while (text.endsWith(QLatin1Char('0'))) {
                    text.chop(1);
                }
                if (text.endsWith(QLatin1Char('.'))) {
                    text.chop(1);
                }
            }
            return text;
        }
        case Kind::Flag: {
            const QString text = value.toString().toLower();
            const bool set = text == QLatin1String("true") || text == QLatin1String("t") ||
                             (text != QLatin1String("false") && text.toInt() != 0);
            return set ? QStringLiteral("1") : QStringLiteral("0");
        }
    }
    return {};
}

std::optional<QString> Expected(const Pair& pair, Made made, const TypeColumn& column,
                                const std::optional<QString>& source) {
    for (const Expectation& e : kExpectations) {
        if ((e.pair == nullptr || QLatin1String(e.pair) == QLatin1String(pair.name)) &&
            (e.made == Made::Either || e.made == made) &&
            QLatin1String(e.column) == QLatin1String(column.name) &&
            (e.sourceValue == nullptr || (source && *source == QString::fromUtf8(e.sourceValue)))) {
            return QString::fromUtf8(e.destinationValue);
        }
    }
    return source;
}

QString Literal(const TypeColumn& column, const std::optional<QString>& value) {
    if (!value) {
        return QStringLiteral("NULL");
    }
    if (!column.quoted) {
        return *value;
    }
    QString doubled = *value;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

struct Side {
    Server server;
    QString connect;  // the profile's connection string
    QString left;
    QString right;
    Connection connection;

    QString q(const QString& name) const { return left + name + right; }
    QString type(const TypeColumn& c) const {
        return QLatin1String(server == Server::SqliteFile ? c.sqlite
                             : server == Server::MariaDb  ? c.mariadb
                                                          : c.postgres);
    }
    // The column read as its database spells it, without a number conversion in the client.
    QString reading(const TypeColumn& c) const {
        if (server == Server::SqliteFile) {
            return q(QLatin1String(c.name));
        }
        if (c.kind == Kind::Flag) {
            return QStringLiteral("CAST(%1 AS %2)")
                .arg(q(QLatin1String(c.name)), server == Server::MariaDb
                                                   ? QStringLiteral("UNSIGNED")
                                                   : QStringLiteral("INTEGER"));
        }
        const QString name = q(QLatin1String(c.name));
        // a single by the double it is: the servers' texts of one are shorter
        const QString value = c.kind != Kind::Floating ? name
                              : server == Server::MariaDb
                                  ? QStringLiteral("CAST(%1 AS DOUBLE)").arg(name)
                                  : QStringLiteral("CAST(%1 AS double precision)").arg(name);
        return QStringLiteral("CAST(%1 AS %2)")
            .arg(value,
                 server == Server::MariaDb ? QStringLiteral("CHAR") : QStringLiteral("TEXT"));
    }
    bool countsWrites() const { return server != Server::Postgres; }
};

struct Case {
    Pair pair;
    int type;  // 0 one way, 1 both ways
    Made made;
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const Pair& pair : kPairs) {
        for (int type : {0, 1}) {
            for (Made made : {Made::Existing, Made::Created}) {
                cases.push_back({pair, type, made});
            }
        }
    }
    return cases;
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return std::string(info.param.pair.name) + (info.param.type > 0 ? "TwoWay" : "OneWay") +
           (info.param.made == Made::Existing ? "Existing" : "Created");
}

class ProfileRoundTrip : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        const Case& c = GetParam();
        const QString name = QString::fromStdString(CaseName(testing::TestParamInfo<Case>(c, 0)));
        gCaseColumns.clear();
        for (const TypeColumn& column : Columns()) {
            if (!column.mariaDbSource || c.pair.source == Server::MariaDb) {
                gCaseColumns.push_back(column);
            }
        }
        home_ = std::make_unique<ProfileHome>(QStringLiteral("roundtrip_") + name);
        openSide(source_, c.pair.source, name + QStringLiteral("_s"));
        openSide(destination_, c.pair.destination, name + QStringLiteral("_d"));
        if (HasFatalFailure()) {
            return;
        }
        QStringList definitions;
        for (const TypeColumn& column : CaseColumns()) {
            definitions << source_.q(QLatin1String(column.name)) + QLatin1Char(' ') +
                               source_.type(column);
        }
        exec(source_, QStringLiteral("CREATE TABLE %1 (%2)")
                          .arg(source_.q(QStringLiteral("origine")),
                               definitions.join(QStringLiteral(", "))));
        for (int r = 1; r <= kRows; ++r) {
            insertSourceRow(r, r);
        }
        makeDestination();
        for (Side* side : {&source_, &destination_}) {
            if (side->countsWrites()) {
                countWrites(
                    *side, side == &source_ ? QStringLiteral("origine") : QStringLiteral("arrivo"));
            }
        }
        home_->addConnection(1, source_.connect, source_.left, source_.right);
        home_->addConnection(2, destination_.connect, destination_.left, destination_.right);
        for (const TypeColumn& column : CaseColumns()) {
            home_->addField(1, QStringLiteral("origine"), QLatin1String(column.name),
                            QStringLiteral("arrivo"), QLatin1String(column.name),
                            QLatin1String(column.name) == QLatin1String("k"));
        }
        home_->addProfile(1, QStringLiteral("Giro"), c.type, 0);
        CloseLocalConnections();
    }
    void TearDown() override {
        source_.connection.Close();
        destination_.connection.Close();
        home_.reset();
    }

    void openSide(Side& side, Server server, const QString& purpose) {
        side.server = server;
        if (server == Server::SqliteFile) {
            side.connect = NewJetFile(purpose.toLower() + QStringLiteral(".db"));
            side.left = QStringLiteral("[");
            side.right = QStringLiteral("]");
        } else {
            const OdbcSource& odbc = kSources[server == Server::MariaDb ? 0 : 1];
            QString error;
            const QString odbcString = createSourceDatabase(odbc, purpose.toLower(), &error);
            ASSERT_FALSE(odbcString.isEmpty()) << error.toStdString();
            side.connect = QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbcString +
                           QLatin1Char('"');
            side.left = side.right = QLatin1String(odbc.quote);
        }
        ASSERT_TRUE(side.connection.Open(side.connect))
            << side.connection.LastError().toStdString();
    }

    static void exec(Side& side, const QString& sql) {
        ASSERT_TRUE(side.connection.Execute(sql))
            << sql.left(300).toStdString() << ": " << side.connection.LastError().toStdString();
    }

    void insertSourceRow(int key, int valuesOf) {
        QStringList names;
        QStringList values;
        for (const TypeColumn& column : CaseColumns()) {
            names << source_.q(QLatin1String(column.name));
            values << (QLatin1String(column.name) == QLatin1String("k")
                           ? QString::number(key)
                           : Literal(column, SourceValue(column, valuesOf)));
        }
        exec(source_,
             QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(source_.q(QStringLiteral("origine")), names.join(QStringLiteral(", ")),
                      values.join(QStringLiteral(", "))));
    }

    void makeDestination() {
        if (GetParam().made == Made::Existing) {
            QStringList definitions;
            for (const TypeColumn& column : CaseColumns()) {
                definitions << destination_.q(QLatin1String(column.name)) + QLatin1Char(' ') +
                                   destination_.type(column);
            }
            exec(destination_, QStringLiteral("CREATE TABLE %1 (%2)")
                                   .arg(destination_.q(QStringLiteral("arrivo")),
                                        definitions.join(QStringLiteral(", "))));
            return;
        }
        // "Crea nuova tabella": the statement the wizard proposes from the source's columns.
        QSqlQuery query(source_.connection.Database());
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT * FROM ") +
                               source_.q(QStringLiteral("origine")) +
                               QStringLiteral(" WHERE 1 = 0")))
            << query.lastError().text().toStdString();
        const auto columns = platform::ado::describeColumns(query, source_.connection.DriverName());
        clsConnections destination;
        destination.strConnect = destination_.connect;
        destination.strType = clsConnections::GetServerType(destination_.connect);
        destination.strLsep = destination_.left;
        destination.strRSep = destination_.right;
        const TableDialect dialect = TableDialectOf(destination, &destination_.connection);
        const QString statement =
            CreateTableStatement(columns, destination, dialect, QStringLiteral("arrivo"),
                                 {QStringLiteral("k")}, ReadsBooleansBack(destination_.connection));
        exec(destination_, statement);
    }

    // Each write of the table adds one to a counter beside it.
    void countWrites(Side& side, const QString& table) {
        exec(side, QStringLiteral("CREATE TABLE scritture (n int)"));
        exec(side, QStringLiteral("INSERT INTO scritture VALUES (0)"));
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            exec(side, QStringLiteral("CREATE TRIGGER conta_%1 AFTER %1 ON %2 FOR EACH ROW BEGIN "
                                      "UPDATE scritture SET n = n + 1; END")
                           .arg(QLatin1String(event), side.q(table)));
        }
    }
    static int writes(Side& side) {
        return side.countsWrites()
                   ? Lines(side.connection, QStringLiteral("SELECT n FROM scritture"))
                         .value(0)
                         .toInt()
                   : 0;
    }

    // The table's rows, by key, each column's value in one spelling.
    static std::map<int, QStringList> Read(Side& side, const QString& table) {
        QStringList readings;
        for (const TypeColumn& column : CaseColumns()) {
            readings << side.reading(column);
        }
        QSqlQuery query(side.connection.Database());
        const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY 1")
                                .arg(readings.join(QStringLiteral(", ")), side.q(table));
        EXPECT_TRUE(query.exec(sql))
            << sql.toStdString() << ": " << query.lastError().text().toStdString();
        std::map<int, QStringList> rows;
        while (query.next()) {
            QStringList values;
            for (size_t i = 0; i < CaseColumns().size(); ++i) {
                values << Canonical(CaseColumns()[i], query.value(static_cast<int>(i)));
            }
            rows[values.first().toInt()] = values;
        }
        return rows;
    }

    // The rows `keys` as the source first held them (key `k` with the values of `valuesOf`
    // of it, when given), through the pair's expectations when `atDestination`.
    // Rows the destination refuses are left out, their keys in `refused`.
    std::map<int, QStringList> Wanted(const std::map<int, int>& keys, bool atDestination,
                                      std::map<int, QString> changed = {},
                                      QList<int>* refused = nullptr) {
        std::map<int, QStringList> rows;
        for (const auto& [key, valuesOf] : keys) {
            QStringList values;
            bool refusedRow = false;
            for (size_t i = 0; i < CaseColumns().size(); ++i) {
                const TypeColumn& column = CaseColumns()[i];
                std::optional<QString> value = QLatin1String(column.name) == QLatin1String("k")
                                                   ? QString::number(key)
                                                   : SourceValue(column, valuesOf);
                if (key == 1 && QLatin1String(column.name) == QLatin1String("c_bigint") &&
                    changed.count(1)) {
                    value = changed[1];
                }
                if (atDestination) {
                    value = Expected(GetParam().pair, GetParam().made, column, value);
                    refusedRow = refusedRow || (value && *value == QLatin1String(kRefused));
                }
                values << (value ? Canonical(column, *value) : QStringLiteral("NULL"));
            }
            if (refusedRow) {
                if (refused != nullptr) {
                    refused->append(key);
                }
                continue;
            }
            rows[key] = values;
        }
        return rows;
    }

    // "k=3 c_double: <wanted> -> <held>" for each value that differs.
    static QStringList Differences(const std::map<int, QStringList>& wanted,
                                   const std::map<int, QStringList>& held) {
        QStringList differences;
        for (const auto& [key, values] : wanted) {
            const auto found = held.find(key);
            if (found == held.end()) {
                differences << QStringLiteral("k=%1 missing").arg(key);
                continue;
            }
            for (qsizetype i = 0; i < values.size(); ++i) {
                if (values[i] != found->second.value(i)) {
                    differences << QStringLiteral("k=%1 %2: %3 -> %4")
                                       .arg(key)
                                       .arg(QLatin1String(
                                                CaseColumns()[static_cast<size_t>(i)].name),
                                            values[i].left(60), found->second.value(i).left(60));
                }
            }
        }
        for (const auto& [key, values] : held) {
            if (wanted.find(key) == wanted.end()) {
                differences << QStringLiteral("k=%1 not wanted").arg(key);
            }
        }
        return differences;
    }

    // A run that ends well; rows it leaves out (`refused`) are named in its log, and its
    // one line on the standard error counts them.
    void run(const QList<int>& refused = {}) {
        const QString logsBefore = home_->logs();
        const auto named = [](int key) { return QStringLiteral("(k = %1)").arg(key); };
        QString errors;
        ASSERT_EQ(home_->runUnattended(QStringLiteral("Giro"), {}, &errors), 0)
            << errors.toStdString() << home_->logs().toStdString();
        if (refused.isEmpty()) {
            EXPECT_EQ(errors, QString()) << home_->logs().toStdString();
            return;
        }
        EXPECT_TRUE(errors.startsWith(
            QStringLiteral("Corvane /Giro/n terminato con avvisi: record lasciati fuori: %1 (log: ")
                .arg(refused.size())))
            << errors.toStdString();
        const QString logs = home_->logs();
        for (int key : refused) {
            EXPECT_GT(logs.count(named(key)), logsBefore.count(named(key)))
                << key << " is not named in " << logs.toStdString();
        }
    }

    std::unique_ptr<ProfileHome> home_;
    Side source_;
    Side destination_;
};

TEST_P(ProfileRoundTrip, EveryValueArrivesAsTheSourceHoldsIt) {
    const QString arrivo = QStringLiteral("arrivo");
    const QString origine = QStringLiteral("origine");
    std::map<int, int> keys;
    for (int r = 1; r <= kRows; ++r) {
        keys[r] = r;
    }
    QList<int> refused;
    std::map<int, QStringList> wanted = Wanted(keys, true, {}, &refused);
    run(refused);
    EXPECT_EQ(Differences(wanted, Read(destination_, arrivo)), QStringList());

    // An update whose only change is the last digit of a whole number beyond 2^53, a delete
    // and an insert.
    exec(source_, QStringLiteral("UPDATE %1 SET %2 = 9223372036854775806 WHERE %3 = 1")
                      .arg(source_.q(origine), source_.q(QStringLiteral("c_bigint")),
                           source_.q(QStringLiteral("k"))));
    exec(source_, QStringLiteral("DELETE FROM %1 WHERE %2 = 2")
                      .arg(source_.q(origine), source_.q(QStringLiteral("k"))));
    insertSourceRow(9, 3);
    keys.erase(2);
    keys[9] = 3;
    const std::map<int, QString> update{{1, QStringLiteral("9223372036854775806")}};
    refused.clear();
    wanted = Wanted(keys, true, update, &refused);
    run(refused);
    EXPECT_EQ(Differences(wanted, Read(destination_, arrivo)), QStringList());
    std::map<int, QStringList> sourceWanted = Wanted(keys, false, update);
    EXPECT_EQ(Differences(sourceWanted, Read(source_, origine)), QStringList())
        << "the run changed the source";
    if (GetParam().type == 0) {
        return;
    }

    // Both ways: a run with nothing changed writes nothing to either side (the rows the
    // destination refuses are tried again).
    const int before[] = {writes(source_), writes(destination_)};
    run(refused);
    EXPECT_EQ(writes(source_), before[0]) << "a run with nothing changed wrote to the source";
    if (refused.isEmpty()) {
        EXPECT_EQ(writes(destination_), before[1])
            << "a run with nothing changed wrote to the destination";
    }
    EXPECT_EQ(Differences(sourceWanted, Read(source_, origine)), QStringList());

    // An edit of one text on the destination comes back to the source, and nothing else of
    // its row changes there.
    exec(destination_, QStringLiteral("UPDATE %1 SET %2 = 'dalla destinazione' WHERE %3 = 6")
                           .arg(destination_.q(arrivo), destination_.q(QStringLiteral("c_varchar")),
                                destination_.q(QStringLiteral("k"))));
    run(refused);
    sourceWanted[6][6] = QStringLiteral("dalla destinazione");
    EXPECT_EQ(Differences(sourceWanted, Read(source_, origine)), QStringList());
    wanted[6][6] = QStringLiteral("dalla destinazione");
    EXPECT_EQ(Differences(wanted, Read(destination_, arrivo)), QStringList());
    const int afterEdit[] = {writes(source_), writes(destination_)};
    run(refused);
    EXPECT_EQ(writes(source_), afterEdit[0]) << "the run after the edit wrote the source again";
    if (refused.isEmpty()) {
        EXPECT_EQ(writes(destination_), afterEdit[1])
            << "the run after the edit wrote the destination again";
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, ProfileRoundTrip, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
