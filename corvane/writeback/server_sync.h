#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "corvane/writeback/server_session.h"
#include "platform/ado/ado_types.h"

class Specifica;

// What the set-based write-back into a server source knows of the sync it writes back, and
// the working state its steps share. Read once per run (ReadServerSync); every step builds
// its statements from it.

// A column of the sync's local copy, in its catalog order.
struct LocalCopyColumn {
    QString name;  // the web column name
    platform::ado::DataType type = platform::ado::adEmpty;
    int definedSize = 0;
    bool isKey = false;   // part of the local copy's primary key
    int keyPosition = 0;  // its place in the key, from 1 (0: by its place in the table)
};

// A source column that the sync fills with a fixed value: the value is an SQL literal as
// the operator typed it (an empty one means no default).
struct ServerDefaultValue {
    QString field;
    QString value;
};

struct ServerSync {
    QString id;     // the sync's identifier: the local copy's and the shadow table's name
    QString query;  // the sync's query over the source table
    int isZk = 0;   // above 0 for a sync of the web product
    QList<LocalCopyColumn> localColumns;  // bookkeeping columns included
    // The column map: web name -> source name, in the order added; and back.
    QList<QPair<QString, QString>> webToSource;
    QList<ServerDefaultValue> defaults;

    // The source name of a web column; throws CorvaneError when the map has none.
    QString sourceOf(const QString& webName) const;
    // The web name of a source column; throws CorvaneError when the map has none.
    QString webOf(const QString& sourceName) const;
    bool hasWebName(const QString& sourceName) const;
    // The local copy's key columns in key order.
    QList<LocalCopyColumn> keyColumns() const;
    // Whether the sync gives the source column a (non-empty) default value.
    bool hasDefault(const QString& sourceField) const;

    // The default-valued fields as a list: names only ("[a], [b]"), or values with their
    // names ("1 as [a], 'x' as [b]"); empty without default values.
    QString defaultList(bool onlyNames, bool withAs, bool brackets) const;
    // The condition that keeps to the rows holding the defaults ("[t].[a] = 1  AND ...").
    QString defaultCriteria(const QString& alias, bool brackets) const;
};

// Whether a column is one of the two bookkeeping columns (SyncDove, SyncStatus).
bool isBookkeepingColumn(const QString& name);

// The state of one set-based write-back into a server source: the tables, the source's
// connection values and the run's flags, which only ever go from false to true (except
// blnSendMail, which the entry lowers after mailing).
// A "W" mark of a rejected web row in the local copy, kept so that it can be put back
// after the local copy is settled.
struct RejectedRowMark {
    QString sql;  // with "?" for the key values
    QVariantList values;
};

struct ServerWriteBackState {
    QString strTableName;         // the source table T
    QString TMP_TMP;              // the work table W in the source database
    QString mstrCopySelect;       // the statement the package reads the staged rows with
    QString mstrCreateWorkTable;  // the statement that creates W
    QString mstrConnection;       // the source's connection string, blanks around "=" removed
    QString mstrUser;
    QString mstrPassword;
    QString mstrServer;
    QString mstrDatabase;
    QString mstrCopySource;  // the table of the staged rows in the sync store
    bool mblnManual = false;
    bool blnSendMail = false;
    bool mblnWasAnError = false;
    bool mblnRowsNotSynchronized = false;
    QList<RejectedRowMark> rejectedMarks;  // the marks the checks of this run made
    // The work table's rows (SyncStatus and the local copy's key columns) that reached the
    // source table, once the source has committed them.
    QList<ServerRow> reachedRows;
};

// Reads the sync's local copy columns (from the configuration database), its column map
// and its default values. False with `error` when the local copy cannot be read or a
// mapped sync has no mapping rows.
bool ReadServerSync(Specifica& sync, ServerSync* out, QString* error);
