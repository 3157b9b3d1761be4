#include "corvane/writeback/web_form.h"

#include "corvane/writeback/value_literals.h"
#include "platform/codec/cp1252.h"

namespace {

// The web keeps whole seconds: the exchange writes no fraction.
QDateTime toTheSecond(const QDateTime& when) {
    return when.addMSecs(-when.time().msec());
}

}  // namespace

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
        if (!column.isKey && !web.isNull() && !source.isNull()) {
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
