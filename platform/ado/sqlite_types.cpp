#include <QHash>

#include "platform/ado/field_types.h"
#include "platform/jet/jet_types.h"

namespace platform::ado {

// The configuration databases' declared types carry their Jet type; the Jet layer's table
// reads them, so that a field and the catalog report a column alike.
FieldType fromSqliteDeclaredType(const QString& declaredType) {
    const jet::ColumnType column = jet::columnTypeFromDeclared(declaredType);
    FieldType result;
    result.type = column.adoType;
    result.definedSize =
        column.definedSize > 0 ? column.definedSize : fixedDefinedSize(column.adoType);
    if ((column.adoType == adNumeric || column.adoType == adDecimal) &&
        !column.arguments.isEmpty()) {
        result.precision = column.arguments.value(0);
        result.numericScale = column.arguments.value(1);
    }
    return result;
}

namespace {

bool readHoldsWholeNumbersOf64Bits(const QString& declaredType) {
    const jet::ColumnType column = jet::columnTypeFromDeclared(declaredType);
    if (column.adoType == adBigInt) {
        return true;
    }
    if (column.adoType != adInteger) {
        return false;
    }
    const QString word = column.jetWord.toLower();
    return word == u"integer" || word == u"int" || !jet::jetType(word);
}

}  // namespace

// A table is described at every statement that reads it, and a database holds few declared
// words: each is read once a thread.
bool holdsWholeNumbersOf64Bits(const QString& declaredType) {
    thread_local QHash<QString, bool> known;
    const auto found = known.constFind(declaredType);
    if (found != known.constEnd()) {
        return *found;
    }
    const bool holds = readHoldsWholeNumbersOf64Bits(declaredType);
    known.insert(declaredType, holds);
    return holds;
}

}  // namespace platform::ado
