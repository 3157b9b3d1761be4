#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Deleting a sync or a folder sync deletes its scheduled tasks. The scheduler, built after
// the shell and the folder syncs, says which tasks those are; every window that deletes
// syncs or folder syncs asks it before deleting, names the tasks in its question, and once
// they are gone gives the lines that take them out of cron and systemd.
struct DeletedSyncTasks {
    QStringList tasks;         // one line per task that goes: its item and when it runs
    QStringList removalLines;  // the lines that take their cron lines and units out; none
                               // when the companion program runs the schedule
    int count() const { return static_cast<int>(tasks.size()); }
    DeletedSyncTasks& operator+=(const DeletedSyncTasks& more) {
        tasks += more.tasks;
        removalLines += more.removalLines;
        return *this;
    }
};

// What is deleted: syncs, or folder syncs (a folder sync and a sync of one name keep their
// tasks apart).
enum class DeletedItemKind { Sync, FolderSync };

// Registered once at program start by the scheduler.
using DeletedSyncTasksTeller =
    std::function<DeletedSyncTasks(const QStringList& names, DeletedItemKind kind)>;
void SetDeletedSyncTasksTeller(DeletedSyncTasksTeller teller);

// The tasks deleting `syncs` takes with them; none when no teller is registered.
DeletedSyncTasks DeletedSyncTasksOf(const QStringList& syncs);
// The same for folder syncs.
DeletedSyncTasks DeletedFolderSyncTasksOf(const QStringList& folderSyncs);

// The syncs deleting the data source `source` or the group `group` takes along.
QStringList SyncsOfDataSource(const QString& source);
QStringList SyncsOfGroup(const QString& group);

// The operator's question `question` with, when the syncs have tasks, the sentence that says
// how many go too, and a line for each.
QString WithDeletedTasksQuestion(const QString& question, const DeletedSyncTasks& tasks);

// Once the syncs are gone: says how many of their tasks went, and gives the lines that take
// them out of cron and systemd. Nothing when they had none.
void TellDeletedSyncTasks(const DeletedSyncTasks& tasks);

// A sync made for a window the operator leaves unsaved goes again. When tasks are scheduled
// under its name, the operator is asked first, with the tasks named and told that No keeps the
// sync unfinished, so that its tasks fail until it is finished: No keeps the sync and its
// tasks (false). `tasks` receives them, to be told once the sync is gone.
bool MayDropUnsavedSync(const QString& sync, DeletedSyncTasks& tasks);
