/*
 * Turns ADO column descriptions and MySQL type words into type texts for MySQL, Jet and SQL
 * Server, and rewrites a Jet column list for SQL Server. The four converters that take an
 * AdoColumn share one shape: classify the defined size, switch on the type number, build the text,
 * and raise CorvaneError from the default branch. The MySQL converter compares words instead of
 * numbers, and the Jet rewrite runs a fixed list of replacements in order. Nothing is kept between
 * calls, so results travel only through return values and output arguments.
 */
#include "corvane/shared/type_converters.h"

#include "corvane/shared/errors.h"
#include "corvane/shared/translation.h"
#include "platform/ado/ado_types.h"

#include <cmath>
#include <optional>
#include <utility>

using namespace platform::ado;

namespace {

// QString::number writes plain digits whatever the locale is. With the program's Italian locale a
// grouped number such as "1.000" would break the SQL text.
QString sizeText(qint32 n) {
    return QString::number(n);
}

// Marked noreturn so that the default branches can end with this call: control never gets past the
// switch with an empty type. The source and the prefix differ from caller to caller, and the ADO
// number is added at the end of the message.
[[noreturn]] void unknownAdoType(const QString& source, const QString& prefix, int type) {
    throw CorvaneError(source, prefix + QString::number(type));
}

}  // namespace

// The size only matters for the character types. Size 50 gives CHAR(50) and 255 still gives
// CHAR(255), while 256 and 0 (unlimited) both count as long and give TEXT.
QString PreparaCampoPerMySql(const AdoColumn& column) {
    const qint32 n = column.definedSize;
    const bool isLong = n > 255 || n == 0;
    QString type;
    switch (column.type) {
        case adSmallInt:
            type = " SMALLINT";
            break;
        case adInteger:
        // An unsigned 16-bit value goes up to 65535, past the 32767 of a signed SMALLINT, so it
        // takes the next larger type.
        case adUnsignedSmallInt:
            type = " INT";
            break;
        case adSingle:
            type = " FLOAT";
            break;
        case adDouble:
        // An unsigned 32-bit value can reach 4294967295, more than a signed INT holds. A double
        // represents every whole number of that range exactly.
        case adUnsignedInt:
        case adNumeric:
            type = " REAL";
            break;
        case adCurrency:
            // ADO currency has four decimals and at most 15 digits before them; DECIMAL(20, 4)
            // leaves room for 16, so every amount fits without rounding.
            type = " DECIMAL(20, 4)";
            break;
        case adDate:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            type = " DATETIME";
            break;
        case adBSTR:
        case adChar:
        case adVarChar:
            // MySQL's CHAR holds at most 255 characters, and CHAR(0) holds no text at all:
            // a longer or unlimited column needs TEXT, as for the wide types below.
            type = isLong ? QStringLiteral(" TEXT ") : " CHAR(" + sizeText(n) + ")";
            break;
        case adBoolean:
        case adTinyInt:
            type = " TINYINT";
            break;
        case adDecimal:
            type = " DECIMAL";
            break;
        // Needs UNSIGNED because the values run from 0 to 255 and a signed TINYINT ends at 127.
        case adUnsignedTinyInt:
            type = " TINYINT UNSIGNED";
            break;
        case adBigInt:
            type = " BIGINT";
            break;
        case adUnsignedBigInt:
            // The largest unsigned 64-bit number, 18446744073709551615, has 20 digits, so 21
            // digits without decimals hold it.
            type = " NUMERIC(21, 0)";
            break;
        case adWChar:
        case adVarWChar:
            type = isLong ? QStringLiteral(" TEXT ") : "CHAR(" + sizeText(n) + ")";
            break;
        case adLongVarChar:
        case adLongVarBinary:
            type = " LONGBLOB";
            break;
        case adLongVarWChar:
            type = " MEDIUMTEXT";
            break;
        case adVarBinary:
            type = " TINYBLOB";
            break;
        default:
            unknownAdoType("Specifica: PreparaCampoPerMySql",
                           "PreparaCampoPerMySql:\r\nTipo dati ADODB sconosciuto : ", column.type);
    }
    // Most type texts bring their own leading blank, so an adInteger column "qta" gives " `qta`
    // INT" with two blanks. The wide CHAR text has none and relies on the blank after the closing
    // backquote.
    return " `" + column.name + "` " + type;
}

// A Jet text column holds at most 255 characters, so longer and unlimited (0) sizes become memo. "
// null" is part of each literal, so a new case must include it too.
QString ReadTypeSizeForAcces(const AdoColumn& column) {
    const qint32 n = column.definedSize;
    const bool isLong = n >= 256 || n == 0;
    QString type;
    switch (column.type) {
        case adSmallInt:
            type = "short null";
            break;
        case adInteger:
        case adUnsignedSmallInt:
            type = "long null";
            break;
        case adSingle:
            type = "single null";
            break;
        case adDouble:
        case adCurrency:
        case adDecimal:
        // Jet's long is a signed 32-bit number, too small for the unsigned 32-bit and the 64-bit
        // types, so these go to double, which covers their range.
        case adUnsignedInt:
        case adBigInt:
        case adUnsignedBigInt:
        case adNumeric:
            type = "double null";
            break;
        case adDate:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            type = "datetime null";
            break;
        case adBSTR:
        case adChar:
            type = isLong ? QStringLiteral("memo null") : "text(" + sizeText(n) + ") null";
            break;
        case adBoolean:
            type = "bit null";
            break;
        case adTinyInt:
        case adUnsignedTinyInt:
            type = "byte null";
            break;
        case adBinary:
            type = "binary(" + sizeText(n) + ") null";
            break;
        case adWChar:
        case adVarChar:
        // The long text types follow the size test here as well: an adLongVarChar with a defined
        // size of 100 becomes varchar(100), and with size 0 it becomes memo.
        case adLongVarChar:
        case adVarWChar:
        case adLongVarWChar:
            type = isLong ? QStringLiteral("memo null") : "varchar(" + sizeText(n) + ") null";
            break;
        case adVarBinary:
            type = isLong ? QStringLiteral("memo null") : "varbinary(" + sizeText(n) + ") null";
            break;
        case adLongVarBinary:
            type = "longbinary null";
            break;
        default:
            unknownAdoType("ReadTypeSizeForAcces", "Tipo dati ADO sconosciuto : ", column.type);
    }
    return "[" + column.name + "] " + type;
}

// Both output arguments are assigned after the switch, so when an unknown type throws, the
// caller's variables still hold their old values. Unlike PreparaCampoPerMySql and
// ReadTypeSizeForAcces, this switch also knows adGUID and adVarNumeric.
QString ConvertADOFieldToAccess(const AdoColumn& field, QString& strGenericType, QString& strSize) {
    const qint32 n = field.definedSize;
    const bool isLong = n == 0 || n > 255;
    // Goes with the memo choice, where a size has no meaning. Size 300 gives "Memo" with "0", size
    // 50 gives "Text" with "50", and an unlimited column already has 0, so it needs no test of its
    // own.
    const QString sizeOrZero = n > 255 ? QStringLiteral("0") : sizeText(n);
    QString result;
    QString generic;
    // The size stays "0" for the types whose case does not set it; the sized text and binary cases
    // overwrite it.
    QString size = "0";
    switch (field.type) {
        case adSmallInt:
            result = "short null";
            generic = "Short";
            break;
        case adInteger:
        case adGUID:
            result = "Long null";
            generic = "Long";
            break;
        case adUnsignedSmallInt:
            result = "long null";
            generic = "Long";
            break;
        case adSingle:
            result = "single null";
            generic = "Single";
            break;
        case adDouble:
        case adCurrency:
        case adDecimal:
        case adUnsignedInt:
        case adBigInt:
        case adUnsignedBigInt:
        case adNumeric:
            result = "double null";
            generic = "Double";
            break;
        case adVarNumeric:
            result = "Double null";
            generic = "Double";
            break;
        case adDate:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            result = "datetime null";
            generic = "Datetime";
            break;
        case adBSTR:
        case adChar:
        case adVarChar:
            result = isLong ? QStringLiteral("memo null") : "text(" + sizeText(n) + ") null";
            generic = isLong ? "Memo" : "Text";
            size = sizeOrZero;
            break;
        case adWChar:
        case adVarWChar:
            result = isLong ? QStringLiteral("memo null") : "Text(" + sizeText(n) + ") null";
            generic = isLong ? "Memo" : "Text";
            size = sizeOrZero;
            break;
        case adBoolean:
            result = "bit null";
            generic = "Boolean";
            break;
        case adTinyInt:
        case adUnsignedTinyInt:
            result = "byte null";
            generic = "Byte";
            break;
        case adBinary:
        case adLongVarChar:
        // The long text types are memo whatever their defined size is, unlike in
        // ReadTypeSizeForAcces, and the size text stays "0".
        case adLongVarWChar:
            result = "memo null";
            generic = "Memo";
            break;
        case adVarBinary:
            result = isLong ? QStringLiteral("memo null") : "varbinary(" + sizeText(n) + ") null";
            generic = isLong ? "Memo" : "VarBinary";
            size = sizeOrZero;
            break;
        case adLongVarBinary:
            result = "longbinary null";
            generic = "Ole Object";
            break;
        default:
            unknownAdoType("Specifica: ConvertADOFieldToAccess",
                           "Tipo dati ADODB sconosciuto : ", field.type);
    }
    strGenericType = generic;
    strSize = size;
    return result;
}

// As in ConvertADOFieldToAccess, the output arguments are written only after the switch, so an
// unknown type leaves them alone. An adInteger column gives "int null", "int" and "0"; an
// adVarWChar of size 40 gives "varchar(40) null", "varchar" and "40".
QString ConvertAdoFieldToSQLOLEDB(const AdoColumn& field, QString& strTypeName, QString& strSize) {
    const qint32 n = field.definedSize;
    // varchar(0) is refused by SQL Server, so an unlimited (size 0) wide or long text
    // column becomes ntext like a long one.
    const bool isLong = n >= 256 || n == 0;
    // The type word goes into "Alter column [k] <word>(<size>) not null" on a key column,
    // so it is always the SQL Server word of the column's own type.
    QString result;
    QString name;
    QString size = "0";
    switch (field.type) {
        case adSmallInt:
            result = "smallint null";
            name = "smallint";
            break;
        case adInteger:
        case adUnsignedSmallInt:
        case adUnsignedInt:
        case adUnsignedTinyInt:
            result = "int null";
            name = "int";
            break;
        case adSingle:
        case adDouble:
            // SQL Server's real has 4 bytes; only float keeps a double's 8 bytes.
            result = "float null";
            name = "float";
            break;
        // money has the same four decimals and the same 8-byte range as ADO currency, so amounts
        // keep their exact value.
        case adCurrency:
            result = "money null";
            name = "money";
            break;
        case adDate:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            result = "datetime null";
            name = "Datetime";
            break;
        case adBSTR:
        case adVarChar:
            result = "varchar(" + sizeText(n) + ") null";
            name = "varchar";
            size = sizeText(n);
            break;
        case adChar:
            result = "char(" + sizeText(n) + ") null";
            name = "char";
            size = sizeText(n);
            break;
        case adWChar:
        case adVarWChar:
            result = isLong ? QStringLiteral("ntext null") : "varchar(" + sizeText(n) + ") null";
            name = isLong ? "ntext" : "varchar";
            size = sizeText(n);
            break;
        case adLongVarChar:
        case adLongVarWChar:
            result = isLong ? QStringLiteral("ntext null") : "varchar(" + sizeText(n) + ") null";
            name = isLong ? "ntext" : "varchar";
            break;
        case adBoolean:
            result = "bit null";
            name = "bit";
            break;
        case adDecimal:
        case adBigInt:
        case adUnsignedBigInt:
            result = "decimal null";
            name = "decimal";
            break;
        case adTinyInt:
            result = "tinyint null";
            name = "tinyint";
            break;
        case adGUID:
            result = "uniqueidentifier null";
            name = "uniqueidentifier";
            size = sizeText(n);
            break;
        case adBinary:
        case adVarBinary:
            result = "varbinary(" + sizeText(n) + ") null";
            name = "VarBinary";
            size = sizeText(n);
            break;
        case adNumeric:
            result = "numeric null";
            name = "Numeric";
            break;
        case adVarNumeric:
            result = "Numeric null";
            name = "Numeric";
            break;
        case adLongVarBinary:
            result = "image null";
            name = "varbinary";
            size = sizeText(n);
            break;
        default:
            unknownAdoType("Specifica: ConvertAdoFieldToSQLOLEDB",
                           "Tipo dati ADODB sconosciuto : ", field.type);
    }
    strTypeName = name;
    strSize = size;
    return result;
}

namespace {

// The value of a size text, when the whole text (blanks aside) is a number.
std::optional<double> numericValue(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The 'g' format drops needless decimals and zeros: 50.0 is written "50", so a whole size stays a
// whole number inside the parentheses.
QString numberText(double value) {
    return QString::number(value, 'g', 15);
}

}  // namespace

// The word is normalised first, then compared with one group of MySQL words after another. Each
// match returns at once, so reaching the end means that the word is unknown.
QString ConvertMySqlToAccesDataType(const QString& strMySqlType, const QString& strMySqlSize,
                                    bool blnGetGeneric, QString& strGenericType, QString& strSize) {
    // Only blanks are trimmed, as the site writes the words.
    QString word = strMySqlType;
    // Removes blanks only; a tab or a line break stays in the word, which then matches nothing and
    // ends in the error for unknown types.
    while (word.startsWith(' ')) {
        word.remove(0, 1);
    }
    while (word.endsWith(' ')) {
        word.chop(1);
    }
    word = word.toLower();

    // For the words whose Jet type does not depend on a size. It writes both output arguments
    // through the captured references whatever blnGetGeneric says, and the size is "0".
    auto always = [&](const char* result, const char* generic) {
        strGenericType = generic;
        strSize = "0";
        return QString::fromLatin1(result);
    };

    if (word == "varchar" || word == "char") {
        const std::optional<double> value = numericValue(strMySqlSize);
        QString result;
        QString size;
        if (value) {
            // A Jet text column ends at 255 characters, so 300 gives " VarChar(255)" with size
            // "255", while 50 gives " VarChar(50)". Below the cap the size goes back as the
            // caller's own text, not as the reformatted number.
            const bool capped = *value > 255;
            result = " VarChar(" + (capped ? QStringLiteral("255") : numberText(*value)) + ")";
            size = capped ? QStringLiteral("255") : strMySqlSize;
        } else {
            // Without a usable number the widest text size is taken. Only here do the two words
            // differ: a char with a number becomes VarChar, without one it stays Char.
            result =
                word == "varchar" ? QStringLiteral(" VarChar(255)") : QStringLiteral(" Char(255)");
            size = "255";
        }
        if (blnGetGeneric) {
            strGenericType = "Text";
            strSize = size;
        }
        return result;
    }
    if (word == "double" || word == "double precision" || word == "real") {
        return always(" Double ", "Double");
    }
    if (word == "float") {
        return always(" Single ", "Single");
    }
    if (word == "single") {
        return always(" single", "Single");
    }
    if (word == "tinyint") {
        return always(" Short", "Byte");
    }
    if (word == "smallint" || word == "year") {
        return always(" short", "Short");
    }
    if (word == "mediumint") {
        return always(" Long ", "Long");
    }
    if (word == "int" || word == "integer") {
        return always(" Long", "Long");
    }
    if (word == "bigint" || word == "decimal" || word == "numeric") {
        return always(" double", "Double");
    }
    if (word == "date" || word == "datetime" || word == "time" || word == "timestamp") {
        return always(" datetime", "DateTime");
    }
    if (word == "tinytext" || word == "text" || word == "mediumtext" || word == "longtext" ||
        word == "tinyblob" || word == "blob" || word == "mediumblob" || word == "longblob") {
        return always(" memo", "Memo");
    }
    // A word of blanks only is empty by now and lands here too. This message is translated;
    // TranslateString falls back to the given default, so the CorvaneError is raised even when the
    // look-up fails.
    if (word.isEmpty()) {
        throw CorvaneError(1, "ConvertMySqlToAccesDataType()",
                           TranslateString("frmZKTxt", "vars", "strmsg10",
                                           "Invalid data type in file EbusinessTxt.xml!"));
    }
    // The message quotes the type as the caller passed it, before trimming and lowering, so that
    // it can be found again in the source data.
    throw CorvaneError(1, "ConvertMySqlToAccesDataType",
                       "Unknown datat type for type:" + strMySqlType);
}

// Works on plain text, without parsing. "[a] long null, [b] text(20) null" becomes "[a] decimal
// null ,  [b] varchar(20) null": the comma gets its blanks first, then the words are replaced.
QString ConvertAccessDDLToSQL(const QString& text) {
    // The order matters: the comma step puts the blank after a type word that the word
    // steps look for. float keeps a double's precision on SQL Server (real would not).
    static const std::pair<const char*, const char*> kSteps[] = {
        {",", " , "},
        {" long ", " decimal "},
        {" short ", " integer "},
        {" boolean ", " bit "},
        {" memo ", " ntext "},
        {" byte ", " tinyint "},
        {" single ", " float "},
        {" double ", " float "},
        {" LongBinary ", " varbinary "},
        {" text(", " varchar("},
    };
    QString result = text;
    // Each step works on the output of the one before. No replacement contains a text that a later
    // step looks for, so a word is rewritten at most once; a new pair must keep this true. Letter
    // case is ignored, so "LONG" and "Long" match as well.
    for (const auto& [find, replace] : kSteps) {
        result.replace(QLatin1String(find), QLatin1String(replace), Qt::CaseInsensitive);
    }
    return result;
}
