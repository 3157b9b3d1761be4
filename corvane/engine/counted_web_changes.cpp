#include "corvane/engine/counted_web_changes.h"

#include <QCryptographicHash>
#include <QStringList>

#include "corvane/engine/final_states.h"
#include "corvane/engine/sync_table.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/web/remote_sql.h"
#include "corvane/web/web_marks.h"
#include "platform/ado/connection.h"

namespace {

using corvane::web::RemoteSqlEnd;

const QString kCountedPrefix = QStringLiteral("SyncResetContati_");
constexpr qsizetype kLongestWebName = 64;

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

}  // namespace

QString CountedChangesTable(const QString& table) {
    if (kCountedPrefix.size() + table.size() <= kLongestWebName) {
        return kCountedPrefix + table;
    }
    // A long name stands in by its digest, within the web's limit of a table name.
    return kCountedPrefix +
           QString::fromLatin1(
               QCryptographicHash::hash(table.toUtf8(), QCryptographicHash::Sha1).toHex().left(32));
}

bool KeepCountedWebChanges(short webDatabase, const QString& table, QString* error) {
    glngWebDatabase = webDatabase;
    const QString kept = webName(CountedChangesTable(table));
    for (const QString& statement :
         {QStringLiteral("DROP TABLE IF EXISTS ") + kept,
          QStringLiteral("CREATE TABLE ") + kept + QStringLiteral(" AS SELECT * FROM ") +
              webName(table) + QStringLiteral(" WHERE SyncStatus IN (") + changeMarks() +
              QLatin1Char(')')}) {
        if (runCountedStep(statement, error) != RemoteSqlEnd::Succeeded) {
            if (error->isEmpty()) {
                *error = QStringLiteral("The web did not answer.");
            }
            return false;
        }
    }
    return true;
}

std::optional<qint64> CountedWebChangesKept(short webDatabase, const QString& table) {
    glngWebDatabase = webDatabase;
    QString error;
    std::optional<qint64> counted;
    if (runCountedStep(QStringLiteral("SELECT 1 FROM ") + webName(CountedChangesTable(table)),
                       &error, &counted) != RemoteSqlEnd::Succeeded) {
        return std::nullopt;
    }
    return counted;
}

void ForgetCountedWebChanges(short webDatabase, const QString& table) {
    glngWebDatabase = webDatabase;
    QString error;
    if (runCountedStep(
            QStringLiteral("DROP TABLE IF EXISTS ") + webName(CountedChangesTable(table)),
            &error) != RemoteSqlEnd::Succeeded &&
        !error.isEmpty()) {
        WriteLog(QStringLiteral("ForgetCountedWebChanges: ") + error);
    }
}

CountedDeletion DeleteWebRowsButChangesSince(short webDatabase, const QString& table) {
    using End = CountedDeletion::End;
    glngWebDatabase = webDatabase;
    const QString web = webName(table);
    const QString kept = webName(CountedChangesTable(table));
    QString error;
    std::optional<qint64> counted;
    // A reset noted by an earlier build kept no count: nothing of the web's counts as counted.
    if (const RemoteSqlEnd made = runCountedStep(
            QStringLiteral("CREATE TABLE IF NOT EXISTS ") + kept + QStringLiteral(" LIKE ") + web,
            &error);
        made != RemoteSqlEnd::Succeeded) {
        return endedAs(End::Refused, made, error);
    }
    if (const RemoteSqlEnd read =
            runCountedStep(QStringLiteral("SELECT 1 FROM ") + kept, &error, &counted);
        read != RemoteSqlEnd::Succeeded) {
        return endedAs(End::Refused, read, error);
    }
    // The counted changes the web still holds as they were go first: a refusal there leaves
    // the web table as it was.
    if (const std::optional<SyncTableDefinition> local = localColumnsOf(table)) {
        if (const RemoteSqlEnd dropped = runCountedStep(
                QStringLiteral("DELETE w FROM ") + web + QStringLiteral(" AS w INNER JOIN ") +
                    kept + QStringLiteral(" AS k ON ") + sameRowCondition(*local),
                &error);
            dropped != RemoteSqlEnd::Succeeded) {
            return endedAs(End::Refused, dropped, error);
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
