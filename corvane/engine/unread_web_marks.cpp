/*
 * Separates the web's changes from lines whose mark is not read, and remembers the latter. The
 * constructor works out where the key fields stand; isChange() uses this to add one entry to each
 * of two parallel lists, a text for the log and a reduced line for matching keys. Entry n of both
 * is the same row, and the flags given to writeLog() must follow that order too.
 */
#include "corvane/engine/unread_web_marks.h"

#include "corvane/engine/key_cleanup.h"
#include "corvane/shared/translation.h"

namespace {

QString markText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

}  // namespace

// A line starts with the status, so column i of the list is field i + 1 of the line. Columns
// beyond the end of isKey count as no key.
UnreadWebMarks::UnreadWebMarks(const QList<SyncColumn>& columns, const QList<bool>& isKey) {
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (isKey.value(i)) {
            keyFields_.append(i + 1);
            keyNames_.append(columns[i].name);
        }
    }
}

// Only a single capital letter counts: Null, "", "a", "AU" and also "S" are noted as unread. Each
// call with such a line adds an entry, so a line should be passed once.
bool UnreadWebMarks::isChange(const QList<std::optional<QString>>& fields) {
    const std::optional<QString> mark = fields.isEmpty() ? std::nullopt : fields.first();
    if (mark && mark->size() == 1) {
        const QChar letter = mark->at(0);
        if (letter == u'A' || letter == u'U' || letter == u'D') {
            return true;
        }
    }
    QString row;
    // The reduced line is as wide as the original, so a reader that goes by position finds each
    // key field in its usual place.
    QList<std::optional<QString>> keyLine(fields.size());
    keyLine[0] = mark;
    for (qsizetype k = 0; k < keyFields_.size(); ++k) {
        const std::optional<QString>& value = fields.value(keyFields_[k]);
        row += keyNames_[k] + QStringLiteral(" = ") + value.value_or(QStringLiteral("Null")) +
               QLatin1Char(';');
        keyLine[keyFields_[k]] = value;
    }
    // The quotes tell an empty mark from a Null one. A row with key 7 and mark X reads "Id = 7;
    // SyncStatus = 'X'".
    rows_.append(row + QStringLiteral(" SyncStatus = ") +
                 (mark ? QLatin1Char('\'') + *mark + QLatin1Char('\'') : QStringLiteral("Null")));
    keyLines_.append(keyLine);
    return false;
}

void UnreadWebMarks::writeLog(const QList<bool>& waits) const {
    QStringList staying;
    QStringList waited;
    // Flags missing from the list count as false, so with the default empty list all noted rows
    // are named as staying.
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        (waits.value(i) ? waited : staying).append(rows_[i]);
    }
    if (!staying.isEmpty()) {
        WriteLeftOutRows(markText("strsegnoignoto",
                                  "Record del WEB segnati con una lettera di stato che la "
                                  "sincronizzazione non legge: restano sul WEB come sono e non "
                                  "vengono sincronizzati:"),
                         staying);
    }
    if (!waited.isEmpty()) {
        WriteLeftOutRows(
            markText("strsegnoignotoattesa",
                     "Record del WEB segnati con una lettera di stato che la "
                     "sincronizzazione non legge, di chiavi che la fonte ha cambiato: "
                     "restano sul WEB come sono, e la modifica o cancellazione della "
                     "fonte della stessa chiave aspetta, non pubblicata, finché il WEB "
                     "non segna il record con una lettera che la sincronizzazione legge "
                     "(con S la fonte lo sostituisce):"),
            waited);
    }
}
