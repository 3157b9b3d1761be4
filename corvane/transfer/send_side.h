#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class clsGeneralData;
class clsConnections;

// One side a send writes: its real table and connection, and the local work table whose
// marked rows go there, column by column (the work database names every column as the
// destination does; the source has its own names).
struct SendSide {
    bool toDestination = true;
    const clsConnections* connection = nullptr;
    qint32 connectionId = 0;
    QString table;
    QString localTable;        // tbl_source (to the destination) or tbl_destination
    QStringList localColumns;  // the work database's names
    QStringList columns;       // the side's names, in the same order
    QStringList localKeys;
    QStringList keys;
    // Per column, the local name the run's changed columns name it by; empty for a column
    // written whenever its row is (one a transformation of the way back writes).
    QStringList changeNames;
    // The side being written lost the profile's conflicts: a new row whose key it already
    // holds overwrites its row.
    bool overwrittenOnConflict = false;

    // The side's column name of a local column; empty when it has none.
    QString columnFor(const QString& localColumn) const;
    // Whether the row's changed columns (`changed`: "|c1|c3|", Null for all) include the
    // side's column `at`.
    bool writes(qsizetype at, const QVariant& changed) const;
};

// The side of `profile` a send writes. False with `error` when the field map names no
// table for it or no key column reaches it.
bool DescribeSide(clsGeneralData& profile, bool toDestination, SendSide& side, QString* error);

// The stored default values of the side's inserts: the columns of App_DefaultValues for
// this profile, side, connection and table that the insert does not fill already.
struct DefaultValues {
    QStringList names;
    QStringList values;  // SQL expressions, as stored
};
DefaultValues GetDefaultValues(const clsGeneralData& profile, const SendSide& side);
