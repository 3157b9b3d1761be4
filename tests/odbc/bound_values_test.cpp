#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/ado/bound_command.h"
#include "platform/ado/recordset.h"
#include "platform/ado/schema.h"
#include "tests/odbc/odbc_sources.h"

// The ADO layer on its own through every ODBC driver: values it binds arrive as they were
// (a text without a zero at its end, numbers with their decimals), and values it reads are
// exact, under the Italian locale and under C.
namespace {

using namespace platform::ado;

class OdbcLayer : public ::testing::TestWithParam<OdbcSource> {
  protected:
    void SetUp() override {
        QString error;
        const QString connection =
            createSourceDatabase(GetParam(), QStringLiteral("layer"), &error);
        ASSERT_FALSE(connection.isEmpty()) << error.toStdString();
        ASSERT_TRUE(source_.Open(connection)) << source_.LastError().toStdString();
        const OdbcSource& odbc = GetParam();
        ASSERT_TRUE(source_.Execute(
            QStringLiteral(
                "CREATE TABLE t (k %1, txt %2, price %3, money %4, dbl %5, day %6, n %7)")
                .arg(QLatin1String(odbc.types[0]), QLatin1String(odbc.types[1]),
                     QLatin1String(odbc.types[2]), QLatin1String(odbc.types[3]),
                     QLatin1String(odbc.types[4]), QLatin1String(odbc.types[5]),
                     QLatin1String(odbc.types[6]))))
            << source_.LastError().toStdString();
    }

    // The columns of `k`'s row as the database spells them, "~" for Null.
    QStringList rowAsText(const QString& key) {
        QStringList terms;
        for (const char* column : {"txt", "price", "money", "dbl", "day", "n"}) {
            terms.append(QString::fromLatin1(GetParam().asText).arg(QLatin1String(column)));
        }
        Recordset row;
        EXPECT_TRUE(row.Open(QStringLiteral("SELECT ") + terms.join(u", ") +
                                 QStringLiteral(" FROM t WHERE k = '") + key + u'\'',
                             source_))
            << row.LastError().toStdString();
        QStringList values;
        for (int i = 0; !row.Eof() && i < row.FieldCount(); ++i) {
            const QVariant value = row.Value(i);
            values.append(value.isNull() ? QStringLiteral("~") : value.toString());
        }
        return values;
    }

    Connection source_;
};

const QList<DataType> kTypes{adVarWChar, adVarWChar,    adNumeric, adNumeric,
                             adDouble,   adDBTimeStamp, adInteger};

TEST_P(OdbcLayer, BoundValuesArriveAsTheyWereAndFindTheirRow) {
    const QString text = QStringLiteral("è € \"q\" 'a'");
    const QString insert = QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Values as the write-back has them: doubles, numbers held as text, a date-time.
    BoundCommand command(source_.Database());
    ASSERT_TRUE(command.Execute(insert,
                                {QStringLiteral("K1"), text, 12.34, QStringLiteral("99999999,9999"),
                                 0.1, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)), -12},
                                kTypes))
        << command.LastError().toStdString();
    ASSERT_TRUE(command.Execute(insert,
                                {QStringLiteral("K2"), QVariant(), QVariant(), QVariant(),
                                 QVariant(), QVariant(), QVariant()},
                                kTypes))
        << command.LastError().toStdString();

    const QStringList k1 = rowAsText(QStringLiteral("K1"));
    ASSERT_EQ(k1.size(), 6);
    EXPECT_EQ(k1[0], text);
    EXPECT_EQ(k1[1].toDouble(), 12.34) << k1[1].toStdString();
    EXPECT_EQ(k1[2], QStringLiteral("99999999.9999"));
    EXPECT_EQ(k1[3].toDouble(), 0.1) << k1[3].toStdString();
    EXPECT_EQ(k1[4].left(19), QStringLiteral("2001-02-03 04:05:06"));
    EXPECT_EQ(k1[5], QStringLiteral("-12"));
    EXPECT_EQ(rowAsText(QStringLiteral("K2")), QStringList(6, QStringLiteral("~")));

    // A bound key finds its row, and a change through it counts the row.
    ASSERT_TRUE(command.Execute(QStringLiteral("SELECT count(*) FROM t WHERE k = ? AND txt = ?"),
                                {QStringLiteral("K1"), text}));
    ASSERT_TRUE(command.Next());
    EXPECT_EQ(command.Value(0).toString(), QStringLiteral("1"));
    ASSERT_TRUE(command.Execute(QStringLiteral("UPDATE t SET price = ? WHERE k = ?"),
                                {98.76, QStringLiteral("K1")}, {adNumeric, adVarWChar}));
    EXPECT_EQ(command.RecordsAffected(), 1);
    EXPECT_EQ(rowAsText(QStringLiteral("K1")).value(1).toDouble(), 98.76);
}

// A bound date-time keeps its milliseconds where the column holds them.
TEST_P(OdbcLayer, ABoundDateTimeKeepsItsMilliseconds) {
    const OdbcSource& odbc = GetParam();
    const QString type = odbc.server == OdbcSource::Server::MariaDb ? QStringLiteral("datetime(3)")
                         : odbc.server == OdbcSource::Server::Postgres
                             ? QStringLiteral("timestamp(3)")
                             : QStringLiteral("timestamp");
    ASSERT_TRUE(source_.Execute(QStringLiteral("CREATE TABLE ms (k int, ts %1)").arg(type)))
        << source_.LastError().toStdString();
    BoundCommand command(source_.Database());
    ASSERT_TRUE(command.Execute(QStringLiteral("INSERT INTO ms VALUES (?, ?)"),
                                {1, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789))},
                                {adInteger, adDBTimeStamp}))
        << command.LastError().toStdString();
    Recordset row;
    ASSERT_TRUE(row.Open(QStringLiteral("SELECT ") +
                             QString::fromLatin1(odbc.asText).arg(QStringLiteral("ts")) +
                             QStringLiteral(" FROM ms"),
                         source_))
        << row.LastError().toStdString();
    ASSERT_FALSE(row.Eof());
    EXPECT_EQ(row.Value(0).toString().left(23), QStringLiteral("2001-02-03 04:05:06.789"));
}

// Texts as scripts and copies make them: accents (upper and lower case), quotes, the
// lengths around a driver's conversion of wide characters.
TEST_P(OdbcLayer, BoundTextsArriveWithoutAnythingAddedOrLost) {
    const QStringList texts{QStringLiteral("CAFFÈ L'\"AROMA\" ÀÈÌÒÙ-1"),
                            QStringLiteral("Caffè l'\"aroma\" àèìòù"),
                            QStringLiteral("TÈ-2"),
                            QStringLiteral("-1"),
                            QStringLiteral("ÀÈÌÒÙ"),
                            QStringLiteral("À")};
    BoundCommand command(source_.Database());
    for (int i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(command.Execute(QStringLiteral("INSERT INTO t (k, txt) VALUES (?, ?)"),
                                    {QString::number(i), texts[i]}))
            << command.LastError().toStdString();
    }
    // Each text finds its row by itself, and is read back as it was written.
    for (int i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(
            command.Execute(QStringLiteral("SELECT k, txt FROM t WHERE txt = ?"), {texts[i]}));
        ASSERT_TRUE(command.Next()) << texts[i].toStdString();
        EXPECT_EQ(command.Value(0).toString(), QString::number(i));
        EXPECT_EQ(command.Value(1).toString().toUtf8().toHex().toStdString(),
                  texts[i].toUtf8().toHex().toStdString())
            << texts[i].toStdString();
        EXPECT_FALSE(command.Next()) << texts[i].toStdString();
    }
}

// The stored bytes of a text column, as the database itself spells them in hexadecimal:
// the reading no client conversion touches.
QString storedHex(const OdbcSource& odbc, const char* column) {
    switch (odbc.server) {
        case OdbcSource::Server::MariaDb:
            return QStringLiteral("HEX(%1)").arg(QLatin1String(column));
        case OdbcSource::Server::Postgres:
            return QStringLiteral("encode(convert_to(%1, 'UTF8'), 'hex')")
                .arg(QLatin1String(column));
        case OdbcSource::Server::SqliteFile:
            break;
    }
    return QStringLiteral("hex(%1)").arg(QLatin1String(column));
}

// Empty when `read` is `written`, else where and how they part (in UTF-8 bytes, hexadecimal):
// a long text's failure stays short.
std::string difference(const QByteArray& written, const QByteArray& read) {
    if (written == read) {
        return {};
    }
    qsizetype at = 0;
    while (at < written.size() && at < read.size() && written[at] == read[at]) {
        ++at;
    }
    return QStringLiteral("%1 bytes written, %2 read; from byte %3: written %4, read %5")
        .arg(written.size())
        .arg(read.size())
        .arg(at)
        .arg(QString::fromLatin1(written.mid(at, 12).toHex()),
             QString::fromLatin1(read.mid(at, 12).toHex()))
        .toStdString();
}

// Texts read back through both readers of rows (recordsets, which the transfer and the
// source export use, and bound commands): several accented letters at different places,
// one- to four-byte characters, quotes, empty, and texts longer than any reading chunk.
TEST_P(OdbcLayer, TextsAreReadBackByteForByte) {
    const QString longText = QStringLiteral("àèìòù€𝄞x").repeated(1000);
    const QStringList texts{QStringLiteral("CAFFÈ L'\"AROMA\" ÀÈÌÒÙ-1"),
                            QStringLiteral("CAFFÈ…-1"),
                            QStringLiteral("ÀÈ-12"),
                            QStringLiteral("àèìòùÀÈÌÒÙ"),
                            QStringLiteral("a€b😀c𝄞"),
                            QStringLiteral("'\"'"),
                            QStringLiteral(""),
                            QStringLiteral("x"),
                            QStringLiteral("ÀÈÌÒÙ").repeated(400) + QStringLiteral("-7"),
                            longText};
    const bool mariaDb = GetParam().server == OdbcSource::Server::MariaDb;
    // A text of a sized column and of a long one, which drivers describe apart.
    ASSERT_TRUE(
        source_.Execute(QStringLiteral("CREATE TABLE r (k integer, txt varchar(9000), "
                                       "memo %1)")
                            .arg(mariaDb ? QStringLiteral("mediumtext") : QStringLiteral("text"))))
        << source_.LastError().toStdString();
    BoundCommand command(source_.Database());
    for (int i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(command.Execute(QStringLiteral("INSERT INTO r (k, txt, memo) VALUES (?, ?, ?)"),
                                    {i, texts[i], texts[i]}))
            << command.LastError().toStdString();
    }
    const QString select = QStringLiteral("SELECT k, txt, memo, %1, %2 FROM r ORDER BY k")
                               .arg(storedHex(GetParam(), "txt"), storedHex(GetParam(), "memo"));
    Recordset rows;
    ASSERT_TRUE(rows.Open(select, source_)) << rows.LastError().toStdString();
    ASSERT_TRUE(command.Execute(select, {})) << command.LastError().toStdString();
    for (int i = 0; i < texts.size(); ++i) {
        const QByteArray written = texts[i].toUtf8();
        ASSERT_FALSE(rows.Eof()) << i;
        ASSERT_TRUE(command.Next()) << i;
        for (int column : {1, 2}) {
            EXPECT_EQ(difference(written,
                                 QByteArray::fromHex(rows.Value(column + 2).toString().toLatin1())),
                      "")
                << "stored, column " << column << ", text " << i;
            EXPECT_EQ(difference(written, rows.Value(column).toString().toUtf8()), "")
                << "recordset, column " << column << ", text " << i;
            EXPECT_EQ(difference(written, command.Value(column).toString().toUtf8()), "")
                << "bound command, column " << column << ", text " << i;
        }
        rows.MoveNext();
    }
    EXPECT_TRUE(rows.Eof());
    EXPECT_FALSE(command.Next());
}

// Texts written as literals of a statement (the query window, the store's statements): every
// length of a run of accented letters, as a driver that misreads such a statement text may pick
// up a character past its end only for some of them.
TEST_P(OdbcLayer, TextsInAStatementArriveByteForByte) {
    ASSERT_TRUE(source_.Execute(QStringLiteral("CREATE TABLE s (k integer, txt varchar(2000))")))
        << source_.LastError().toStdString();
    QStringList texts;
    for (int n = 1; n <= 120; ++n) {
        texts << QStringLiteral("ÀÈÌÒÙ€").repeated(n).left(n) + QStringLiteral("-") +
                     QString::number(n);
    }
    // Half as plain statements, half prepared by a bound command without parameters.
    BoundCommand command(source_.Database());
    for (int i = 0; i < texts.size(); ++i) {
        const QString insert = QStringLiteral("INSERT INTO s (k, txt) VALUES (%1, '%2')")
                                   .arg(QString::number(i), texts[i]);
        if (i % 2 == 0) {
            ASSERT_TRUE(source_.Execute(insert)) << i << ": " << source_.LastError().toStdString();
        } else {
            ASSERT_TRUE(command.Execute(insert, {}))
                << i << ": " << command.LastError().toStdString();
        }
    }
    Recordset rows;
    ASSERT_TRUE(rows.Open(
        QStringLiteral("SELECT k, %1 FROM s ORDER BY k").arg(storedHex(GetParam(), "txt")),
        source_))
        << rows.LastError().toStdString();
    for (int i = 0; i < texts.size(); ++i) {
        ASSERT_FALSE(rows.Eof()) << i;
        EXPECT_EQ(
            difference(texts[i].toUtf8(), QByteArray::fromHex(rows.Value(1).toString().toLatin1())),
            "")
            << "text " << i;
        rows.MoveNext();
    }
    EXPECT_TRUE(rows.Eof());
}

TEST_P(OdbcLayer, NumbersAreReadExactAndEveryColumnIsDescribed) {
    ASSERT_TRUE(source_.Execute(QStringLiteral(
        "INSERT INTO t VALUES ('K1', 'x', 12.34, 1234.5678, 0.1, '2001-02-03 04:05:06', 7)")));
    std::vector<ColumnDescription> columns;
    QString error;
    ASSERT_TRUE(listColumns(source_, QStringLiteral("t"), columns, &error)) << error.toStdString();
    ASSERT_EQ(columns.size(), 7u);
    for (const ColumnDescription& column : columns) {
        EXPECT_NE(column.type.type, adEmpty) << column.name.toStdString();
    }
    Recordset rows;
    ASSERT_TRUE(rows.Open(QStringLiteral("SELECT price, money, dbl, n FROM t"), source_));
    ASSERT_FALSE(rows.Eof());
    EXPECT_EQ(rows.Value(0), QVariant(12.34));
    EXPECT_EQ(rows.Value(1), QVariant(1234.5678));
    EXPECT_EQ(rows.Value(2), QVariant(0.1));
    EXPECT_EQ(rows.Value(3).toInt(), 7);

    // Past the digits of a double, the decimal comes as its exact text.
    if (GetParam().wideDecimal == nullptr) {
        return;
    }
    ASSERT_TRUE(source_.Execute(
        QStringLiteral("CREATE TABLE w (d %1)").arg(QLatin1String(GetParam().wideDecimal))));
    ASSERT_TRUE(source_.Execute(QStringLiteral("INSERT INTO w VALUES (12345678901234567.8901)")));
    Recordset wide;
    ASSERT_TRUE(wide.Open(QStringLiteral("SELECT d FROM w"), source_));
    ASSERT_FALSE(wide.Eof());
    EXPECT_EQ(wide.Value(0).toString(), QStringLiteral("12345678901234567.8901"));
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, OdbcLayer, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<OdbcSource>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
