/*
 * Stores, reads and deletes the note of a reset's web copy, one row per sync name in the
 * configuration database. The calls that reach the database first make sure it is open. Writing
 * creates the table on demand, while reading and forgetting treat a missing table as no note.
 * Errors are returned as text, and NotedResetCopy alone clears that text at the start.
 */
#include "corvane/model/reset_copy_note.h"

#include <QSqlError>
#include <QSqlQuery>

#include "corvane/model/config_sql.h"
#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"
#include "platform/jet/catalog.h"

namespace {

const QString kResetCopies = QStringLiteral("SyncResetCopie");

// Whether the configuration database is open; the reason in `error` otherwise.
bool configurationOpen(QString* error) {
    if (!gcnnLocale) {
        *error = QStringLiteral("The configuration database is not open.");
    }
    return static_cast<bool>(gcnnLocale);
}

// Runs `q` as prepared with `values`; the database's reason in `error` when it fails.
bool execBound(QSqlQuery& q, const QVariantList& values, QString* error) {
    // Values are bound by position, so their order must be that of the question marks in the
    // prepared statement.
    for (const QVariant& value : values) {
        q.addBindValue(value);
    }
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

}  // namespace

bool NoteResetCopy(const QString& sync, short webDatabase, QString* error) {
    if (!configurationOpen(error)) {
        return false;
    }
    // Made by the first note: a configuration that never kept a reset's count has none.
    QSqlQuery q(gcnnLocale->Database());
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + kResetCopies +
                QStringLiteral(" (ID_Specifica text(255) COLLATE NOCASE NOT NULL PRIMARY KEY, "
                               "SyncDatabase short NOT NULL)"))) {
        *error = q.lastError().text();
        return false;
    }
    // The sync name is the primary key, so a second note for the same sync replaces the web
    // database of the first.
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO ") + kResetCopies +
              QStringLiteral(" (ID_Specifica, SyncDatabase) VALUES (?, ?)"));
    return execBound(q, {sync, static_cast<int>(webDatabase)}, error);
}

std::optional<short> NotedResetCopy(const QString& sync, QString* error) {
    error->clear();
    if (!configurationOpen(error)) {
        return std::nullopt;
    }
    const QSqlDatabase configuration = gcnnLocale->Database();
    // Selecting from a missing table would be an error; checking first keeps "no note yet" apart
    // from "note not readable".
    if (!platform::jet::tableExists(configuration, kResetCopies)) {
        return std::nullopt;
    }
    QSqlQuery q(configuration);
    q.prepare(QStringLiteral("SELECT SyncDatabase FROM ") + kResetCopies +
              QStringLiteral(" WHERE ID_Specifica = ?"));
    // A failed query and an empty result both give nullopt; only the failure leaves a text in
    // `error`. The row is fetched only after the query has run.
    if (!execBound(q, {sync}, error) || !q.next()) {
        return std::nullopt;
    }
    return static_cast<short>(q.value(0).toInt());
}

QString ForgetResetCopyNoteStatement(const QString& sync) {
    return QStringLiteral("DELETE FROM ") + kResetCopies +
           QStringLiteral(" WHERE ID_Specifica = '") + corvane::model::Doubled(sync) +
           QLatin1Char('\'');
}

bool ForgetResetCopyNote(const QString& sync, QString* error) {
    if (!configurationOpen(error)) {
        return false;
    }
    const QSqlDatabase configuration = gcnnLocale->Database();
    // A configuration that never held a note is already in the wanted state, so this is success,
    // and the DELETE, which would fail without its table, is not run.
    if (!platform::jet::tableExists(configuration, kResetCopies)) {
        return true;
    }
    QSqlQuery q(configuration);
    if (!q.exec(ForgetResetCopyNoteStatement(sync))) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}
