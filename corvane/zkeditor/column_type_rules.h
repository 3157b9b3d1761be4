#pragma once

#include <QList>
#include <QString>

// Whether a source column may be paired with a web column: the values must fit the column
// that receives them, which depends on the way the sync moves its data.

// The sync types of the wizard's type list, in its order (stored as the sync's WriteBack).
enum class ZkSyncType {
    PublishOnly = 0,
    TwoWayOnSelection = 1,
    TwoWayAutomatic = 2,
    FetchOnSelection = 3,
    FetchAutomatic = 4,
};

bool IsFetchOnly(int syncType);

// The type words of both sides as the wizard lists them ("text", "memo", "double", "single",
// "long", "int", "short", "byte", "boolean", "datetime"), compared in lower case.
// True when a column of type `receiving` can hold every value of a column of type `source`.
bool TypeAccepts(const QString& receiving, const QString& source);

// One side of a pair.
struct ColumnFacts {
    QString name;
    QString type;
    int size = 0;  // a text column's length
    // A source text column declared without a length (SQLite's and PostgreSQL's `text`): its
    // type word says "memo", yet it is the source's ordinary text column. It feeds a web text
    // column as a text; a value longer than that column is the run's to leave out and name.
    bool unsizedText = false;
};

enum class PairVerdict {
    Accepted,
    NeedsConversion,  // the types differ: a query can convert the source column
    NeedsSameType,    // a two-way sync needs equal types
    KeySizesDiffer,   // a text key column of another length: the operator decides
};

// The verdict on pairing `local` with `web` in a sync of type `syncType` (0..4) over a source
// of kind `sourceKind` ("SQL SERVER", "ACCESS", "ORACLE", "OTHER"); `isKey` when the pair
// belongs to the sync's key. A Boolean source column fits any web column of a publishing
// sync; in the other types it must match like every column, since it would receive the web's
// values.
PairVerdict JudgeColumnPair(const ColumnFacts& web, const ColumnFacts& local, bool isKey,
                            int syncType, const QString& sourceKind);

// The first local column of `localColumns` (empty ones skipped) that comes again later,
// compared without regard to letter case; empty when none repeats.
QString RepeatedLocalColumn(const QList<QString>& localColumns);
