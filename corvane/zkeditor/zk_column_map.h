#pragma once

#include <QList>
#include <QString>
#include <optional>

class Specifica;

// The column map of a web-product database sync as the wizard edits it and as the
// configuration keeps it: one PRG_As row per web column (the write-back reads WebCol and
// LocCol from it), the source choice in PRG_As_Q, and the query, type and priority in the
// sync's own row.

struct WebColumnInfo {
    QString name;
    QString type;  // the site's type word
    int size = 0;  // a text column's length, 0 for other types
    bool isKey = false;
};

struct LocalColumnInfo {
    QString name;
    QString type;
    int size = 0;
    bool unsizedText = false;  // a text column declared without a length
};

struct ColumnMapRow {
    QString webColumn;
    QString localColumn;  // empty when the web column takes nothing from the source
    bool isKey = false;
};

// The source of a sync: one table of the data source, or a free query.
struct ZkSource {
    bool oneTable = false;
    QString table;
    QString query;
    // As PRG_As_Q keeps it: the table's name followed by a backquote, or the query as typed.
    QString stored() const;
    static ZkSource fromStored(const QString& text);
};

struct ZkSyncDefinition {
    ZkSource source;
    int syncType = 0;  // 0..4, the sync's WriteBack
    int priority = 0;  // the priority list's index; fetch-only syncs always store 1
    QList<WebColumnInfo> webColumns;
    QList<LocalColumnInfo> localColumns;
    QList<ColumnMapRow> map;
};

// Stores the definition of `sync` (its record saved first, then `composedQuery` as its
// query, its type and priority, the source choice and the map) in one transaction on the
// configuration database: on any failure nothing of it stays and the reason comes back.
// A map row must name a web column of the list, and a local column of the list when it has
// one.
bool SaveColumnMap(Specifica& sync, const ZkSyncDefinition& definition,
                   const QString& composedQuery, QString* error);

// What a saved sync's rows give back: the source choice, type, priority and web database,
// and the map with the web columns as saved. nullopt (and the reason) when the sync has no
// saved source choice or its rows cannot be read.
struct SavedZkSync {
    ZkSource source;
    int syncType = 0;
    int priority = 0;
    int webDatabase = 0;
    QList<WebColumnInfo> webColumns;
    QList<ColumnMapRow> map;
};
std::optional<SavedZkSync> LoadSavedZkSync(const QString& syncId, QString* error);

// Removes the map, the source choice, the default values and the programs to run of
// `syncId`; the sync's own row is the configuration model's to remove. False (and the
// reason) when a statement fails.
bool DeleteZkSyncRows(const QString& syncId, QString* error);
