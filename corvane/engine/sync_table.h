#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// What the engine needs of a sync: the settings it reads and the definition of the sync's
// local copy. The configuration model fills one from a `Specifica`; tests fill it directly.

// One column of the local copy: its name and ADO type number, with the defined size of
// sized types.
struct SyncColumn {
    QString name;
    int type = 0;
    int definedSize = 0;
};

// One key of the local copy; type 1 is the primary key.
struct SyncKey {
    QString name;
    int type = 1;
    QStringList columns;  // in key order
};

// The local copy's definition (`Tabella`). Columns are enumerated in ascending order of
// their names, letter case aside: the one column order every list, exchange file and
// loader of the engine shares.
struct SyncTableDefinition {
    QString name;
    QList<SyncColumn> columns;
    QList<SyncKey> keys;

    const SyncColumn* column(const QString& columnName) const;  // letter case aside
};

// The settings of one database sync that the local side of the engine reads.
struct SyncSettings {
    QString ID_Specifica;  // the sync's name: also the name of its local copy
    QString NomeFonte;     // its data source
    int IsTxtSync = 0;     // 1: the source is a text file
    int Priorità = 0;      // 1: the web side wins conflicts
    QString DateFormat;    // the sync's date pattern, "" for the default
    QString StringaSql;    // the query on a database source
    SyncTableDefinition Tabella;
    QString primaryKeyName;  // GetPrimaryKeyName(False); "" takes the table's primary key
    // The web's changes are written back into the source: a local row marked "W" holds the
    // web's values until the source has them, so its difference from the source is no
    // change of the source.
    bool writesBack = false;
    // The web table is keyed on the primary key (a database sync's is; a web-product or
    // e-commerce sync's is not), so a key must fit the web's key columns.
    bool webTableKeyed = true;
    // A web-product table's text columns and the characters each holds there: the site made
    // that table, and a longer value would be refused there, failing the whole upload.
    // Empty for a table the run builds itself.
    QList<QPair<QString, int>> webTextLengths;

    // The primary key's columns in key order (the key named primaryKeyName, or the
    // table's primary key); empty when there is none.
    QStringList primaryKeyColumns() const;
};

// The local copy's definition as the store's catalog reports it, columns in name order;
// nullopt, with the reason in error, when the table does not exist.
std::optional<SyncTableDefinition> describeSyncTable(const QSqlDatabase& store,
                                                     const QString& table,
                                                     QString* error = nullptr);

// The text types (compared byte for byte, quoted in text files).
bool isTextType(int adoType);
// The number types, Booleans excluded.
bool isNumberType(int adoType);
bool isDateType(int adoType);
