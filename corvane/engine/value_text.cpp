/*
 * Turns variants into number text and truth values by the type each one actually holds, with text
 * as the fallback for numbers and an integer conversion as the fallback for Booleans.
 */
#include "corvane/engine/value_text.h"

#include <QLocale>

QString numberText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            // Gives the fewest digits that read back as the same double, so 0.1 is "0.1"; very
            // large or small numbers come out with an exponent.
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
            return QString::number(value.toLongLong());
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::UChar:
            return QString::number(value.toULongLong());
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
        default:
            break;
    }
    // Text such as " 1,5 " becomes "1.5"; an invalid variant gives an empty text.
    QString text = value.toString().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

bool booleanValue(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Double:
            return value.toDouble() != 0.0;
        case QMetaType::QString: {
            const QString t = value.toString().trimmed().toLower();
            if (t == QLatin1String("true") || t == QLatin1String("yes"))
                return true;
            bool ok = false;
            const double d = t.toDouble(&ok);
            return ok && d != 0.0;
        }
        default:
            // An invalid variant converts to 0 and so counts as false.
            return value.toLongLong() != 0;
    }
}
