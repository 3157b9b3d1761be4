#include "corvane/writeback/web_form.h"

#include "corvane/engine/source_export.h"
#include "corvane/writeback/value_literals.h"
#include "platform/codec/cp1252.h"

#include <optional>

namespace {

// The web keeps whole seconds: the exchange writes no fraction.
QDateTime toTheSecond(const QDateTime& when) {
    return when.addMSecs(-when.time().msec());
}

// A source's date or time as a date-time: a time of day that the source's driver gives as
// text with a fraction of a second ("12:34:56.789") lies on the day the web gives times,
// as the exploration sends it.
QDateTime sourceDateTimeOf(const QVariant& value) {
    const QDateTime when = dateTimeOf(value);
    if (when.isValid() || value.typeId() != QMetaType::QString) {
        return when;
    }
    const QTime ofDay = timeOfDayToTheSecond(value.toString().trimmed());
    return ofDay.isValid() ? dateTimeOf(QStringLiteral("1899-12-30 ") +
                                        ofDay.toString(QStringLiteral("HH:mm:ss")))
                           : when;
}

// Whether a Boolean value is true, in any of the forms it reaches the write-back: a bool, a
// number (any non-zero), text ("True", "-1"), or the byte of a bit read as text.
bool truthOf(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    const QString text = value.toString().trimmed();
    if (text.size() == 1 && text[0].unicode() <= 1) {
        return text[0].unicode() == 1;  // a bit column read as text gives its bit as a byte
    }
    bool numeric = false;
    const double number = text.toDouble(&numeric);
    if (numeric) {
        return number != 0.0;
    }
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

// A number as the web holds it: a double, whatever the source's type (a whole number, a
// decimal kept as text).
std::optional<double> numberOf(const QVariant& value) {
    bool ok = false;
    const double number =
        value.typeId() == QMetaType::QString
            ? value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok)
            : value.toDouble(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// Whether the web's number is the source's number as the web's column holds it: the same
// double; in a single-precision column the same single, or that single as it is printed
// with six digits.
bool sameNumberOnTheWeb(const QVariant& web, const QVariant& source, platform::ado::DataType type) {
    const std::optional<double> w = numberOf(web);
    const std::optional<double> s = numberOf(source);
    if (!w || !s) {
        return false;
    }
    if (*w == *s) {
        return true;
    }
    if (type != platform::ado::adSingle) {
        return false;
    }
    const float single = static_cast<float>(*s);
    return static_cast<float>(*w) == single || QString::number(single, 'g', 6).toDouble() == *w;
}

// Whether `web` is only what the source's value `source` became on the web, so that writing
// it back could only change the source (into the web's lossy form, or a driver's spelling of
// it) where the web application changed nothing.
bool isWebFormOf(const QVariant& web, const QVariant& source, const WriteBackColumn& column) {
    if (web.isNull() || source.isNull()) {
        // A date the web cannot hold (an invalid time of the source) arrives there as Null.
        return web.isNull() && !source.isNull() && typeGroup(column.type) == TypeGroup::Date &&
               !dateTimeOf(source).isValid();
    }
    if (column.type == platform::ado::adBoolean) {
        // The web keeps a Boolean as -1 or 0 whatever the source's own form: one of the
        // same truth is the source's value, which stays as the source has it.
        return truthOf(web) == truthOf(source);
    }
    switch (typeGroup(column.type)) {
        case TypeGroup::Text:
            return web.toString() == webFormOf(source, column).toString();
        case TypeGroup::Date: {
            const QDateTime when = dateTimeOf(web);
            return when.isValid() && when == webFormOf(source, column).toDateTime();
        }
        case TypeGroup::Number:
            return sameNumberOnTheWeb(web, source, column.type);
        default:
            return false;
    }
}

// Whether the web's value is a value of the local copy (the source's as the exploration
// read it) in one of the web's forms of it: Null for Null too.
bool isWebFormOfStored(const QVariant& web, const QVariant& stored, const WriteBackColumn& column) {
    return (web.isNull() && stored.isNull()) || isWebFormOf(web, stored, column);
}

}  // namespace

QVariant sourceFormOf(const QVariant& webValue, const WriteBackColumn& column) {
    if (webValue.isNull() || column.type != platform::ado::adBoolean) {
        return webValue;
    }
    return QVariant(truthOf(webValue));
}

QVariant webFormOf(const QVariant& sourceValue, const WriteBackColumn& column) {
    if (sourceValue.isNull()) {
        return sourceValue;
    }
    switch (typeGroup(column.type)) {
        case TypeGroup::Text: {
            QString text = platform::fromAnsi(platform::toAnsi(sourceValue.toString()));
            if (column.webTrimsTrailingBlanks) {
                qsizetype end = text.size();
                while (end > 0 && text[end - 1] == u' ') {
                    --end;
                }
                text.truncate(end);
            }
            return text;
        }
        case TypeGroup::Date: {
            const QDateTime when = sourceDateTimeOf(sourceValue);
            return when.isValid() ? QVariant(toTheSecond(when)) : sourceValue;
        }
        default:
            return sourceValue;
    }
}

QList<bool> columnsTheWebLeftAlone(const QList<WriteBackColumn>& columns,
                                   const QVariantList& webValues,
                                   const QVariantList& sourceValues) {
    QList<bool> leftAlone;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const WriteBackColumn& column = columns[i];
        leftAlone.append(!column.isKey &&
                         isWebFormOf(webValues.value(i), sourceValues.value(i), column));
    }
    return leftAlone;
}

QList<bool> columnsTheWebHoldsAsStored(const QList<WriteBackColumn>& columns,
                                       const QVariantList& webValues, const QVariantList& stored) {
    QList<bool> held;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        held.append(!columns[i].isKey &&
                    isWebFormOfStored(webValues.value(i), stored.value(i), columns[i]));
    }
    return held;
}

QList<bool> columnsTheSourceChanged(const QList<WriteBackColumn>& columns,
                                    const QVariantList& webValues, const QVariantList& stored,
                                    const std::optional<QVariantList>& before,
                                    const QList<bool>& leftAlone) {
    QList<bool> changed;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const bool kept = leftAlone.value(i) && before && before->value(i) == stored.value(i);
        changed.append(!columns[i].isKey && !kept &&
                       !isWebFormOfStored(webValues.value(i), stored.value(i), columns[i]));
    }
    return changed;
}

SourceDateForm sourceDateFormOf(const QString& declaredWord) {
    if (declaredWord.compare(QLatin1String("date"), Qt::CaseInsensitive) == 0) {
        return SourceDateForm::DateOnly;
    }
    if (declaredWord.compare(QLatin1String("time"), Qt::CaseInsensitive) == 0) {
        return SourceDateForm::TimeOnly;
    }
    return SourceDateForm::DateTime;
}

QVariant inSourceDateForm(const QVariant& webValue, SourceDateForm form) {
    if (webValue.isNull() || form == SourceDateForm::DateTime) {
        return webValue;
    }
    const QDateTime when = dateTimeOf(webValue);
    if (!when.isValid()) {
        return webValue;
    }
    if (form == SourceDateForm::DateOnly && when.time() == QTime(0, 0)) {
        return when.date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (form == SourceDateForm::TimeOnly && when.date() == QDate(1899, 12, 30)) {
        return when.time().toString(QStringLiteral("HH:mm:ss"));
    }
    return webValue;
}
