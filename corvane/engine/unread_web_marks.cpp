#include "corvane/engine/unread_web_marks.h"

#include "corvane/engine/key_cleanup.h"
#include "corvane/shared/translation.h"

UnreadWebMarks::UnreadWebMarks(const QList<SyncColumn>& columns, const QList<bool>& isKey) {
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (isKey.value(i)) {
            keyFields_.append(i + 1);
            keyNames_.append(columns[i].name);
        }
    }
}

bool UnreadWebMarks::isChange(const QList<std::optional<QString>>& fields) {
    const std::optional<QString> mark = fields.isEmpty() ? std::nullopt : fields.first();
    if (mark && mark->size() == 1) {
        const QChar letter = mark->at(0);
        if (letter == u'A' || letter == u'U' || letter == u'D') {
            return true;
        }
    }
    QString row;
    for (qsizetype k = 0; k < keyFields_.size(); ++k) {
        const std::optional<QString>& value = fields.value(keyFields_[k]);
        row += keyNames_[k] + QStringLiteral(" = ") + value.value_or(QStringLiteral("Null")) +
               QLatin1Char(';');
    }
    rows_.append(row + QStringLiteral(" SyncStatus = ") +
                 (mark ? QLatin1Char('\'') + *mark + QLatin1Char('\'') : QStringLiteral("Null")));
    return false;
}

void UnreadWebMarks::writeLog() const {
    if (rows_.isEmpty()) {
        return;
    }
    WriteLeftOutRows(TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                                     QStringLiteral("strsegnoignoto"),
                                     QStringLiteral("Record del WEB segnati con una lettera di "
                                                    "stato che la sincronizzazione non legge: "
                                                    "restano sul WEB come sono e non vengono "
                                                    "sincronizzati:")),
                     rows_);
}
