#include "corvane/writeback/web_form.h"

#include "corvane/writeback/value_literals.h"
#include "platform/codec/cp1252.h"

QVariant webFormOf(const QVariant& sourceValue, const WriteBackColumn& column) {
    if (sourceValue.isNull() || typeGroup(column.type) != TypeGroup::Text) {
        return sourceValue;
    }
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

QList<bool> columnsTheWebLeftAlone(const QList<WriteBackColumn>& columns,
                                   const QVariantList& webValues,
                                   const QVariantList& sourceValues) {
    QList<bool> leftAlone;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const WriteBackColumn& column = columns[i];
        const QVariant web = webValues.value(i);
        const QVariant source = sourceValues.value(i);
        bool same = false;
        if (!column.isKey && typeGroup(column.type) == TypeGroup::Text && !web.isNull() &&
            !source.isNull()) {
            // Only where the source's value cannot travel intact: elsewhere the web's value
            // is written as ever.
            const QString lossy = webFormOf(source, column).toString();
            same = lossy != source.toString() && web.toString() == lossy;
        }
        leftAlone.append(same);
    }
    return leftAlone;
}
