#pragma once

#include <QString>
#include <QStringList>

#include "platform/ado/table_keys.h"

// The rules by which the database-sync editor starts a sync's key from the source table's own
// and refuses a sync that writes back without every column the source identifies or links its
// rows by. They work on what the source's catalogue said and on the editor's field list (the
// chosen columns and the ticked ones); the editor applies the outcome.

// How the keys were read, which decides a few of the rules' particulars.
enum class KeySourceKind {
    Catalogue,  // a database file or an ODBC source, through its catalogue
    SqlServer,  // SQL Server's system tables
    Oracle,     // Oracle's user views
};

struct SourceKeys {
    KeySourceKind kind = KeySourceKind::Catalogue;
    platform::ado::TableKeys keys;
};

struct KeyOutcome {
    bool accepted = true;
    QStringList tick;          // key columns to tick, as the list names them
    QString message;           // to show (information icon) when not empty
    bool publishOnly = false;  // the sync kind goes back to "publish only"
};

// Ticks the source's primary-key columns that are among `chosen` (compared without letter
// case). With a kind other than 0 (publish only), a key column not chosen or a table without
// a primary key refuses the kind.
KeyOutcome DefaultKeys(const SourceKeys& source, const QStringList& chosen, int syncType);

// With a kind other than 0: every column of the primary key, the foreign keys and the unique
// indexes must be chosen, and with `requireTicks` the primary-key columns also ticked. Only
// the first missing column is reported.
KeyOutcome CheckAllKeysChosen(const SourceKeys& source, const QStringList& chosen,
                              const QStringList& ticked, int syncType, bool requireTicks);

// The refusal of a primary-key column missing from the chosen fields.
QString MissingPrimaryKeyMessage();
// The refusal of a column of a foreign key or unique index missing from the chosen fields:
// its name followed by " (foreign key)" or " (unique index)".
QString MissingKeyColumnMessage(const QString& column, bool foreignKey);
