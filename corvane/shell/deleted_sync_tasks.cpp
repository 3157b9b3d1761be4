/*
 * Connects the deletion of syncs with the scheduled tasks that run them, without knowing the
 * scheduler itself. A teller function registered at run time answers which tasks belong to given
 * names; the DeletedSyncTasks it returns is first used to extend the question and, after the
 * deletion, to report. While no teller is registered, the result is empty and both the question
 * and the report leave the tasks out.
 */
#include "corvane/shell/deleted_sync_tasks.h"

#include <QSqlQuery>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"

namespace {

// A function-local static is created on first use, so registering does not depend on the
// initialisation order of other files.
DeletedSyncTasksTeller& registeredTeller() {
    static DeletedSyncTasksTeller teller;
    return teller;
}

// An empty std::function must not be called, since that throws std::bad_function_call, hence the
// test before the call. An empty name list does not reach the teller either.
DeletedSyncTasks tasksOf(const QStringList& names, DeletedItemKind kind) {
    return registeredTeller() && !names.isEmpty() ? registeredTeller()(names, kind)
                                                  : DeletedSyncTasks{};
}

QString tasksText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

// `sql` selects the names of syncs, with `name` bound.
QStringList syncNamesOf(const QString& sql, const QString& name) {
    QStringList syncs;
    if (!gcnnLocale) {
        return syncs;
    }
    QSqlQuery query(gcnnLocale->Database());
    query.setForwardOnly(true);
    if (query.prepare(sql)) {
        query.addBindValue(name);
        if (query.exec()) {
            while (query.next()) {
                syncs.append(query.value(0).toString());
            }
        }
    }
    return syncs;
}

}  // namespace

// A later call replaces the earlier teller, and an empty function switches the task lookup off.
void SetDeletedSyncTasksTeller(DeletedSyncTasksTeller teller) {
    registeredTeller() = std::move(teller);
}

DeletedSyncTasks DeletedSyncTasksOf(const QStringList& syncs) {
    return tasksOf(syncs, DeletedItemKind::Sync);
}

DeletedSyncTasks DeletedFolderSyncTasksOf(const QStringList& folderSyncs) {
    return tasksOf(folderSyncs, DeletedItemKind::FolderSync);
}

QStringList SyncsOfDataSource(const QString& source) {
    return syncNamesOf(
        QStringLiteral("SELECT [ID_Oggetto] FROM [PRG_Specifiche] WHERE [COD_Fonte] = ?"), source);
}

// Syncs hold only their data source, so the group is reached by joining through PRG_Fonti.
QStringList SyncsOfGroup(const QString& group) {
    return syncNamesOf(
        QStringLiteral("SELECT [s].[ID_Oggetto] FROM [PRG_Specifiche] AS [s] INNER JOIN "
                       "[PRG_Fonti] AS [f] ON [s].[COD_Fonte] = [f].[ID_Fonte] WHERE "
                       "[f].[COD_Gruppo] = ?"),
        group);
}

// Without tasks the question comes back unchanged. With tasks A and B it is followed by a blank
// line, the sentence with 2 in place of %1, and the lines "- A" and "- B"; the first dash is
// written here, the others come from the join separator.
QString WithDeletedTasksQuestion(const QString& question, const DeletedSyncTasks& tasks) {
    if (tasks.count() == 0) {
        return question;
    }
    const QString sentence =
        tasks.count() == 1
            ? tasksText("strtaskgo", "Viene cancellata anche 1 attività pianificata:")
            : tasksText("strtasksgo", "Vengono cancellate anche %1 attività pianificate:")
                  .arg(tasks.count());
    return question + QStringLiteral("\r\n\r\n") + sentence + QStringLiteral("\r\n- ") +
           tasks.tasks.join(QStringLiteral("\r\n- "));
}

// Meant for after the deletion, with the value collected before it: the sentences speak of tasks
// already gone.
void TellDeletedSyncTasks(const DeletedSyncTasks& tasks) {
    if (tasks.count() == 0) {
        return;
    }
    const bool one = tasks.count() == 1;
    const QString gone =
        one ? tasksText("strtaskgone", "È stata cancellata anche 1 attività pianificata.")
            : tasksText("strtasksgone", "Sono state cancellate anche %1 attività pianificate.")
                  .arg(tasks.count());
    // Removal lines are present when the operator may still have to undo entries in cron or
    // systemd by hand; without them a plain message is enough.
    if (tasks.removalLines.isEmpty()) {
        ShowMessage(gone, 64);
        return;
    }
    const QString why = one ? tasksText("strtasklines",
                                        "Se le sue righe erano state aggiunte a cron o a systemd, "
                                        "queste righe le tolgono:")
                            : tasksText("strtaskslines",
                                        "Se le loro righe erano state aggiunte a cron o a systemd, "
                                        "queste righe le tolgono:");
    ShowMessageWithLines(gone + QStringLiteral("\n\n") + why, tasks.removalLines, 64);
}

// The tasks are stored in the caller's variable before the question, so they are filled in
// whatever the answer. A sync without tasks may be dropped at once: the || then skips the
// question. Otherwise only a Yes gives true, and the default No keeps the sync.
bool MayDropUnsavedSync(const QString& sync, DeletedSyncTasks& tasks) {
    tasks = DeletedSyncTasksOf({sync});
    return tasks.count() == 0 ||
           AskYesNo(WithDeletedTasksQuestion(
                        tasksText("strunsavedtasks",
                                  "La sync '%1' non è stata salvata: eliminarla con le sue "
                                  "attività pianificate? No la lascia incompleta, e le sue "
                                  "attività falliranno a ogni esecuzione finché la sync non sarà "
                                  "completata nel suo editor.")
                            .arg(sync),
                        tasks),
                    kQuestionNoByDefault);
}
