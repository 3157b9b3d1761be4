#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

#include "platform/ado/column_description.h"

namespace platform::ado {
class Connection;
}
class clsConnections;

// The field lists of the profile wizard: one row per column of the source statement or of
// the destination table, typed for the operator and for the field map.
struct FieldListRow {
    QString name;
    QString type;     // "Short", "Long", "Text", "Memo", "Datetime" ...
    QString size;     // the defined size of a short text or binary, else "0"
    QString table;    // the table the list was built for ("" for a query), quotes doubled
    QString genType;  // "Numeric", "Date", "String", "Boolean" or "Binary"
    bool pk = false;  // destination list: the field is one of the key fields
};

// Display type, size and general type of a column of ADO type `adoType`; false for a type
// the lists do not know.
bool DescribeListedType(int adoType, int definedSize, FieldListRow& row);

// Opens stored connection `connectionId` (App_Connections) into `connection`; its row goes
// into `stored` when given. False with the reason in `error`.
bool OpenStoredConnection(qint32 connectionId, platform::ado::Connection& connection,
                          clsConnections* stored, QString* error);

// The columns `statement` returns on stored connection `connectionId`, typed. The statement
// runs inside a transaction that is always undone, so a source query never changes the data
// it reads; a statement that returns no rows is refused. False with `error`.
bool DescribeStatement(qint32 connectionId, const QString& statement,
                       std::vector<platform::ado::ColumnDescription>& columns, QString* error);

// Appends one row per column `statement` returns on stored connection `connectionId`
// (DescribeStatement). Rows appended before a failure stay; false with `error`.
bool RetrieveFields(QList<FieldListRow>& rows, const QString& statement, qint32 connectionId,
                    const QString& table, QString* error);

// What the type check of one pairing (a destination field fed by a source field) answers.
enum class PairingCheck {
    Accept,
    Refuse,       // one-way profile, types that do not widen: "strmsg2"
    AskTypes,     // two-way profile, different types: the question "strmsg1"
    AskKeySizes,  // two key text fields of different size: the question "strmsg4"
};

// The check of a pairing by the two fields' types and sizes; `key`: the destination field
// is one of the key fields; `twoWay`: the profile carries data back to the source.
PairingCheck CheckPairing(const FieldListRow& destination, const FieldListRow& source, bool key,
                          bool twoWay);

// The row of that name (letter case ignored), or nullptr.
const FieldListRow* FindListed(const QList<FieldListRow>& rows, const QString& name,
                               const QString* table = nullptr);

// The names of the rows of `table` (as the list holds it), in order.
QStringList ListedNamesOf(const QList<FieldListRow>& rows, const QString& table);
