#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The web takes keys that differ in letter case or accents for one row, and a web
// application may spell a key anew so (DEF as Def) and then change or delete the row. A
// fetched web change or deletion whose key the local copy does not hold, where the local
// copy holds exactly one key the web takes for it, is that local row: it takes the local
// copy's spelling in the shadow table, so that the conflict rule, the local copy and the
// write-back meet it as the row it is, by the sync's priority like any other, and name it as
// the source spells it. A key the local copy holds as it is, and a row the source has just
// added (renamed, or new in place of one it deleted), are never taken for another.
struct WebKeySpellings {
    QString any;          // 1 when a fetched change or deletion meets no local key, else 0
    QStringList gather;   // X := those rows
    QStringList respell;  // the shadow's keys of those rows spelt as the local copy's
    QStringList drop;     // the work tables
};

// `t` the local copy, `s` its shadow (bracketed), `workName` the exchange's work table's
// bare name (the prefix of these work tables), `keyNames` the bracketed key columns,
// `textKey` which of them are text, `localHoldsWebKey` the condition on s and t of a local
// row of the fetched key (as the exchange's other matches take it).
// 1 when the web sent a change or deletion into the shadow `s`, else 0: without one there is
// nothing to spell.
QString anyWebChangeFetched(const QString& s);

WebKeySpellings webKeySpellingStatements(const QString& t, const QString& s,
                                         const QString& workName, const QStringList& keyNames,
                                         const QList<bool>& textKey,
                                         const QString& localHoldsWebKey);
