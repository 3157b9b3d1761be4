#include "corvane/shell/deleted_sync_tasks.h"

#include "corvane/shared/translation.h"

namespace {

DeletedSyncTasksTeller& registeredTeller() {
    static DeletedSyncTasksTeller teller;
    return teller;
}

}  // namespace

void SetDeletedSyncTasksTeller(DeletedSyncTasksTeller teller) {
    registeredTeller() = std::move(teller);
}

DeletedSyncTasks DeletedSyncTasksOf(const QStringList& syncs) {
    return registeredTeller() ? registeredTeller()(syncs) : DeletedSyncTasks{};
}

QString WithDeletedTasksQuestion(const QString& question, const DeletedSyncTasks& tasks) {
    if (tasks.count == 0) {
        return question;
    }
    return question + QStringLiteral("\r\n\r\n") +
           TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                           QStringLiteral("strtasksgo"),
                           QStringLiteral("Vengono cancellate anche le attività pianificate "
                                          "delle sync: %1."))
               .arg(tasks.count);
}
