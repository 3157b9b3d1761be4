/*
 * Reads the columns of an e-commerce table from the text model and translates their types in two
 * steps. ConvertMySqlToAccesDataType turns the model's type and size into an Access type text, and
 * GetTxtColumnType turns that text into the type name and width stored with a text layout. The
 * first step throws on a type it does not know, while the second falls back to Memo.
 */
#include "corvane/ecommerce/text_model_tables.h"

#include <QRegularExpression>

#include "corvane/ecommerce/model_entries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/translation.h"
#include "corvane/web/web_globals.h"
#include "platform/ado/ado_types.h"
#include "platform/jet/jet_types.h"

// The first entry whose name matches wins. Nullopt means that the model or the entry is missing;
// an entry without children gives an empty list instead.
std::optional<QList<TextModelColumn>> TextModelColumns(const QString& table) {
    const auto entries = ModelEntries(gxmlEBusiness, QStringLiteral("ebusstable"));
    if (!entries) {
        return std::nullopt;
    }
    const QString wanted = table.trimmed().toLower();
    for (const ModelElement& entry : *entries) {
        // The table is recognised by the entry's first attribute, whatever that is called, so the
        // order of attributes in the model matters.
        if (entry.firstAttribute().value_or(QString()).trimmed().toLower() != wanted) {
            continue;
        }
        QList<TextModelColumn> columns;
        for (const ModelElement& child : entry.children) {
            const auto name = child.attribute(QStringLiteral("name"));
            const auto type = child.attribute(QStringLiteral("type"));
            // A column without a name or type ends the whole read with an error, so no partial
            // column list is returned. A missing size is accepted as empty text.
            if (!name || !type) {
                throw CorvaneError(
                    QStringLiteral("ReadXMLtxtTablesForCreateHim"),
                    QStringLiteral("Column of ") + table + QStringLiteral(" without name or type"));
            }
            columns.append(TextModelColumn{
                *name, *type, child.attribute(QStringLiteral("size")).value_or(QString()),
                !child.attribute(QStringLiteral("key")).value_or(QString()).isEmpty()});
        }
        return columns;
    }
    return std::nullopt;
}

namespace {

// The number at the start of a size text; nullopt when it does not start with one.
std::optional<int> leadingNumber(const QString& size) {
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)"));
    const auto match = number.match(size);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    // Cutting to nine digits keeps the value within an int before it is capped at 1000000:
    // "12345678901" is read as 123456789 and returned as 1000000.
    const qlonglong value = match.captured(1).left(9).toLongLong(&ok);
    return ok ? static_cast<int>(std::min<qlonglong>(value, 1000000)) : 0;
}

}  // namespace

// The results carry leading and sometimes trailing blanks, which GetTxtColumnType allows for. The
// size matters only for varchar and char; other types ignore it.
QString ConvertMySqlToAccesDataType(const QString& strType, const QString& strSize) {
    const QString word = strType.trimmed().toLower();
    const auto size = leadingNumber(strSize);
    // Widths stop at 255, so varchar with size 300 becomes VarChar(255), the same width as without
    // a size.
    const QString sized = size ? QString::number(std::min(*size, 255)) : QString();
    if (word == QStringLiteral("varchar")) {
        return size ? QStringLiteral(" VarChar(") + sized + u')' : QStringLiteral(" VarChar(255)");
    }
    if (word == QStringLiteral("char")) {
        // A char with a size becomes VarChar, and only one without a size stays Char.
        return size ? QStringLiteral(" VarChar(") + sized + u')' : QStringLiteral(" Char(255)");
    }
    if (word == QStringLiteral("double") || word == QStringLiteral("float")) {
        return QStringLiteral(" Double ");
    }
    if (word == QStringLiteral("single")) {
        return QStringLiteral(" float");
    }
    if (word == QStringLiteral("tinyint") || word == QStringLiteral("smallint")) {
        return QStringLiteral(" short");
    }
    if (word == QStringLiteral("mediumint") || word == QStringLiteral("int")) {
        return QStringLiteral(" long ");
    }
    if (word == QStringLiteral("bigint") || word == QStringLiteral("decimal")) {
        return QStringLiteral(" double");
    }
    if (word == QStringLiteral("date") || word == QStringLiteral("datetime") ||
        word == QStringLiteral("timestamp")) {
        return QStringLiteral(" datetime");
    }
    static const QStringList longText{"tinytext", "text", "mediumtext", "longtext",
                                      "tinyblob", "blob", "mediumblob", "longblob"};
    if (longText.contains(word)) {
        return QStringLiteral(" memo");
    }
    // Reached by any other word, such as enum, and by an empty type. StoreTextLayout catches the
    // error and returns its description to its caller.
    throw CorvaneError(
        1,
        word.isEmpty() ? QStringLiteral("ConvertMySqlToAccesDataType()")
                       : QStringLiteral("ConvertMySqlToAccesDataType"),
        TranslateString(QStringLiteral("frmtxtsync"), QStringLiteral("vars"),
                        QStringLiteral("strmsg10"),
                        QStringLiteral("Invalid data type in file EbusinessTxt.xml!")));
}

// The second value is a width for text types and 0 for the others. StoreTextLayout reads a
// negative width as a column that does not exist, so new cases must not return one.
std::pair<QString, int> GetTxtColumnType(const QString& columnType) {
    using namespace platform::ado;
    // Accepts one word with an optional whole number in parentheses: " VarChar(40)" yields VarChar
    // and 40, " Double " yields Double alone. Two numbers, as in decimal(10,2), do not match and
    // end as Memo.
    static const QRegularExpression shape(
        QStringLiteral("^\\s*([A-Za-z]+)\\s*(?:\\((\\d+)\\))?\\s*$"));
    const auto match = shape.match(columnType);
    QList<int> arguments;
    // Without parentheses the argument list stays empty, so jetType can tell a missing size from a
    // given one.
    if (match.hasMatch() && !match.captured(2).isEmpty()) {
        arguments.append(match.captured(2).toInt());
    }
    const auto type =
        match.hasMatch() ? platform::jet::jetType(match.captured(1), arguments) : std::nullopt;
    if (!type) {
        return {QStringLiteral(" Memo"), 0};
    }
    const int size = type->definedSize;
    switch (type->adoType) {
        case adSmallInt:
            return {QStringLiteral(" Short"), 0};
        case adInteger:
        case adUnsignedSmallInt:
            return {QStringLiteral(" Long"), 0};
        case adSingle:
            return {QStringLiteral(" Single"), 0};
        // Currency, decimals and integers wider than a Long share Double.
        case adDouble:
        case adCurrency:
        case adDecimal:
        case adUnsignedInt:
        case adBigInt:
        case adUnsignedBigInt:
        case adNumeric:
            return {QStringLiteral(" Double"), 0};
        case adDate:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            return {QStringLiteral(" DateTime"), 0};
        case adBSTR:
        case adChar:
        case adWChar:
        case adVarChar:
        case adVarWChar:
            return {QStringLiteral(" Text Width "), size};
        case adBoolean:
            return {QStringLiteral(" Bit"), 0};
        case adTinyInt:
        case adUnsignedTinyInt:
            return {QStringLiteral(" Byte"), 0};
        case adLongVarChar:
        case adLongVarWChar:
        case adVarBinary:
        case adLongVarBinary:
            // Long and binary types become text only with a known width from 1 to 255; a width of
            // 0 or above 255 gives Memo.
            if (size >= 1 && size <= 255) {
                return {QStringLiteral(" Text Width "), size};
            }
            return {QStringLiteral(" Memo"), 0};
        default:
            return {QStringLiteral(" Memo"), 0};
    }
}
