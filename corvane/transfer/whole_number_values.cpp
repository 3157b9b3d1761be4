/*
 * Tells which column types hold whole numbers only and which values such a column would round, and
 * words the reason for refusing a row.
 */
#include "corvane/transfer/whole_number_values.h"

#include <QLocale>
#include <cmath>

#include "corvane/shared/translation.h"
#include "platform/ado/ado_types.h"

bool IsWholeNumberColumn(int adoType) {
    using namespace platform::ado;
    switch (adoType) {
        case adTinyInt:
        case adUnsignedTinyInt:
        case adSmallInt:
        case adUnsignedSmallInt:
        case adInteger:
        case adUnsignedInt:
        case adBigInt:
        case adUnsignedBigInt:
            return true;
        default:
            return false;
    }
}

bool RoundedIntoWholeNumbers(const QVariant& value) {
    const int type = value.typeId();
    // Only reals are judged: the text "1.5" gives false here.
    if (type != QMetaType::Double && type != QMetaType::Float) {
        return false;
    }
    const double number = value.toDouble();
    // 2.0 equals its truncation and passes; 2.75 truncates to 2 and is reported. Infinity equals
    // its own truncation, so it needs the finite test.
    return !std::isfinite(number) || std::trunc(number) != number;
}

QString RoundedIntoWholeNumbersReason(const QString& column, const QVariant& value) {
    // The shortest digits that read back as the same double: 2.75 shows as 2.75, without a tail of
    // rounding digits.
    return RoundedIntoWholeNumbersReason(
        column, QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
}

QString RoundedIntoWholeNumbersReason(const QString& column, const QString& value) {
    return TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                           QStringLiteral("strinterosoltanto"),
                           QStringLiteral("La colonna %1 tiene solo numeri interi: il valore %2 vi "
                                          "sarebbe arrotondato. Il record non è stato scritto."))
        .arg(column, value);
}
