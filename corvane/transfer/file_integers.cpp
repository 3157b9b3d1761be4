/*
 * Detects numbers that an integer column of SQLite would keep as a real, both in a value about to
 * be written and, through an SQL condition, in rows already stored. The two tests use the same
 * bounds and must change together. A refused value is then worded for the operator.
 */
#include "corvane/transfer/file_integers.h"

#include <QLocale>
#include <limits>

#include "corvane/engine/sqlite_rows.h"
#include "corvane/shared/translation.h"

bool HasIntegerAffinity(const QString& declaredType) {
    return sqliteAffinity(declaredType) == SqliteAffinity::Integer;
}

bool BeyondFileIntegers(const QVariant& value) {
    if (value.isNull()) {
        return false;
    }
    switch (value.typeId()) {
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            // Compared unsigned: 9223372036854775807 still fits, 9223372036854775808 does not.
            return value.toULongLong() >
                   static_cast<qulonglong>(std::numeric_limits<qint64>::max());
        case QMetaType::Double:
        case QMetaType::Float: {
            // 2^63 is the first double past the integers.
            constexpr double kTwoToThe63 = 9223372036854775808.0;
            const double number = value.toDouble();
            // NaN fails both comparisons, so it is not reported; the infinities are.
            return number >= kTwoToThe63 || number <= -kTwoToThe63;
        }
        default:
            // Signed integers always fit; text is not parsed, so digits in a string give false.
            return false;
    }
}

QString BeyondFileIntegersCondition(const QString& quotedColumn) {
    // Without the typeof test, a stored integer -9223372036854775808 would satisfy the lower
    // bound.
    return QStringLiteral(
               "(typeof(%1) = 'real' AND (%1 >= 9223372036854775808.0 OR %1 <= "
               "-9223372036854775808.0))")
        .arg(quotedColumn);
}

QString BeyondFileIntegersReason(const QString& column, const QVariant& value) {
    // Both arguments are filled in one pass, so a %2 within a column's name stays as it is.
    return TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                           QStringLiteral("strinterooltre"),
                           QStringLiteral("La colonna %1 del file di database non può tenere il "
                                          "valore %2: i suoi numeri interi vanno da "
                                          "-9223372036854775808 a 9223372036854775807. Il record "
                                          "non è stato scritto."))
        .arg(column, value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float
                         // the real it stands for, which no one takes for a whole number
                         ? QString::number(value.toDouble(), 'e', QLocale::FloatingPointShortest)
                         : value.toString());
}
