/*
 * Picks the operator's caption for an ADO type number from the caption globals, which hold the
 * current language. It only reads them, so ApplyCaptionGlobals must have run before the texts are
 * right.
 */
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "platform/ado/ado_types.h"

QString GetTypeDescription(long lngType) {
    using namespace platform::ado;
    switch (lngType) {
        case adSmallInt:
        case adTinyInt:
            return gstrFieldSmallInt;
        case adInteger:
            return gstrFieldInteger;
        // Types without a caption of their own borrow that of a broader numeric type, so one
        // caption can stand for several ADO numbers.
        case adSingle:
        case adUnsignedSmallInt:
        case adUnsignedInt:
            return gstrFieldSingle;
        case adDouble:
        case adDecimal:
        case adBigInt:
        case adNumeric:
            return gstrFieldDouble;
        case adCurrency:
            return gstrFieldCurrency;
        case adDate:
        case adDBDate:
        case adDBTime:
            return gstrFieldDate;
        case adBSTR:
        case adChar:
        case adWChar:
        case adVarChar:
        case adVarWChar:
            return gstrFieldVarChar;
        case adBoolean:
            return gstrFieldBoolean;
        case adUnsignedTinyInt:
            return gstrFieldUnsignedTinyInt;
        case adDBTimeStamp:
            return gstrFieldDBTimeStamp;
        case adLongVarChar:
            return gstrFieldLongVarChar;
        case adLongVarWChar:
            return gstrFieldLongVarWChar;
        case adVarBinary:
            return gstrFieldBinario;
        case adLongVarBinary:
            return gstrFieldLongVarBinary;
        default:
            // adGUID, adBinary, adUnsignedBigInt and adVarNumeric also end here, though
            // ConvertADOFieldToAccess converts them. Nothing is thrown.
            return gstrFieldNonUtlizzabile;
    }
}
