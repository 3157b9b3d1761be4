#include "corvane/shared/log_files.h"

#include <QFile>
#include <QSaveFile>

#include "corvane/shared/globals.h"
#include "corvane/shared/regional_format.h"
#include "platform/appfolder/appfolder.h"

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

QString CurrentLogsFolder() {
    const QString folder = platform::appFile(QStringLiteral("CurrentLogs"));
    return platform::makeOwnerOnlyFolder(folder) ? folder : QString();
}

QString TraceFilePath() {
    return platform::appFile(QStringLiteral("CurrentLogs/__Trace.txt"));
}

QString LogFilePath(const QDateTime& moment) {
    QString date = moment.date().toString(QStringLiteral("yyyy-MM-dd"));
    date.replace('-', '_').replace('.', '_');
    QString time = RegionalTimeText(moment.time());
    time.replace('.', '_').replace(',', '_').replace(':', '_');
    QString name = QStringLiteral("VelmorLog_") + date + QStringLiteral("__") + time;
    if (gblnSilentMode) {
        name += '_' + QString::number(glngCommId);
    }
    return platform::appFile(QStringLiteral("CurrentLogs/") + name + QStringLiteral(".txt"));
}

bool WriteOwnerOnlyFile(const QString& path, const QByteArray& bytes, bool append,
                        QString* errorText, int* errorNumber) {
    auto fail = [&](const QFileDevice& file) {
        if (errorText != nullptr) {
            *errorText = file.errorString();
        }
        if (errorNumber != nullptr) {
            *errorNumber = static_cast<int>(file.error());
        }
        return false;
    };
    if (append) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly)) {
            return fail(file);
        }
        if (file.write(bytes) != bytes.size()) {
            return fail(file);
        }
        return true;
    }
    // A replaced file is written whole or not at all.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(file);
    }
    file.setPermissions(kOwnerOnly);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        return fail(file);
    }
    return true;
}
