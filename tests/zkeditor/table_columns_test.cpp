// The columns of the operator's source statement, read without changing the source.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "corvane/zkeditor/column_type_rules.h"
#include "corvane/zkeditor/table_columns.h"
#include "platform/jet/database.h"
#include "tests/support/template_databases.h"

namespace {

TEST(ReadSourceColumns, ASelectIsDescribedAndNothingElseRuns) {
    const QString path = scratchPath(QStringLiteral("columns.db"));
    QFile::remove(path);
    QString error;
    ASSERT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
    const QString connection =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
    {
        auto source = TemplateDatabases::open(path);
        ASSERT_TRUE(source->Execute("CREATE TABLE T (codice text(20), fido long, nota memo)"));
        ASSERT_TRUE(source->Execute("INSERT INTO T VALUES ('A', 1, 'x')"));
    }
    const auto columns =
        ReadSourceColumns(connection, {}, {}, "select codice, fido from T", &error);
    ASSERT_TRUE(columns) << error.toStdString();
    ASSERT_EQ(columns->size(), 2);
    EXPECT_EQ(columns->at(0).type, "Text");
    EXPECT_EQ(columns->at(0).size, 20);
    EXPECT_EQ(columns->at(1).type, "Long");
    for (const char* statement :
         {"delete from T", "update T set fido = 2", "select nowhere from T"}) {
        EXPECT_FALSE(ReadSourceColumns(connection, {}, {}, statement, &error)) << statement;
    }
    auto source = TemplateDatabases::open(path);
    QSqlQuery q(source->Database());
    ASSERT_TRUE(q.exec("select count(*), max(fido) from T"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 1);
}

// SQLite keeps every floating-point value as a double, whatever word declares the column, so
// the wizard pairs such a column with a web DOUBLE; a column the program's own statements
// declare single stays single.
TEST(ReadSourceColumns, AFilesFloatingPointColumnsAreDoubles) {
    const QString path = scratchPath(QStringLiteral("doubles.db"));
    QFile::remove(path);
    QString error;
    ASSERT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
    {
        auto source = TemplateDatabases::open(path);
        QSqlQuery q(source->Database());
        // as SQLite's own statements declare them, not through the Jet layer
        ASSERT_TRUE(q.exec("CREATE TABLE T (a real, b REAL, c float4, d double, e float)"));
        ASSERT_TRUE(source->Execute("CREATE TABLE J (s single)"));
    }
    const QString connection =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
    const auto columns = ReadSourceColumns(connection, {}, {}, "select * from T", &error);
    ASSERT_TRUE(columns) << error.toStdString();
    ASSERT_EQ(columns->size(), 5);
    for (const LocalColumnInfo& column : *columns) {
        EXPECT_EQ(column.type, "Double") << column.name.toStdString();
        // a two-way sync takes it into a web DOUBLE as it is
        EXPECT_EQ(JudgeColumnPair({QStringLiteral("peso"), QStringLiteral("double")},
                                  {column.name, column.type}, false,
                                  static_cast<int>(ZkSyncType::TwoWayAutomatic),
                                  QStringLiteral("ACCESS")),
                  PairVerdict::Accepted)
            << column.name.toStdString();
    }
    const auto single = ReadSourceColumns(connection, {}, {}, "select s from J", &error);
    ASSERT_TRUE(single) << error.toStdString();
    ASSERT_EQ(single->size(), 1);
    EXPECT_EQ(single->at(0).type, "Single");
}

}  // namespace
