#pragma once

#include <QSqlDatabase>
#include <QString>

// How a source's own "=" compares a text key. Where its collation takes other spellings for
// the same (MariaDB's and MySQL's default ones ignore letter case and accents), a statement
// of the write-back by a key the identity rule chose would also reach the row of another
// spelling: a row the source renamed in letter case, or added in place of a deleted one.
enum class KeyCollation {
    Exact,   // the source's "=" tells every spelling apart (or the kind is not known)
    MariaDb  // a collation that may fold: compared byte for byte as well
};

// The collation the write-back heeds for the text keys of `source`, by its kind.
KeyCollation keyCollationOf(const QSqlDatabase& source);

// The condition that finds the rows whose text key `name` is spelt as the bound value, with
// "?" for it as many times as `binds` says (the value is bound that many times). The
// source's own comparison comes first, so that the key's index still finds the row.
struct ExactKeyTerm {
    QString sql;
    int binds = 1;
};
ExactKeyTerm exactKeyTerm(KeyCollation collation, const QString& name);
