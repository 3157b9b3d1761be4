#include "corvane/engine/counted_web_changes.h"

#include <QStringList>

#include "corvane/engine/final_states.h"
#include "corvane/engine/sync_table.h"
#include "corvane/model/config_sql.h"
#include "corvane/model/pending_reset.h"
#include "corvane/model/reset_copy_note.h"
#include "corvane/model/sync_cascade.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/web/remote_login.h"
#include "corvane/web/remote_sql.h"
#include "corvane/web/reset_copy.h"
#include "corvane/web/web_marks.h"
#include "platform/ado/connection.h"

namespace {

using corvane::web::RemoteSqlEnd;

// The letters a web application marks its changes with, as a list for IN (...).
QString changeMarks() {
    return SqlMarks(SiteWebMarks().all());
}

RemoteSqlEnd runCountedStep(const QString& statement, QString* error,
                            std::optional<qint64>* rows = nullptr) {
    return corvane::web::RunRemoteSql(statement, *error, -1, rows);
}

// The web's row and the kept one are the same row: every column of the local copy equal,
// Nulls alike, and a text in its own bytes, since the web compares text without letter case.
QString sameRowCondition(const SyncTableDefinition& local) {
    QStringList terms;
    for (const SyncColumn& c : local.columns) {
        const QString name = webName(c.name);
        terms.append(QStringLiteral("w.") + name + QStringLiteral(" <=> k.") + name);
        if (isTextType(c.type)) {
            terms.append(QStringLiteral("CAST(w.") + name +
                         QStringLiteral(" AS BINARY) <=> CAST(k.") + name +
                         QStringLiteral(" AS BINARY)"));
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

// The local copy's columns, where the store's catalog tells them.
std::optional<SyncTableDefinition> localColumnsOf(const QString& table) {
    if (!gcnnLocale || gblnUseSQLServer) {
        return std::nullopt;
    }
    const std::optional<SyncTableDefinition> local =
        describeSyncTable(gcnnLocale->Database(), table);
    if (!local || local->columns.isEmpty()) {
        return std::nullopt;
    }
    return local;
}

CountedDeletion endedAs(CountedDeletion::End end, RemoteSqlEnd how, QString error) {
    CountedDeletion outcome;
    outcome.end = how == RemoteSqlEnd::WebRefused ? end : CountedDeletion::End::Unanswered;
    outcome.error = error.isEmpty() ? QStringLiteral("The web did not answer.") : error;
    return outcome;
}

// Takes `copy` for the count where the site reads `disqualifying`, a statement that reads
// of the copy the rows no such copy holds, and it reads none; where the site refuses the
// statement (no such table or column), there is no count. False where it did not answer.
bool takeCleanCopy(const QString& disqualifying, const CountedChanges& copy,
                   std::optional<CountedChanges>* kept, QString* error) {
    std::optional<qint64> rows;
    switch (runCountedStep(disqualifying, error, &rows)) {
        case RemoteSqlEnd::Succeeded:
            if (rows == 0) {
                *kept = copy;
            }
            return true;
        case RemoteSqlEnd::WebRefused:
            error->clear();
            return true;
        default:
            break;
    }
    if (error->isEmpty()) {
        *error = QStringLiteral("The web did not answer.");
    }
    return false;
}

// Whether a sync of the configuration has `webTable` as its web table on web database
// `webDatabase`; true too where the configuration cannot tell.
bool aSyncsWebTable(const QString& webTable, short webDatabase) {
    // LIKE ignores the letter case the web's names may differ in; the names compare after.
    const QString like = QStringLiteral(" LIKE '") + corvane::model::Doubled(webTable) + u'\'';
    try {
        for (const corvane::model::SyncRow& sync : corvane::model::ReadSyncRows(
                 QStringLiteral("ID_Oggetto") + like + QStringLiteral(" OR ID_Oggettoa") + like)) {
            if (sync.syncDatabase == webDatabase &&
                corvane::model::WebTableName(sync.name, sync.alias, sync.isEBussines,
                                             sync.isZIDuru)
                        .compare(webTable, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
    } catch (const CorvaneError& failure) {
        WriteLog(QStringLiteral("FindCountedWebChanges: ") + failure.description);
        return true;
    }
    return false;
}

// The copy an earlier version left for a reset it noted: the table of the name it gave,
// where no sync has that table and its every row holds a change, with each column of the
// local copy, as that version's copy did.
bool findEarlierCopy(const QString& table, std::optional<CountedChanges>* kept, QString* error) {
    const QString earlier = EarlierResetCopyName(table);
    if (aSyncsWebTable(earlier, static_cast<short>(glngWebDatabase))) {
        return true;
    }
    QStringList columns{QStringLiteral("1")};
    if (const std::optional<SyncTableDefinition> local = localColumnsOf(table)) {
        for (const SyncColumn& c : local->columns) {
            columns.append(webName(c.name));
        }
    }
    return takeCleanCopy(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM ") + webName(earlier) +
                             QStringLiteral(" WHERE SyncStatus IS NULL OR SyncStatus NOT IN (") +
                             changeMarks() + QLatin1Char(')'),
                         CountedChanges{earlier, true}, kept, error);
}

QString countedText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

}  // namespace

KeptChanges KeepCountedWebChanges(short webDatabase, const QString& table, QString* error) {
    glngWebDatabase = webDatabase;
    const std::optional<bool> taken = ResetCopyNameTaken(table, error);
    if (!taken) {
        return KeptChanges::NotKept;
    }
    if (*taken) {
        *error = countedText("strresetcopiaaltrui",
                             "Il reset della sync %1 non è fatto: sul database web %2 la tabella "
                             "%3, dove il reset terrebbe le modifiche del WEB che conta, esiste "
                             "già e non l'ha creata il programma per questo: il programma non la "
                             "cancella e non la riempie. Nulla è cambiato.")
                     .arg(table)
                     .arg(webDatabase)
                     .arg(ResetCopyName(table));
        return KeptChanges::NameTaken;
    }
    // Noted first: a copy a stopped reset leaves is known as the program's.
    if (!NoteResetCopy(table, webDatabase, error)) {
        return KeptChanges::NotKept;
    }
    for (const QString& statement :
         {QStringLiteral("DROP TABLE IF EXISTS ") + webName(ResetCopyName(table)),
          MakeResetCopyStatement(table, QStringLiteral("SELECT * FROM ") + webName(table) +
                                            QStringLiteral(" WHERE SyncStatus IN (") +
                                            changeMarks() + QLatin1Char(')'))}) {
        if (runCountedStep(statement, error) != RemoteSqlEnd::Succeeded) {
            if (error->isEmpty()) {
                *error = QStringLiteral("The web did not answer.");
            }
            return KeptChanges::NotKept;
        }
    }
    return KeptChanges::Kept;
}

bool FindCountedWebChanges(short webDatabase, const QString& table,
                           std::optional<CountedChanges>* kept, QString* error) {
    glngWebDatabase = webDatabase;
    kept->reset();
    const std::optional<short> noted = NotedResetCopy(table, error);
    if (!error->isEmpty()) {
        return false;
    }
    if (!noted) {
        return findEarlierCopy(table, kept, error);
    }
    const std::optional<bool> taken = ResetCopyNameTaken(table, error);
    if (!taken) {
        return false;
    }
    if (*taken) {
        return true;
    }
    return takeCleanCopy(
        QStringLiteral("SELECT 1 FROM ") + webName(ResetCopyName(table)) +
            QStringLiteral(" WHERE FALSE"),
        CountedChanges{ResetCopyName(table), false}, kept, error);
}

std::optional<qint64> CountedWebChangesKept(short webDatabase,
                                            const std::optional<CountedChanges>& kept) {
    if (!kept) {
        return std::nullopt;
    }
    glngWebDatabase = webDatabase;
    QString error;
    std::optional<qint64> counted;
    if (runCountedStep(QStringLiteral("SELECT 1 FROM ") + webName(kept->webTable), &error,
                       &counted) != RemoteSqlEnd::Succeeded) {
        return std::nullopt;
    }
    return counted;
}

void ForgetCountedWebChanges(short webDatabase, const QString& table,
                             const std::optional<CountedChanges>& kept) {
    QString error;
    if (!DropResetCopy(webDatabase, table, &error)) {
        WriteLog(ResetCopyLeftText(webDatabase, table, error));
        return;
    }
    if (kept && kept->earlier &&
        runCountedStep(QStringLiteral("DROP TABLE IF EXISTS ") + webName(kept->webTable),
                       &error) != RemoteSqlEnd::Succeeded) {
        WriteLog(QStringLiteral("ForgetCountedWebChanges: ") + error);
    }
    // A reset still to delete the web rows keeps the note: it made its copy under this
    // version's name, and finds it gone.
    const std::optional<PendingReset> pending = PendingResetOf(table, &error);
    if (pending && pending->step != ResetStep::SendEveryRow) {
        return;
    }
    if (!ForgetResetCopyNote(table, &error)) {
        WriteLog(QStringLiteral("ForgetCountedWebChanges: ") + error);
    }
}

CountedDeletion DeleteWebRowsButChangesSince(short webDatabase, const QString& table,
                                             const std::optional<CountedChanges>& kept) {
    using End = CountedDeletion::End;
    glngWebDatabase = webDatabase;
    const QString web = webName(table);
    QString error;
    std::optional<qint64> counted;
    // The counted changes the web still holds as they were go first: a refusal there leaves
    // the web table as it was. Without a count (the site kept none), nothing of the web's
    // counts as counted.
    if (kept) {
        const QString copy = webName(kept->webTable);
        if (const RemoteSqlEnd read =
                runCountedStep(QStringLiteral("SELECT 1 FROM ") + copy, &error, &counted);
            read != RemoteSqlEnd::Succeeded) {
            return endedAs(End::Refused, read, error);
        }
        if (const std::optional<SyncTableDefinition> local = localColumnsOf(table)) {
            if (const RemoteSqlEnd dropped = runCountedStep(
                    QStringLiteral("DELETE w FROM ") + web + QStringLiteral(" AS w INNER JOIN ") +
                        copy + QStringLiteral(" AS k ON ") + sameRowCondition(*local),
                    &error);
                dropped != RemoteSqlEnd::Succeeded) {
                return endedAs(End::Refused, dropped, error);
            }
        }
    }
    if (const RemoteSqlEnd unmarked =
            runCountedStep(QStringLiteral("DELETE FROM ") + web +
                               QStringLiteral(" WHERE SyncStatus IS NULL OR SyncStatus NOT IN (") +
                               changeMarks() + QLatin1Char(')'),
                           &error);
        unmarked != RemoteSqlEnd::Succeeded) {
        // Some rows may have gone already: the reset is left to complete.
        return endedAs(End::Unanswered, unmarked, error);
    }
    std::optional<qint64> left;
    if (const RemoteSqlEnd read =
            runCountedStep(QStringLiteral("SELECT 1 FROM ") + web, &error, &left);
        read != RemoteSqlEnd::Succeeded || !left) {
        return endedAs(End::Unanswered, read, error);
    }
    CountedDeletion outcome;
    outcome.counted = counted.value_or(0);
    outcome.changedSince = *left;
    return outcome;
}
