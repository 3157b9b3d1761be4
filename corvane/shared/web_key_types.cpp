/*
 * Sorts a key column by its ADO type and defined size, and derives its length, its treatment of
 * trailing blanks and its SQL definition from the same tests, so that the three answers agree.
 */
#include "corvane/shared/web_key_types.h"

#include "platform/ado/ado_types.h"

using namespace platform::ado;

namespace {

bool isWebKeyText(int type) {
    switch (type) {
        case adBSTR:
        case adChar:
        case adVarChar:
        case adWChar:
        case adVarWChar:
        case adLongVarChar:
        case adLongVarWChar:
            return true;
        default:
            return false;
    }
}

// A text the web types as CHAR(n): a sized one of up to 255 characters that is not long.
bool typedAsSizedChar(const AdoColumn& column) {
    // An adVarWChar of size 50 passes; one of size 0 or 256 does not, and is keyed as
    // VARCHAR(255).
    return isWebKeyText(column.type) && column.type != adLongVarChar &&
           column.type != adLongVarWChar && column.definedSize > 0 &&
           column.definedSize <= kWebTextKeyLength;
}

}  // namespace

int WebKeyTextLength(const AdoColumn& column) {
    if (!isWebKeyText(column.type)) {
        return 0;
    }
    return typedAsSizedChar(column) ? column.definedSize : kWebTextKeyLength;
}

bool WebKeyKeepsTrailingBlanks(const AdoColumn& column) {
    return isWebKeyText(column.type) && !typedAsSizedChar(column);
}

QString PreparaChiavePerMySql(const AdoColumn& column) {
    // Columns that are not text leave here too, as do sized ones: both keep their ordinary
    // definition.
    if (!WebKeyKeepsTrailingBlanks(column)) {
        return PreparaCampoPerMySql(column);
    }
    return QStringLiteral(" `") + column.name + QStringLiteral("`  VARCHAR(") +
           QString::number(kWebTextKeyLength) + QLatin1Char(')');
}
