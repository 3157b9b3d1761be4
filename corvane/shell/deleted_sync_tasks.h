#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Deleting a sync deletes its scheduled tasks. The scheduler, built after the shell, says
// what that means for the operator; the windows that delete syncs ask it before deleting.
struct DeletedSyncTasks {
    int count = 0;   // the tasks that go with the syncs
    QString notice;  // what to show once they are gone, their removal lines included; "" for none
};

// Registered once at program start by the scheduler.
using DeletedSyncTasksTeller = std::function<DeletedSyncTasks(const QStringList& syncs)>;
void SetDeletedSyncTasksTeller(DeletedSyncTasksTeller teller);

// The tasks deleting `syncs` takes with them; none when no teller is registered.
DeletedSyncTasks DeletedSyncTasksOf(const QStringList& syncs);

// The operator's question `question` with, when the syncs have tasks, the sentence that says
// they go too and how many.
QString WithDeletedTasksQuestion(const QString& question, const DeletedSyncTasks& tasks);
