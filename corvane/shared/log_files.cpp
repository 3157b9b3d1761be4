#include "corvane/shared/log_files.h"

#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>

#include "corvane/shared/globals.h"
#include "platform/appfolder/appfolder.h"

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// How many names WriteNewOwnerOnlyFile tries before it gives up.
constexpr int kMaxNameTries = 1000;

QString numberedName(const QString& path, int number) {
    if (number <= 1) {
        return path;
    }
    const QString suffix = QStringLiteral(".txt");
    const QString stem = path.endsWith(suffix) ? path.left(path.size() - suffix.size()) : path;
    return stem + QLatin1Char('-') + QString::number(number) +
           (path.endsWith(suffix) ? suffix : QString());
}

enum class Claim { Done, Taken, Failed };

// Gives the written file `from` the name `candidate` unless that name is taken: a hard link,
// or on a file system without links a new file of that name with the same content.
Claim claimName(const QByteArray& from, const QString& candidate, const QByteArray& bytes,
                QString* error) {
    const QByteArray to = QFile::encodeName(candidate);
    if (::link(from.constData(), to.constData()) == 0) {
        return Claim::Done;
    }
    if (errno == EEXIST) {
        return Claim::Taken;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return Claim::Failed;
    }
    QFile file(candidate);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
        if (QFile::exists(candidate)) {
            return Claim::Taken;
        }
        *error = file.errorString();
        return Claim::Failed;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        *error = file.errorString();
        file.remove();
        return Claim::Failed;
    }
    return Claim::Done;
}

// Gives the file `from` the path, or the first free numbered name beside it; the name used
// in `claimedPath`. False with `error` and `errorNumber` set when no name could be claimed.
bool claimFreeName(const QByteArray& from, const QString& path, const QByteArray& bytes,
                   QString* claimedPath, QString* error, int* errorNumber) {
    for (int number = 1; number <= kMaxNameTries; ++number) {
        const QString candidate = numberedName(path, number);
        QString reason;
        switch (claimName(from, candidate, bytes, &reason)) {
            case Claim::Done:
                if (claimedPath != nullptr) {
                    *claimedPath = candidate;
                }
                return true;
            case Claim::Taken:
                continue;
            case Claim::Failed:
                *error = candidate + QStringLiteral(": ") + reason;
                *errorNumber = static_cast<int>(QFileDevice::WriteError);
                return false;
        }
    }
    *error = path + QStringLiteral(": no free name");
    *errorNumber = EEXIST;
    return false;
}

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
    // The clock's hours, minutes and seconds on 24 hours, whatever the regional format: a
    // 12-hour format would put a blank and "PM" into the name, and a name of a later hour sort
    // before one of the morning.
    const QString time = moment.time().toString(QStringLiteral("HH_mm_ss"));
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

bool WriteNewOwnerOnlyFile(const QString& path, const QByteArray& bytes, QString* writtenPath,
                           QString* errorText, int* errorNumber) {
    auto fail = [&](const QString& text, int number) {
        if (errorText != nullptr) {
            *errorText = text;
        }
        if (errorNumber != nullptr) {
            *errorNumber = number;
        }
        return false;
    };
    // The content goes to a temporary file beside the target first; a hard link then gives
    // it its name, which the system refuses when the name is taken: no file is ever replaced
    // and no reader sees half a file.
    QTemporaryFile temporary(path + QStringLiteral(".XXXXXX"));
    if (!temporary.open()) {
        return fail(temporary.errorString(), static_cast<int>(temporary.error()));
    }
    temporary.setPermissions(kOwnerOnly);
    if (temporary.write(bytes) != bytes.size() || !temporary.flush()) {
        return fail(temporary.errorString(), static_cast<int>(temporary.error()));
    }
    QString error;
    int number = 0;
    if (!claimFreeName(QFile::encodeName(temporary.fileName()), path, bytes, writtenPath, &error,
                       &number)) {
        return fail(error, number);
    }
    return true;
}

bool MoveToNewName(const QString& from, const QString& path, QString* movedPath) {
    QFile file(from);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QString error;
    int number = 0;
    QString moved;
    if (!claimFreeName(QFile::encodeName(from), path, file.readAll(), &moved, &error, &number)) {
        return false;
    }
    file.close();
    QFile::remove(from);
    if (movedPath != nullptr) {
        *movedPath = moved;
    }
    return true;
}

QByteArray TextForPeople(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines.toUtf8();
}
