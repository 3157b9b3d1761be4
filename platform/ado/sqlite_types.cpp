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

bool sqliteHoldsWholeNumbersOf64Bits(DataType type) {
    switch (type) {
        case adTinyInt:
        case adUnsignedTinyInt:
        case adSmallInt:
        case adInteger:
        case adBigInt:
            return true;
        default:
            return false;
    }
}

}  // namespace platform::ado
