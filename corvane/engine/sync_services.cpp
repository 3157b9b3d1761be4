#include "corvane/engine/sync_services.h"

#include "corvane/shared/log.h"

namespace {
SyncRunEnvironment* environment_ = nullptr;
SyncWriteBack* writeBack_ = nullptr;
}  // namespace

SyncRunEnvironment* InstallSyncRunEnvironment(SyncRunEnvironment* environment) {
    SyncRunEnvironment* previous = environment_;
    environment_ = environment;
    return previous;
}

SyncRunEnvironment* syncRunEnvironment() {
    return environment_;
}

SyncWriteBack* InstallSyncWriteBack(SyncWriteBack* writeBack) {
    SyncWriteBack* previous = writeBack_;
    writeBack_ = writeBack;
    return previous;
}

SyncWriteBack* syncWriteBack() {
    return writeBack_;
}

bool Sendmail(const QString& text, Specifica* sync) {
    if (environment_ == nullptr) {
        WriteLog(QStringLiteral("Sendmail:\r\nthe mail service is not available; no mail sent."));
        return false;
    }
    try {
        environment_->sendMail(text, sync);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Sendmail:\r\n") + QString::fromUtf8(e.what()));
    }
    return false;
}
