/*
 * Applies a run's web rows to an SQL Server source and works out which of them arrived. applyRows
 * reads the sync into a state, has the set-based apply run on it, and takes the outcome back from
 * that same state. The server rows it lists as reached are matched to the web rows by a normalised
 * key text, and the matches become applied_.
 */
#include "corvane/writeback/server_writeback.h"

#include <QSet>
#include <algorithm>

#include "corvane/model/specifica.h"
#include "corvane/shared/log.h"
#include "corvane/writeback/value_literals.h"

namespace {

// A key value in one form whatever side read it: the server's padded text, its numbers and
// date-times, the local copy's stored text.
QString comparableKey(const QVariant& value, platform::ado::DataType type) {
    if (value.isNull()) {
        // A marker of its own keeps a Null key part distinct from empty text.
        return QStringLiteral("\x01");
    }
    switch (typeGroup(type)) {
        case TypeGroup::Number:
            // Seventeen significant digits keep different doubles apart, while 5 and the text
            // "5.0" both give "5".
            return QString::number(value.toDouble(), 'g', 17);
        case TypeGroup::Date:
            return dateTimeOf(value).toString(Qt::ISODate);
        default: {
            QString text = value.toString();
            // Only trailing spaces go, so "AB  " equals "AB"; leading spaces and letter case still
            // count.
            while (text.endsWith(QLatin1Char(' '))) {
                text.chop(1);
            }
            return text;
        }
    }
}

}  // namespace

SqlServerWriteBack::SqlServerWriteBack(Specifica& sync, Services services)
    : RowWriteBack(sync, QStringLiteral("SQL SERVER")), services_(std::move(services)) {}

void SqlServerWriteBack::applyRows(const QList<WebRow>& rows) {
    if (std::none_of(rows.begin(), rows.end(), AsksTheSource)) {
        return;
    }
    const int mode = sync_.WriteBack();
    ServerWriteBackState state;
    ServerSync described;
    QString error;
    if (!ReadServerWriteBack(sync_, mode == 1 || mode == 3, &state, &described, &error)) {
        fail(QStringLiteral("clsBack - StartSyncBackToServer:") + error);
        return;
    }
    ServerApplyServices services = services_(sync_);
    // The run settles the local copy and the web itself, row by row, for the rows that
    // reached the source, and mails the log once when something went wrong.
    services.settleLocalCopy = [](bool, bool, bool) {};
    services.settleWeb = [](bool, bool, bool) { return QString(); };
    services.copy.mail = nullptr;
    ApplyWebRowsOnSqlServer(described, state, WorkTableName(), services);
    // Or-ed, so that a flag raised before this call is not cleared by a clean apply.
    outcome_.wasAnError = outcome_.wasAnError || state.mblnWasAnError;
    outcome_.someRowsNotWritten = outcome_.someRowsNotWritten || state.mblnRowsNotSynchronized;
    applied_ = rowsReached(rows, state.reachedRows);
}

QList<WebRow> SqlServerWriteBack::rowsReached(const QList<WebRow>& rows,
                                              const QList<ServerRow>& reached) const {
    auto keyOf = [this](const std::function<QVariant(int)>& valueAt) {
        QString key;
        for (int i = 0; i < context_.columns.size(); ++i) {
            if (context_.columns[i].isKey) {
                // The closing mark keeps part boundaries: without it the keys ("a", "bc") and
                // ("ab", "c") would both read "abc".
                key += comparableKey(valueAt(i), context_.columns[i].type) + QLatin1Char('\x02');
            }
        }
        return key;
    };
    QSet<QString> keys;
    for (const ServerRow& row : reached) {
        // Server rows are read by web name, web rows below by position; both follow
        // context_.columns, so the key parts line up.
        keys.insert(keyOf([&](int i) { return row.value(context_.columns[i].webName); }));
    }
    QList<WebRow> out;
    for (const WebRow& row : rows) {
        // Web rows sharing a reached key are all returned, in their original order.
        if (keys.contains(keyOf([&](int i) { return row.values.value(i); }))) {
            out.append(row);
        }
    }
    return out;
}
