#include "platform/ado/recordset.h"
#include "tests/odbc/odbc_sync_test.h"

// Whole runs over ODBC with values at the edge of what the web's column holds: a value
// reaches the web as it is or the run refuses it, naming it; it never arrives changed. The
// web's FLOATs come back into the source with the digits that give their values back.
namespace {

const OdbcSource& sourceNamed(const char* name) {
    for (const OdbcSource& source : kSources) {
        if (qstrcmp(source.name, name) == 0) {
            return source;
        }
    }
    return kSources[0];
}

class WebTypesRun : public OdbcSyncTest {
  protected:
    void SetUp() override { setUpSiteAndWriteBack(QStringLiteral("webtypes_") + runTag()); }

    // The table articoli (codice varchar(10) key, then `columns`) in a new database of
    // `odbc`'s server, open in source_.
    void makeSource(const OdbcSource& odbc, const QString& columns) {
        odbc_ = &odbc;
        ASSERT_NO_FATAL_FAILURE(openSourceDatabase(odbc, QStringLiteral("webtypes")));
        sourceExec(QStringLiteral("CREATE TABLE articoli (codice varchar(10) NOT NULL PRIMARY "
                                  "KEY, %1)")
                       .arg(columns));
    }

    void addSync() { addArticoliSync(*odbc_); }

    // The first value of `select` as text, "~" for Null; "<none>" without a row.
    static QString firstValue(const QSqlDatabase& db, const QString& select) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(select)) << q.lastError().text().toStdString();
        return q.next() ? (q.value(0).isNull() ? QStringLiteral("~") : q.value(0).toString())
                        : QStringLiteral("<none>");
    }
    QString webValue(const QString& select) {
        return firstValue(QSqlDatabase::database(webConnection_), select);
    }
    QString sourceValue(const QString& select) { return firstValue(source_->Database(), select); }

    const OdbcSource* odbc_ = nullptr;
};

// SQLite keeps any 64-bit whole number in an `int` column; its driver cuts the number to 32
// bits when it is read as a long (2147483648 as -2147483648, 9223372036854775807 as -1). A
// sync verified on such a column makes a web BIGINT, which takes every one. A sync verified
// by an earlier version, which made the column a web INT, keeps it: the run is refused,
// naming the column and saying the way out, and the web keeps what it had, until "Verifica"
// makes the column again.
TEST_F(WebTypesRun, ASqliteFilesWholeNumbersAreNeverWrapped) {
    ASSERT_NO_FATAL_FAILURE(makeSource(sourceNamed("Sqlite"), QStringLiteral("qta int")));
    sourceExec(
        QStringLiteral("INSERT INTO articoli VALUES ('K1', 2147483647), ('K2', -2147483648)"));
    ASSERT_NO_FATAL_FAILURE(addSync());
    web(QStringLiteral("ALTER TABLE Articoli MODIFY qta INT NULL"));
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const struct {
        const char* value;
        qint64 number;
    } beyond[] = {{"2147483648", 2147483648LL},
                  {"9223372036854775807", 9223372036854775807LL},
                  {"-2147483649", -2147483649LL}};
    for (const auto& b : beyond) {
        sourceExec(QStringLiteral("UPDATE articoli SET qta = %1 WHERE codice = 'K1'")
                       .arg(QLatin1String(b.value)));
        platform::ado::Recordset read;
        ASSERT_TRUE(
            read.Open(QStringLiteral("SELECT qta FROM articoli WHERE codice = 'K1'"), *source_));
        EXPECT_EQ(read.Value(0).toLongLong(), b.number);
    }
    const QString qta = QStringLiteral("SELECT qta FROM Articoli WHERE codice = ");
    EXPECT_EQ(webValue(qta + "'K1'"), "2147483647");
    EXPECT_EQ(webValue(qta + "'K2'"), "-2147483648");
    // The web's INT cannot hold these: the run is refused, and the web keeps what it had.
    for (const auto& b : beyond) {
        SCOPED_TRACE(b.value);
        sourceExec(QStringLiteral("UPDATE articoli SET qta = %1 WHERE codice = 'K1'")
                       .arg(QLatin1String(b.value)));
        ui_.log.clear();
        EXPECT_FALSE(run()) << ui_.log.toStdString();
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("'qta'"))) << ui_.log.toStdString();
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("ha la chiave: codice = K1")))
            << ui_.log.toStdString();
        EXPECT_TRUE(ui_.log.contains(
            QStringLiteral("Se la sync è stata verificata da una versione precedente, \"Verifica\" "
                           "nell'editor della sync ricrea la tabella WEB")))
            << ui_.log.toStdString();
        EXPECT_EQ(webValue(qta + "'K1'"), "2147483647");
    }
    ASSERT_TRUE(sync().Verifica(false)) << ui_.log.toStdString();
    ASSERT_TRUE(sync().AggiungiIndice(QStringList{QStringLiteral("codice")}));
    ASSERT_TRUE(sync().Salva());
    for (const auto& b : beyond) {
        SCOPED_TRACE(b.value);
        sourceExec(QStringLiteral("UPDATE articoli SET qta = %1 WHERE codice = 'K1'")
                       .arg(QLatin1String(b.value)));
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        EXPECT_EQ(webValue(qta + "'K1'"), QLatin1String(b.value));
        EXPECT_EQ(webValue(qta + "'K2'"), "-2147483648");
    }
}

// A verified sync's web column holds every value its source keeps there. A signed tinyint
// (MariaDB's, its boolean holding -1 as many applications write True) makes a signed web
// column; SQLite keeps any 64-bit whole number in a column of any whole-number word and in a
// whole-number expression, which make a web BIGINT. Each row's value is carried by a run.
struct WebColumnCase {
    const char* column;
    // its declaration in the source table; after "=", the query's expression instead
    const char* declared;
    // its value in the row K1, which the web then holds
    const char* value;
    // the web column's type, with "unsigned" when it is
    const char* web;
};

struct WebColumnSource {
    const char* name;  // "File": the Sqlite source's file reached as a database file
    std::vector<WebColumnCase> cases;
};

void PrintTo(const WebColumnSource& source, std::ostream* os) {
    *os << source.name;
}

// SQLite's cases, of a database file or through its ODBC driver. The driver reads the words it
// does not know (`long`, `counter`) as text, which the web keeps as text.
std::vector<WebColumnCase> sqliteCases(bool file) {
    std::vector<WebColumnCase> cases = {
        {"ti", "tinyint", "3000000000", "bigint"},
        {"si", "smallint", "-5000000000", "bigint"},
        {"mi", "mediumint", "9223372036854775807", "bigint"},
        {"i4", "integer4", "-3000000000", "bigint"},
        {"ii", "integer", "3000000000", "bigint"},
        {"ni", "int", "-3000000000", "bigint"},
        {"ex", "=coalesce(ti, 0)", "3000000000", "bigint"},
    };
    if (file) {
        cases.push_back({"lo", "long", "3000000000", "bigint"});
        cases.push_back({"co", "counter", "-3000000000", "bigint"});
    }
    return cases;
}

class WebColumnTypes : public WebTypesRun, public ::testing::WithParamInterface<WebColumnSource> {
  protected:
    // The sync "Articoli" of `query` on the source reached through `connection`, verified,
    // keyed on codice and saved; publishing only.
    void addQuerySync(const QString& connection, const QString& query) {
        createTableSync(connection, QStringLiteral("Articoli"), query);
        ASSERT_TRUE(sync().Verifica(false)) << ui_.log.toStdString();
        ASSERT_TRUE(sync().AggiungiIndice(QStringList{QStringLiteral("codice")}))
            << ui_.log.toStdString();
        ASSERT_TRUE(sync().Salva());
    }

    // Column name -> type of the web table Articoli ("bigint", "tinyint unsigned" ...).
    QMap<QString, QString> webColumnTypes() {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE LIKE '%unsigned%' FROM "
            "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
            "'Articoli'")))
            << q.lastError().text().toStdString();
        QMap<QString, QString> types;
        while (q.next()) {
            types.insert(q.value(0).toString().toLower(),
                         q.value(1).toString() +
                             (q.value(2).toInt() != 0 ? QStringLiteral(" unsigned") : QString()));
        }
        return types;
    }
};

TEST_P(WebColumnTypes, EachColumnsWebColumnHoldsEveryValueOfItsSource) {
    const bool file = QLatin1String(GetParam().name) == QLatin1String("File");
    QStringList columns;
    QStringList values;
    QStringList expressions;
    for (const WebColumnCase& c : GetParam().cases) {
        const QString declared = QLatin1String(c.declared);
        if (declared.startsWith(u'=')) {
            expressions.append(declared.mid(1) + QStringLiteral(" AS ") + QLatin1String(c.column));
        } else {
            columns.append(QLatin1String(c.column) + u' ' + declared);
            values.append(QLatin1String(c.value));
        }
    }
    ASSERT_NO_FATAL_FAILURE(
        makeSource(sourceNamed(file ? "Sqlite" : GetParam().name), columns.join(u',')));
    sourceExec(QStringLiteral("INSERT INTO articoli VALUES ('K1', %1)").arg(values.join(u',')));
    const QString connection =
        file ? QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                   connection_.section(QStringLiteral("Database="), 1)
             : connection_;
    ASSERT_NO_FATAL_FAILURE(addQuerySync(
        connection, QStringLiteral("SELECT *%1 FROM articoli")
                        .arg(expressions.isEmpty() ? QString() : u',' + expressions.join(u','))));
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const QMap<QString, QString> types = webColumnTypes();
    for (const WebColumnCase& c : GetParam().cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(types.value(QLatin1String(c.column)), QLatin1String(c.web));
        EXPECT_EQ(webValue(QStringLiteral("SELECT CAST(%1 AS CHAR) FROM Articoli WHERE codice = "
                                          "'K1'")
                               .arg(QLatin1String(c.column))),
                  QLatin1String(c.value));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, WebColumnTypes,
    ::testing::Values(WebColumnSource{"MariaDb",
                                      {{"sb", "tinyint", "-128", "smallint"},
                                       {"bo", "boolean", "-1", "smallint"},
                                       {"ub", "tinyint unsigned", "255", "tinyint unsigned"},
                                       {"ss", "smallint", "-32768", "smallint"}}},
                      WebColumnSource{"Sqlite", sqliteCases(false)},
                      WebColumnSource{"File", sqliteCases(true)}),
    [](const ::testing::TestParamInfo<WebColumnSource>& info) {
        return std::string(info.param.name);
    });

// A MariaDB time runs from -838:59:59 to 838:59:59; PostgreSQL's includes 24:00:00. A web
// DATETIME holds a time of day only: such a value stops the run, named, and reaches the web
// neither as Null nor as another time.
struct TimeCase {
    const char* source;
    std::vector<const char*> values;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.source;
}

class TimesBeyondADay : public WebTypesRun, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimesBeyondADay, AreRefusedNamedAndNeverChanged) {
    ASSERT_NO_FATAL_FAILURE(makeSource(sourceNamed(GetParam().source), QStringLiteral("ora time")));
    sourceExec(
        QStringLiteral("INSERT INTO articoli VALUES ('K1', '13:45:00'), ('K2', '00:00:02')"));
    ASSERT_NO_FATAL_FAILURE(addSync());
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const QString webTime =
        QStringLiteral("SELECT time_format(ora, '%H:%i:%s') FROM Articoli WHERE codice = ");
    EXPECT_EQ(webValue(webTime + "'K1'"), "13:45:00");
    EXPECT_EQ(webValue(webTime + "'K2'"), "00:00:02");
    for (const char* value : GetParam().values) {
        SCOPED_TRACE(value);
        sourceExec(QStringLiteral("UPDATE articoli SET ora = '%1' WHERE codice = 'K2'")
                       .arg(QLatin1String(value)));
        ui_.log.clear();
        EXPECT_FALSE(run()) << ui_.log.toStdString();
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("Sync Articoli, codice = K2, colonna ora: il "
                                                    "WEB non può tenere il valore “%1”")
                                         .arg(QLatin1String(value))))
            << ui_.log.toStdString();
        EXPECT_EQ(webValue(webTime + "'K2'"), "00:00:02");
    }
    sourceExec(QStringLiteral("UPDATE articoli SET ora = '23:59:59' WHERE codice = 'K2'"));
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(webValue(webTime + "'K2'"), "23:59:59");
    EXPECT_EQ(webValue(webTime + "'K1'"), "13:45:00");
}

INSTANTIATE_TEST_SUITE_P(
    Servers, TimesBeyondADay,
    ::testing::Values(TimeCase{"MariaDb", {"838:59:59", "-838:59:59", "24:00:00", "-00:00:01"}},
                      TimeCase{"PostgresUnicode", {"24:00:00"}}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.source); });

// A web application's value in a web FLOAT reaches a MariaDB FLOAT as the same single, not
// as the 6 digits MariaDB writes it with (99999.99 as 100000, 16777216 as 16777200).
TEST_F(WebTypesRun, AWebFloatComesBackAsTheSameSingle) {
    ASSERT_NO_FATAL_FAILURE(makeSource(sourceNamed("MariaDb"), QStringLiteral("peso float")));
    sourceExec(QStringLiteral("INSERT INTO articoli VALUES ('K1', 1), ('K2', 2)"));
    ASSERT_NO_FATAL_FAILURE(addSync());
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    web(QStringLiteral(
        "UPDATE Articoli SET SyncStatus = 'V', peso = 99999.99 WHERE codice = 'K1'"));
    web(QStringLiteral(
        "UPDATE Articoli SET SyncStatus = 'V', peso = 16777216 WHERE codice = 'K2'"));
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const QString exact =
        QStringLiteral("SELECT CAST(peso AS DOUBLE) FROM articoli WHERE codice = ");
    EXPECT_EQ(sourceValue(exact + "'K1'").toDouble(), static_cast<double>(99999.99f));
    EXPECT_EQ(sourceValue(exact + "'K2'").toDouble(), 16777216.0);
}

}  // namespace
