#include <gtest/gtest.h>

#include <QSqlQuery>

#include "corvane/writeback/exact_key.h"

namespace {

// The key columns of an SQLite source that get a byte-for-byte comparison beside the
// source's own: those declared in a collation that takes other spellings for one, and every
// column of a table whose definition cannot be read (here a view's).
TEST(KeyCollation, AnSqliteKeyIsComparedByteForByteWhereItsDeclaredCollationMayFold) {
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exact_key_test"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    for (const char* sql :
         {"CREATE TABLE Articoli (Codice text(10) COLLATE NOCASE PRIMARY KEY, Sigla text "
          "COLLATE RTRIM, Nome text, Lotto text COLLATE BINARY)",
          "CREATE VIEW Vista AS SELECT Codice, Nome FROM Articoli"}) {
        ASSERT_TRUE(QSqlQuery(db).exec(QLatin1String(sql))) << sql;
    }
    struct Case {
        const char* table;
        const char* column;
        bool folds;
    };
    const Case cases[] = {
        {"Articoli", "Codice", true}, {"articoli", "CODICE", true}, {"Articoli", "Sigla", true},
        {"Articoli", "Nome", false},  {"Articoli", "Lotto", false}, {"Vista", "Nome", true},
    };
    for (const Case& c : cases) {
        const KeyCollation collation = keyCollationOf(db, QLatin1String(c.table));
        EXPECT_EQ(collation.kind, KeyCollation::Kind::Sqlite);
        EXPECT_EQ(collation.folds(QLatin1String(c.column)), c.folds) << c.table << "." << c.column;
        EXPECT_EQ(exactKeyTerm(collation, QLatin1String(c.column), QStringLiteral("[k]")).sql,
                  c.folds ? QStringLiteral("[k] = ? AND [k] = ? COLLATE BINARY")
                          : QStringLiteral("[k] = ?"))
            << c.table << "." << c.column;
    }
    db.close();
    db = {};
    QSqlDatabase::removeDatabase(QStringLiteral("exact_key_test"));
}

}  // namespace
