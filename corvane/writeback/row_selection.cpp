/*
 * Handles the operator's choice of which web-changed rows go back to the server. FillBackToServer
 * rebuilds the selection table from a sync's shadow table, AskRowSelection runs the installed
 * prompt over it, by default the window, and DeleteUncheckedRows then removes the rows marked
 * "Non". The table itself carries the choice from step to step in its SyncDove column, so it must
 * be filled before the prompt and pruned after it. The small functions in between give the window
 * its texts, tick values and sizes.
 */
#include "corvane/writeback/row_selection.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "corvane/model/linked_tables.h"
#include "corvane/model/specifica.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/writeback/query_table.h"
#include "corvane/writeback/row_selection_window.h"
#include "platform/ado/connection.h"
#include "platform/ado/server_session.h"
#include "platform/jet/catalog.h"
#include "platform/jet/write_transaction.h"

// AskRowSelection clears this on entry and then stores the prompt's answer, so an unattended run
// leaves it false.
bool gblnWriteBackConfirmed = false;

namespace {

// The default text is decoded as UTF-8 because some of the captions hold accented letters ("Sul
// WEB è").
QString gridText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmback"), QLatin1String(key), QStringLiteral("1"),
                           QString::fromUtf8(italian));
}

bool windowPrompt(const QString& webTable, const QString& serverTable) {
    return showRowSelectionWindow(webTable, serverTable);
}

// Returned by reference, so that installRowSelectionPrompt can replace the prompt by assigning to
// the result.
RowSelectionPrompt& currentPrompt() {
    static RowSelectionPrompt prompt = &windowPrompt;
    return prompt;
}

}  // namespace

QString selectionTableName() {
    return TMP_TABLE_BACK.isEmpty() ? QStringLiteral("tmp_tmp_tmp_BACK") : TMP_TABLE_BACK;
}

// The match is exact: "U" becomes the translated word, while "u" or an empty status comes back
// unchanged.
QString rowStatusText(const QString& syncStatus) {
    if (syncStatus == QLatin1String("U")) {
        return gridText("updated", "Aggiornato");
    }
    if (syncStatus == QLatin1String("A")) {
        return gridText("added", "Aggiunto");
    }
    if (syncStatus == QLatin1String("D")) {
        return gridText("deleted", "Cancellato");
    }
    return syncStatus;
}

QString selectColumnCaption() {
    return gridText("col1", "Selezionare");
}
QString statusColumnCaption() {
    return gridText("col2", "Sul WEB è");
}

// The key is lowered before the search, so "cmdSelectAll" finds "cmdselectall"; a key that is not
// in the table gives an empty caption.
QString frmBackCaption(const QString& objectKey) {
    static const QList<std::pair<const char*, const char*>> design = {
        {"frmback", "Synchronize back to Server"},
        {"lbltitle",
         "Questi record sono stati cancellati, aggiunti o modificati sulla tabella di WEB. "
         "Selezioni i record che verranno sincronizzati sul server."},
        {"lblweb", "Tabela WEB:"},
        {"lblserver", "Tabela server:"},
        {"cmdselectall", "Seleziona &tutti"},
        {"cmddeselect", "&Deseleziona tutti"},
        {"cmdannulla", "&Annulla"},
        {"cmdprocedi", "&Sincronizza"}};
    const QString key = objectKey.toLower();
    for (const auto& [name, caption] : design) {
        if (key == QLatin1String(name)) {
            return TranslateString(QStringLiteral("frmback"), key, QStringLiteral("caption"),
                                   QString::fromUtf8(caption));
        }
    }
    return {};
}

// The name goes into the statement as given, so the caller adds any brackets it needs.
QString tickAllStatement(const QString& selectionTable, bool tick) {
    return QStringLiteral("Update ") + selectionTable +
           (tick ? QStringLiteral(" Set SyncDove = 'Rem'")
                 : QStringLiteral(" Set SyncDove = 'Non'"));
}

// Case is ignored, so "rem" counts as ticked; any other value, Null included, reads as not ticked.
bool isTicked(const QVariant& syncDove) {
    return syncDove.toString().compare(QLatin1String("Rem"), Qt::CaseInsensitive) == 0;
}

QString syncDoveFor(bool ticked) {
    return ticked ? QStringLiteral("Rem") : QStringLiteral("Non");
}

QSize minimumWindowSize() {
    return {413, 137};
}

// Each dimension is raised on its own: 300 x 500 becomes 413 x 500.
QSize boundedWindowSize(const QSize& asked) {
    return asked.expandedTo(minimumWindowSize());
}

namespace {

// On the SQL Server store the shadow table is a link: its rows are the store's, read through
// the store's session, and the selection table takes the columns of the link's description.
bool copyFromStore(const QString& shadow, const QString& read) {
    QString error;
    const auto described = platform::jet::describeTable(gcnnLocale->Database(), shadow, &error);
    const std::unique_ptr<ServerSession> store = OpenStoreSession();
    QList<ServerRow> rows;
    // Everything that can fail on the reading side is checked before the local table is created,
    // so a failed read creates no table.
    if (!described || !store || !store->query(read, &rows, &error)) {
        WriteLog(QStringLiteral("FillBackToServer: ") + error, true);
        return false;
    }
    // Both lists follow the described column order; two columns give two definitions and the
    // placeholders "?,?".
    QStringList columns, placeholders;
    for (const platform::jet::Column& c : described->columns) {
        columns.append(QLatin1Char('[') + c.name + QStringLiteral("] ") + c.declaredType);
        placeholders.append(QStringLiteral("?"));
    }
    QSqlDatabase db = gcnnLocale->Database();
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("CREATE TABLE [") + selectionTableName() +
                    QStringLiteral("] (") + columns.join(QStringLiteral(", ")) +
                    QLatin1Char(')'))) {
        return false;
    }
    // One transaction holds all the inserts, so a refused row takes the earlier ones with it. The
    // CREATE ran before it, so the empty table can remain after a rollback; the next
    // FillBackToServer drops it.
    platform::jet::beginWriteTransaction(db);
    const QString insert = QStringLiteral("INSERT INTO [") + selectionTableName() +
                           QStringLiteral("] VALUES (") + placeholders.join(u',') +
                           QLatin1Char(')');
    for (const ServerRow& row : rows) {
        query.prepare(insert);
        for (const platform::jet::Column& c : described->columns) {
            // The INSERT names no columns, so values must be bound in the order of the CREATE.
            // They are looked up by name, which makes the order of the fields in the store's
            // answer irrelevant.
            query.addBindValue(row.value(c.name));
        }
        if (!query.exec()) {
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

}  // namespace

bool FillBackToServer(Specifica& sync) {
    if (!gcnnLocale) {
        return false;
    }
    QSqlQuery query(gcnnLocale->Database());
    // The old selection goes first, as both ways of copying create the table anew. The result is
    // not tested here: if the table is still there, the CREATE below fails and that is reported.
    query.exec(QStringLiteral("DROP TABLE IF EXISTS [") + selectionTableName() + QLatin1Char(']'));
    const QString shadow = QStringLiteral("Sync_") + sync.ID_Specifica();
    // Only rows marked "Rem" are copied, and the mark comes with them, so every row starts out
    // ticked.
    const QString read =
        QStringLiteral("SELECT * FROM [") + shadow + QStringLiteral("] WHERE SyncDove = 'Rem'");
    // Where the shadow table lives decides the way: rows in the store are fetched through its
    // session and inserted locally, while a local shadow table is copied by a single CREATE TABLE
    // AS.
    const bool copied =
        corvane::model::PlaceOfStatement(read) == corvane::model::StatementPlace::Store
            ? copyFromStore(shadow, read)
            : query.exec(QStringLiteral("CREATE TABLE [") + selectionTableName() +
                         QStringLiteral("] AS ") + read);
    if (!copied) {
        const QString text =
            QStringLiteral("I cannot synchronize back to server because I cannot delete table ") +
            selectionTableName();
        ShowMessage(text, 16);
        WriteLog(text, true);
        return false;
    }
    return true;
}

// Null brings back the window. The previous prompt is returned so that the caller can reinstall it
// afterwards.
RowSelectionPrompt installRowSelectionPrompt(RowSelectionPrompt prompt) {
    const RowSelectionPrompt previous = currentPrompt();
    currentPrompt() = prompt != nullptr ? prompt : &windowPrompt;
    return previous;
}

bool AskRowSelection(const QString& webTable, const QString& serverTable) {
    // Cleared before anything else, so an earlier run's confirmation cannot carry over into this
    // one.
    gblnWriteBackConfirmed = false;
    if (gblnSilentMode) {
        WriteLog(TranslateString(
                     QStringLiteral("frmback"), QStringLiteral("vars"), QStringLiteral("strmsg1"),
                     QStringLiteral("Sincronizzazione indietro con selezione dei record: in "
                                    "un'esecuzione non presidiata nessun record è stato scritto "
                                    "sul server.")) +
                 QStringLiteral(" (") + webTable + QLatin1Char(')'));
        return false;
    }
    gblnWriteBackConfirmed = currentPrompt()(webTable, serverTable);
    return gblnWriteBackConfirmed;
}

// Relies on the literal "Non" that syncDoveFor and tickAllStatement store, so the three must
// change together. `error` is written on failure without a test and must not be null.
bool DeleteUncheckedRows(QString* error) {
    QSqlQuery query(gcnnLocale->Database());
    if (!query.exec(QStringLiteral("Delete from [") + selectionTableName() +
                    QStringLiteral("] Where SyncDove = 'Non'"))) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}
