/*
 * Gives the parts from which a schema.ini section is put together: the columns to describe, the
 * type word of each and the opening lines. The functions share no state and write nothing, so the
 * caller joins the results, with the head first because its bracketed file name opens the section.
 */
#include "corvane/engine/text_layout.h"

#include "platform/ado/ado_types.h"

QList<SyncColumn> columnsWithoutStatus(const SyncTableDefinition& table) {
    QList<SyncColumn> columns;
    for (const SyncColumn& c : table.columns) {
        if (c.name != QLatin1String("SyncStatus")) {
            columns.append(c);
        }
    }
    return columns;
}

QString schemaType(const SyncColumn& column) {
    using namespace platform::ado;
    switch (column.type) {
        case adSmallInt:
            return QStringLiteral(" Short");
        case adInteger:
        // An unsigned 16-bit number can reach 65535, past the 32767 of a Short, so it goes out as
        // a Long.
        case adUnsignedSmallInt:
        case adBigInt:  // read as any 64-bit whole number, which a double would round
            return QStringLiteral(" Long");
        case adSingle:
            return QStringLiteral(" Single");
        case adDouble:
        case adCurrency:
        case adDecimal:
        case adUnsignedInt:
        case adUnsignedBigInt:
        case adNumeric:
            return QStringLiteral(" Double");
        case adDate:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            return QStringLiteral(" DateTime");
        case adBSTR:
        case adChar:
        case adVarChar:
            // The width is written as defined, with no upper limit: 300 gives " Text Width 300".
            return QStringLiteral(" Text Width ") + QString::number(column.definedSize);
        case adWChar:
        case adLongVarChar:
        case adVarWChar:
        case adLongVarWChar:
            // A size of 50 gives " Text Width 50"; 0, a negative size or 256 gives " Memo".
            return column.definedSize >= 1 && column.definedSize <= 255
                       ? QStringLiteral(" Text Width ") + QString::number(column.definedSize)
                       : QStringLiteral(" Memo");
        case adBoolean:
            return QStringLiteral(" Bit");
        case adTinyInt:
        case adUnsignedTinyInt:
            return QStringLiteral(" Byte");
        default:
            // Callers have to test for this empty result before they write a column line.
            return {};
    }
}

QStringList tabDelimitedSchemaHead(const QString& fileName, const QString& datePattern) {
    return {QLatin1Char('[') + fileName + QLatin1Char(']'),
            QStringLiteral("ColNameHeader=False"),
            QStringLiteral("Format=TabDelimited"),
            QStringLiteral("CharacterSet=ANSI"),
            QStringLiteral("DecimalSymbol=."),
            QStringLiteral("DateTimeFormat=") + datePattern};
}
