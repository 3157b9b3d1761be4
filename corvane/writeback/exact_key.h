#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// How a source's own "=" compares the text keys of one table. Where its collation takes
// other spellings for the same (MariaDB's and MySQL's default ones ignore letter case and
// accents, SQLite's NOCASE ignores the case of ASCII letters, a nondeterministic collation
// of PostgreSQL whatever it was made to ignore, PostgreSQL's citext letter case in any
// collation), a statement of the write-back by a key the
// identity rule chose would also reach the row of another spelling: a row the source
// renamed in letter case, or added in place of a deleted one.
struct KeyCollation {
    enum class Kind {
        Exact,     // the source's "=" tells every spelling apart (or the kind is not known)
        MariaDb,   // a collation that may fold: every text key compared in a binary one as well
        Sqlite,    // the folding columns compared as BINARY as well
        Postgres,  // the folding columns compared in "C" as well
    };
    Kind kind = Kind::Exact;
    // SQLite and PostgreSQL: the columns whose collation may take other spellings for the
    // same, in lower case: on SQLite one declared other than BINARY, on PostgreSQL one other
    // than the database's (a nondeterministic collation is never a database's). The others
    // compare bytes already and keep their statements as they were: the second comparison
    // costs a row-by-row write-back a fifth more work, and on PostgreSQL a column without a
    // collation of its own may be of a type that refuses one (uuid, an enum).
    QStringList foldingColumns;
    // PostgreSQL: those of them whose type itself ignores letter case (citext, a domain over
    // it), whatever the collation: compared as text.
    QStringList foldingTypeColumns;
    // SQLite: the table's definition could not be read, so any text key may fold.
    bool anyColumnMayFold = false;

    bool folds(const QString& column) const;
    bool operator==(const KeyCollation&) const = default;
};

// The collation the write-back heeds for the text keys of `table` in `source`, by the
// source's kind and, on SQLite and PostgreSQL, its catalogue.
KeyCollation keyCollationOf(const QSqlDatabase& source, const QString& table);

// The condition that finds the rows whose text key, the source's column `column` written
// `name`, is spelt as `value` (a "?", or a column of another table) byte for byte, with
// `value` in it as many times as `binds` says (a bound value is bound that many times). The
// source's own comparison comes first, so that the key's index still finds the row.
struct ExactKeyTerm {
    QString sql;
    int binds = 1;
};
ExactKeyTerm exactKeyTerm(const KeyCollation& collation, const QString& column, const QString& name,
                          const QString& value = QStringLiteral("?"));
