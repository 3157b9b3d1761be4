/*
 * Keeps a small file per process with its start time and caption, and lists the other processes by
 * reading those files back. Entry writes the file and removes it when destroyed; otherInstances
 * compares the stored start time with the one /proc gives now and deletes entries that do not
 * match. Both go through registryFolder, so XDG_RUNTIME_DIR must not change while an Entry lives.
 */
#include "platform/instances/instances.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <unistd.h>

namespace platform::instances {
namespace {

// The kernel's start time of a process (field 22 of /proc/PID/stat), so that a pid
// reused by another program is not taken for the instance that wrote the entry.
QString startTimeOf(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray text = stat.readAll();
    // The command name may itself hold blanks and parentheses, as in 42 (a (b) c) S 1, so the
    // fields are counted from the last closing one.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) {
        return {};
    }
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // After the command name the fields start at number 3; the start time is number 22.
    return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

QString entryPath(qint64 pid) {
    return registryFolder() + "/" + QString::number(pid);
}

bool writeEntry(const QString& caption) {
    const qint64 pid = ::getpid();
    QSaveFile file(entryPath(pid));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << startTimeOf(pid) << '\n' << caption;
    // QTextStream buffers, so without the flush the text could be missing from the file that
    // commit renames into place. Until that rename, readers see the old entry or none.
    out.flush();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.commit();
}

}  // namespace

QString processStartTime(qint64 pid) {
    return startTimeOf(pid);
}

namespace {

// The runtime folder of a session that names none.
QString fallbackRuntimeFolder() {
    return QDir::tempPath() + QString("/corvane-%1").arg(::getuid());
}

}  // namespace

void provideRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        return;
    }
    const QString folder = fallbackRuntimeFolder();
    QDir().mkpath(folder);
    // Fails when the folder could not be made, and the variable then stays unset.
    if (QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }
}

QString registryFolder() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty()) {
        base = fallbackRuntimeFolder();
    }
    const QString folder = base + "/corvane";
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

Entry::Entry(const QString& caption) : caption_(caption) {
    writeEntry(caption_);
}

Entry::~Entry() {
    // The file is named by the pid alone, so a process should hold one Entry at a time: a second
    // would share the file, and the first destroyed would remove it for both.
    QFile::remove(entryPath(::getpid()));
}

bool Entry::setCaption(const QString& caption) {
    caption_ = caption;
    return writeEntry(caption_);
}

QList<Instance> otherInstances() {
    QList<Instance> result;
    const qint64 self = ::getpid();
    const QDir folder(registryFolder());
    for (const QString& name : folder.entryList(QDir::Files)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        // Names that are not plain numbers, such as the temporary files of QSaveFile, are passed
        // over and left in place.
        if (!ok || pid == self) {
            continue;
        }
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        const qsizetype newline = text.indexOf('\n');
        const QString started = text.left(newline);
        const QString live = startTimeOf(pid);
        // An empty live time needs its own test, since it would equal an empty stored one. Stored
        // 5000 and live 5000 keep the entry; live 9000 deletes it.
        if (newline < 0 || live.isEmpty() || live != started) {
            file.remove();  // the process is gone or its pid was reused
            continue;
        }
        result.append({pid, text.mid(newline + 1)});
    }
    return result;
}

}  // namespace platform::instances
