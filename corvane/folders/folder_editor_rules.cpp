/*
 * Prepares the folder-sync editor's values for saving, screens web paths, and carries out
 * deletions with the questions that go before them. The folder syncs live in one global object,
 * made by the first call of FolderSyncs and used again by the later ones. A deletion runs in a
 * fixed order: the tasks are read, the operator is asked, each folder sync is deleted, and the
 * tasks of those that went are told at the end.
 */
#include "corvane/folders/folder_editor_rules.h"

#include <vector>

#include "corvane/folders/cartelli.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/deleted_sync_tasks.h"

namespace corvane::folders {

void NormaliseEditorValues(FolderEditorValues& values) {
    // The size test is what spares "/". One separator goes at most: "/home/a//" becomes
    // "/home/a/".
    if (values.path.size() > 1 && (values.path.endsWith(u'/') || values.path.endsWith(u'\\'))) {
        values.path.chop(1);
    }
    // The trailing slash goes first, so a lone "/" is already empty when the leading one is looked
    // for; "/a/" becomes "a".
    if (values.webPath.endsWith(u'/')) {
        values.webPath.chop(1);
    }
    if (values.webPath.startsWith(u'/')) {
        values.webPath.remove(0, 1);
    }
    values.webFolder.replace(u'\\', u'/');
}

bool IsRefusedWebPath(const QString& webPath) {
    // Works on a copy, so the caller's value stays as typed. "\Sync\a" is compared as "Sync/a" and
    // refused, while "synced" passes: it neither equals "sync" nor starts with "sync/".
    QString path = webPath.trimmed();
    path.replace(u'\\', u'/');
    while (path.startsWith(u'/')) {
        path.remove(0, 1);
    }
    return path.compare(QStringLiteral("sync"), Qt::CaseInsensitive) == 0 ||
           path.startsWith(QStringLiteral("sync/"), Qt::CaseInsensitive);
}

QString EditorText(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("frmcartella"), QStringLiteral("vars"),
                           QString::fromLatin1(key), italian);
}

Cartelli& FolderSyncs() {
    if (!gobjCartelli) {
        gobjCartelli = std::make_unique<Cartelli>();
    }
    return *gobjCartelli;
}

bool DeleteFolderSyncsAsking(const QStringList& names) {
    // Each folder sync's tasks go with it: read now, while they are there to be told.
    std::vector<DeletedSyncTasks> tasks;
    // The sum serves the single question; the separate lists, in the order of `names`, let the end
    // tell the tasks of just those that were deleted.
    DeletedSyncTasks allTasks;
    for (const QString& name : names) {
        tasks.push_back(DeletedFolderSyncTasksOf({name}));
        allTasks += tasks.back();
    }
    if (!AskYesNo(WithDeletedTasksQuestion(
                      EditorText("strmsg4",
                                 QStringLiteral("Si desidera eliminare la cartella selezionata ?")),
                      allTasks),
                  kQuestionNoByDefault)) {
        return false;
    }
    bool anyDeleted = false;
    DeletedSyncTasks deletedTasks;
    for (size_t i = 0; i < static_cast<size_t>(names.size()); ++i) {
        const QString& name = names[static_cast<qsizetype>(i)];
        Cartella* cartella = FolderSyncs().Item(name);
        const QString webFolder = cartella != nullptr ? cartella->WEBFolder : QString();
        // The web folder goes only after two Yes, asked afresh for each folder sync.
        bool deleteWebFolder = false;
        if (!webFolder.trimmed().isEmpty()) {
            deleteWebFolder =
                AskYesNo(EditorText("strmsg2",
                                    QStringLiteral("Si desidera eliminare la cartella WEB ")) +
                             QStringLiteral(": '") + webFolder + QStringLiteral("'"),
                         kQuestionNoByDefault) &&
                AskYesNo(EditorText("strmsg3", QStringLiteral("Siete sicuri?")),
                         kQuestionNoByDefault);
        }
        try {
            FolderSyncs().Elimina(name, deleteWebFolder ? webFolder : QString());
            anyDeleted = true;
            // Reached only when Elimina did not throw, so a failed deletion's tasks are not
            // reported as gone.
            deletedTasks += tasks[i];
        } catch (const CorvaneError& error) {
            WriteLog(error.source + QStringLiteral(" - ") + error.description);
            ShowMessage(error.description, 16);
            break;
        }
    }
    // Also runs after a failure broke the loop, for the folder syncs deleted before it.
    TellDeletedSyncTasks(deletedTasks);
    return anyDeleted;
}

}  // namespace corvane::folders
