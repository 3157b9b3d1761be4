/*
 * Builds the wizard's field lists from live connections and judges whether two listed fields may
 * be paired. RetrieveFields runs a statement through DescribeStatement, which opens the stored
 * connection and reads the column descriptions, and DescribeListedType then turns each ADO type
 * into the words shown. CheckPairing works on those words and not on the ADO types, so a type word
 * changed in one place must be changed in the other. The remaining functions search a finished
 * list.
 */
#include "corvane/transfer_ui/profile_fields.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include "corvane/model/stored_connection.h"
#include "corvane/transfer/transfer_profile.h"
#include "platform/ado/column_description.h"
#include "platform/ado/connection.h"

using namespace platform::ado;

namespace {

// A text or binary column up to 255 long is listed with its size; longer or unsized as memo.
void Sized(FieldListRow& row, const char* shortType, int definedSize) {
    // An unknown size given as 0 or a negative number counts as unsized. Size 255 gives "Text"
    // with "255"; size 256 gives "Memo" with "0".
    const bool isShort = definedSize >= 1 && definedSize <= 255;
    row.type = isShort ? QString::fromLatin1(shortType) : QStringLiteral("Memo");
    row.size = isShort ? QString::number(definedSize) : QStringLiteral("0");
}

}  // namespace

// Cases that leave the switch by break are the numeric ones and get their general type after it;
// the others set their own and return. For an unknown type the size is already "0", but type and
// genType stay as they were.
bool DescribeListedType(int adoType, int definedSize, FieldListRow& row) {
    row.size = QStringLiteral("0");
    switch (adoType) {
        case adSmallInt:
            row.type = QStringLiteral("Short");
            break;
        case adInteger:
        // An unsigned 16-bit value reaches 65535, more than a signed Short holds, so it is listed
        // one type wider.
        case adUnsignedSmallInt:
            row.type = QStringLiteral("Long");
            break;
        case adSingle:
            row.type = QStringLiteral("Single");
            break;
        case adDouble:
        case adCurrency:
        case adDecimal:
        // An unsigned 32-bit value reaches 4294967295, beyond a signed Long, hence Double.
        case adUnsignedInt:
        case adBigInt:
        case adUnsignedBigInt:
        case adNumeric:
        case adVarNumeric:
            row.type = QStringLiteral("Double");
            break;
        case adTinyInt:
        case adUnsignedTinyInt:
            row.type = QStringLiteral("Byte");
            break;
        case adDate:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            row.type = QStringLiteral("Datetime");
            row.genType = QStringLiteral("Date");
            return true;
        case adBSTR:
        case adChar:
        case adWChar:
        case adVarChar:
        case adVarWChar:
            Sized(row, "Text", definedSize);
            row.genType = QStringLiteral("String");
            return true;
        case adLongVarChar:
        case adLongVarWChar:
            row.type = QStringLiteral("Memo");
            row.genType = QStringLiteral("String");
            return true;
        case adBoolean:
            row.type = QStringLiteral("Boolean");
            row.genType = QStringLiteral("Boolean");
            return true;
        case adBinary:
        case adVarBinary:
            Sized(row, "VarBinary", definedSize);
            row.genType = QStringLiteral("Binary");
            return true;
        case adLongVarBinary:
            row.type = QStringLiteral("Ole Object");
            row.genType = QStringLiteral("Binary");
            return true;
        default:
            return false;
    }
    row.genType = QStringLiteral("Numeric");
    return true;
}

// The error pointer is written without a test and must not be null; the pointer for the stored row
// may be.
bool OpenStoredConnection(qint32 connectionId, Connection& connection, clsConnections* stored,
                          QString* error) {
    clsConnections row;
    if (!LoadStoredConnection(connectionId, row)) {
        *error = QStringLiteral("Manca il stringa di connesione dal' database");
        return false;
    }
    // The row is handed over before the connection is opened, so the caller has it even when
    // opening fails.
    if (stored != nullptr) {
        *stored = row;
    }
    if (!connection.Open(row.strConnect, row.strUser, row.strPass)) {
        *error = connection.LastError();
        return false;
    }
    return true;
}

bool DescribeStatement(qint32 connectionId, const QString& statement,
                       std::vector<ColumnDescription>& columns, QString* error) {
    Connection connection;
    if (!OpenStoredConnection(connectionId, connection, nullptr, error)) {
        return false;
    }
    // The order of these locals matters. They are destroyed in reverse, so the query ends first,
    // then the guard rolls back, and the connection goes last, on each return below.
    const bool undo = connection.BeginTrans();
    const auto rollback = qScopeGuard([&] {
        if (undo) {
            connection.RollbackTrans();
        }
    });
    QSqlQuery query(connection.Database());
    // This must be set before exec(). Only the columns are wanted, so the driver need not keep
    // rows for moving backwards.
    query.setForwardOnly(true);
    if (!query.exec(statement)) {
        *error = errorText(query.lastError());
        return false;
    }
    // A statement such as an UPDATE has already run by now; the guard undoes it as this branch
    // returns.
    if (!query.isSelect()) {
        *error = QStringLiteral("The statement returns no rows: ") + statement;
        return false;
    }
    // The result is not tested: a statement that finds no row still has its columns described.
    query.next();
    columns = describeColumns(query, connection.DriverName());
    return true;
}

bool RetrieveFields(QList<FieldListRow>& rows, const QString& statement, qint32 connectionId,
                    const QString& table, QString* error) {
    std::vector<ColumnDescription> columns;
    if (!DescribeStatement(connectionId, statement, columns, error)) {
        return false;
    }
    // The list holds the doubled form, O''Neil for O'Neil, so a table name passed to FindListed or
    // ListedNamesOf must be doubled too.
    QString doubled = table;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    for (const ColumnDescription& column : columns) {
        FieldListRow row;
        row.name = column.name;
        row.table = doubled;
        // One column of an unknown type ends the whole listing.
        if (!DescribeListedType(column.type.type, column.type.definedSize, row)) {
            *error = QStringLiteral("Tipo dati ADODB sconosciuto : ") +
                     QString::number(column.type.type);
            return false;
        }
        rows.append(row);
    }
    return true;
}

PairingCheck CheckPairing(const FieldListRow& destination, const FieldListRow& source, bool key,
                          bool twoWay) {
    const QString to = destination.type.trimmed().toLower();
    const QString from = source.type.trimmed().toLower();
    if (to != from) {
        // Values travel both ways here, so even a widening pair such as Long into Double is put to
        // the operator.
        if (twoWay) {
            return PairingCheck::AskTypes;
        }
        // The destination's type holds every value of these source types.
        static const std::pair<const char*, QStringList> widening[] = {
            {"double", {"double", "long", "int", "boolean", "byte", "short", "single"}},
            {"single", {"long", "int", "boolean", "byte", "short", "single"}},
            {"long", {"long", "int", "boolean", "byte", "short"}},
            {"int", {"int", "boolean", "byte", "short"}},
            {"short", {"boolean", "byte", "short"}},
            {"byte", {"boolean", "byte"}},
            {"memo", {"text"}},
            {"text", {"memo"}},
        };
        // Equal types never get this far. Double fed by Long is accepted, Long fed by Double is
        // refused, and a destination type absent from the table, such as Datetime, falls through
        // to the refusal below.
        for (const auto& [type, accepted] : widening) {
            if (to == QLatin1String(type)) {
                return accepted.contains(from) ? PairingCheck::Accept : PairingCheck::Refuse;
            }
        }
        return PairingCheck::Refuse;
    }
    // Reached only for equal types, on one-way and two-way profiles alike. The sizes are compared
    // as texts: a key field of "50" fed by one of "20" raises the question.
    if (to == QLatin1String("text") && key && destination.size != source.size) {
        return PairingCheck::AskKeySizes;
    }
    return PairingCheck::Accept;
}

// The first match wins; without a table, rows of any table qualify. The pointer leads into the
// caller's list and must not be used after that list is changed or destroyed.
const FieldListRow* FindListed(const QList<FieldListRow>& rows, const QString& name,
                               const QString* table) {
    for (const FieldListRow& row : rows) {
        if (row.name.compare(name, Qt::CaseInsensitive) == 0 &&
            (table == nullptr || row.table.compare(*table, Qt::CaseInsensitive) == 0)) {
            return &row;
        }
    }
    return nullptr;
}

// Names keep the letter case of the list, and an unknown table gives an empty result.
QStringList ListedNamesOf(const QList<FieldListRow>& rows, const QString& table) {
    QStringList names;
    for (const FieldListRow& row : rows) {
        if (row.table.compare(table, Qt::CaseInsensitive) == 0) {
            names << row.name;
        }
    }
    return names;
}
