/*
 * Keeps the rows of a sync's local table across a rebuild by parking them in a second table of the
 * configuration database. SetLocalRowsAside must run while the old table still exists, and
 * CarryLocalRowsBack after the new one is built; DropLocalRowsAside clears up when there is no new
 * table to fill. All three find the parked rows by a name derived from the sync table's, and do
 * nothing when the store is SQL Server or no connection is there.
 */
#include "corvane/zkeditor/kept_local_rows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "corvane/engine/list_builders.h"
#include "corvane/engine/rows_before_run.h"
#include "corvane/engine/sync_table.h"
#include "corvane/model/pending_reset.h"
#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"

namespace {

QString asideName(const QString& table) {
    return bracketName(QStringLiteral("SyncMappa_") + table);
}

QString dropAsideStatement(const QString& table) {
    return QStringLiteral("DROP TABLE IF EXISTS main.") + asideName(table);
}

bool keptInConfiguration() {
    return gcnnLocale && !gblnUseSQLServer;
}

// The columns the rows set aside and the new copy share, bracketed; empty when the rows set
// aside lack a column of the new copy's key, since they could not be told apart in it.
QStringList sharedColumns(const SyncTableDefinition& aside, const SyncTableDefinition& rebuilt) {
    // Only keys of type 1 are tested. If the new key is Id plus Lingua and the parked rows have no
    // Lingua, nothing is carried at all.
    for (const SyncKey& key : rebuilt.keys) {
        for (const QString& column : key.columns) {
            if (key.type == 1 && aside.column(column) == nullptr) {
                return {};
            }
        }
    }
    // Old columns Id, Nome, Tel and new columns Id, Nome, Fax give [Id], [Nome]: Tel is lost and
    // Fax gets no value from the old rows.
    QStringList shared;
    for (const SyncColumn& c : rebuilt.columns) {
        if (aside.column(c.name) != nullptr) {
            shared.append(bracketName(c.name));
        }
    }
    return shared;
}

// A failed count reads as 0, so the caller treats an unreadable table like an empty one.
qint64 rowsAside(const QSqlDatabase& store, const QString& table) {
    QSqlQuery q(store);
    return q.exec(QStringLiteral("SELECT count(*) FROM ") + asideName(table)) && q.next()
               ? q.value(0).toLongLong()
               : 0;
}

}  // namespace

bool SetLocalRowsAside(const QString& table, QString* error) {
    if (!keptInConfiguration()) {
        return true;
    }
    // The drop comes first because a table left from an earlier attempt would make the CREATE
    // fail.
    return RunStoreStatementsTogether(
        gcnnLocale->Database(),
        {dropAsideStatement(table), QStringLiteral("CREATE TABLE main.") + asideName(table) +
                                        QStringLiteral(" AS SELECT * FROM main.") +
                                        bracketName(table)},
        error);
}

bool CarryLocalRowsBack(const QString& table, short webDatabase, QString* error) {
    if (!keptInConfiguration()) {
        return false;
    }
    const QSqlDatabase store = gcnnLocale->Database();
    // The plain name here must stay the one asideName() puts in brackets, or the parked rows would
    // not be found.
    const auto aside = describeSyncTable(store, QStringLiteral("SyncMappa_") + table);
    const auto rebuilt = describeSyncTable(store, table);
    const QStringList shared = aside && rebuilt ? sharedColumns(*aside, *rebuilt) : QStringList();
    if (shared.isEmpty() || rowsAside(store, table) == 0) {
        DropLocalRowsAside(table);
        return false;
    }
    const QString columns = shared.join(QStringLiteral(", "));
    // The same column list stands on both sides of the INSERT, so values land by name even where
    // the two tables order their columns differently.
    QStringList statements{QStringLiteral("INSERT INTO main.") + bracketName(table) +
                               QStringLiteral(" (") + columns + QStringLiteral(") SELECT ") +
                               columns + QStringLiteral(" FROM main.") + asideName(table),
                           dropAsideStatement(table)};
    // The reset note joins the same batch as the rows, so neither can be stored without the other.
    statements += RecordPendingResetStatements(table, {ResetStep::SendEveryRow, webDatabase});
    if (!RunStoreStatementsTogether(store, statements, error)) {
        DropLocalRowsAside(table);
        return false;
    }
    return true;
}

void DropLocalRowsAside(const QString& table) {
    if (keptInConfiguration()) {
        QSqlQuery(gcnnLocale->Database()).exec(dropAsideStatement(table));
    }
}
