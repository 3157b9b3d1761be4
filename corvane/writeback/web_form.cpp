#include "corvane/writeback/web_form.h"

#include "corvane/writeback/value_literals.h"
#include "platform/codec/cp1252.h"

namespace {

// The web keeps whole seconds: the exchange writes no fraction.
QDateTime toTheSecond(const QDateTime& when) {
    return when.addMSecs(-when.time().msec());
}

// Whether a Boolean value is true, in any of the forms it reaches the write-back: a bool, a
// number (any non-zero), or text ("True", "-1").
bool truthOf(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    const QString text = value.toString().trimmed();
    bool numeric = false;
    const double number = text.toDouble(&numeric);
    if (numeric) {
        return number != 0.0;
    }
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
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
            const QDateTime when = dateTimeOf(sourceValue);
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
        const QVariant web = webValues.value(i);
        const QVariant source = sourceValues.value(i);
        bool same = false;
        // Only where the source's value cannot travel intact: elsewhere the web's value is
        // written as ever.
        if (!column.isKey && !web.isNull() && !source.isNull() &&
            column.type == platform::ado::adBoolean) {
            // The web keeps a Boolean as -1 or 0 whatever the source's own form: one of the
            // same truth is the source's value, which stays as the source has it.
            same = truthOf(web) == truthOf(source);
        } else if (!column.isKey && !web.isNull() && !source.isNull()) {
            const QVariant form = webFormOf(source, column);
            switch (typeGroup(column.type)) {
                case TypeGroup::Text:
                    same =
                        form.toString() != source.toString() && web.toString() == form.toString();
                    break;
                case TypeGroup::Date:
                    same = form.toDateTime() != dateTimeOf(source) &&
                           dateTimeOf(web) == form.toDateTime();
                    break;
                default:
                    break;
            }
        }
        leftAlone.append(same);
    }
    return leftAlone;
}
