#include "corvane/engine/exchange_record.h"

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_folders.h"
#include "platform/appfolder/appfolder.h"
#include "platform/instances/instances.h"

namespace {

// A file the site will not delete (it lost it, or keeps refusing) is given up after so
// many runs have tried.
constexpr int kDeleteAttempts = 3;

// All the deletes of one run together hold it this long at most: a site that does not
// answer them has what is left deleted by later runs.
constexpr std::chrono::milliseconds kCleanUpTime = std::chrono::seconds(5);

// The time this run's deletes have taken so far.
std::chrono::milliseconds& cleanUpSpent() {
    static std::chrono::milliseconds spent{0};
    return spent;
}

struct Entry {
    int failedDeletes = 0;
    QString name;
};

struct Record {
    QString processStart;
    QList<Entry> entries;
};

QString recordFolder() {
    return GetAppPath() + QStringLiteral("/ExchangeFiles");
}

QString ownRecordPath() {
    return recordFolder() + QLatin1Char('/') + QString::number(::getpid());
}

// The records are read and written by one process at a time.
class RecordLock {
  public:
    RecordLock() {
        platform::makeOwnerOnlyFolder(recordFolder());
        lock_.lock();
    }

  private:
    QLockFile lock_{recordFolder() + QStringLiteral("/.lock")};
};

Record readRecord(const QString& path) {
    Record record;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return record;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    record.processStart = lines.value(0);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype tab = lines.at(i).indexOf(QLatin1Char('\t'));
        if (tab > 0) {
            record.entries.append({lines.at(i).left(tab).toInt(), lines.at(i).mid(tab + 1)});
        }
    }
    return record;
}

// Writes `record` whole in place of the old one, or removes the file when it names nothing.
void writeRecord(const QString& path, const Record& record) {
    if (record.entries.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    QByteArray text = record.processStart.toUtf8() + '\n';
    for (const Entry& entry : record.entries) {
        text += QByteArray::number(entry.failedDeletes) + '\t' + entry.name.toUtf8() + '\n';
    }
    file.write(text);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.commit();
}

QString ownStart() {
    return platform::instances::processStartTime(::getpid());
}

enum class Deletion {
    Done,      // deleted, or the site has no such file
    Refused,   // the site answered with a refusal
    Deferred,  // no answer in time, or no time left to this run's clean-up
};

// Deletes one file of the sync area within what is left of the run's clean-up time; the
// file requests speak to web database 1, and the run's own stays the current one. `err`
// receives the failure's text.
Deletion deleteOnSite(const QString& remoteName, QString& err) {
    const std::chrono::milliseconds left = kCleanUpTime - cleanUpSpent();
    if (left <= std::chrono::milliseconds::zero()) {
        err.clear();
        return Deletion::Deferred;
    }
    const int webDatabase = glngWebDatabase;
    QElapsedTimer clock;
    clock.start();
    const SyncFileDeletion result = DeleteSyncAreaFile(remoteName, left, err);
    cleanUpSpent() += std::chrono::milliseconds(clock.elapsed());
    glngWebDatabase = webDatabase;
    switch (result) {
        case SyncFileDeletion::Deleted:
        case SyncFileDeletion::Gone:
            return Deletion::Done;
        case SyncFileDeletion::Failed:
            break;
    }
    return cleanUpSpent() >= kCleanUpTime ? Deletion::Deferred : Deletion::Refused;
}

QString failedDeleteText() {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                           QStringLiteral("strmsg30"),
                           QStringLiteral("Il file di scambio non è stato cancellato dal sito: "));
}

void logFailedDelete(const QString& remoteName, const QString& err) {
    WriteLog(failedDeleteText() + remoteName + QStringLiteral(" - ") + err);
}

}  // namespace

QString FailedExchangeDeleteTemplate() {
    return failedDeleteText() + QStringLiteral("%1");
}

void RecordExchangeFile(const QString& remoteName) {
    const RecordLock lock;
    Record record = readRecord(ownRecordPath());
    if (record.processStart != ownStart()) {
        // A record of an earlier process with this pid: its names stay to be deleted.
        record.processStart = ownStart();
    }
    for (const Entry& entry : record.entries) {
        if (entry.name == remoteName) {
            return;
        }
    }
    record.entries.append({0, remoteName});
    writeRecord(ownRecordPath(), record);
}

bool RemoveExchangeFile(const QString& remoteName) {
    const RecordLock lock;
    Record record = readRecord(ownRecordPath());
    const qsizetype recorded =
        record.entries.removeIf([&](const Entry& entry) { return entry.name == remoteName; });
    if (recorded == 0) {
        return true;  // the run never had the site write it
    }
    QString err;
    if (deleteOnSite(remoteName, err) != Deletion::Done) {
        if (gblnAppRunning && !err.isEmpty()) {
            logFailedDelete(remoteName, err);
        }
        return false;
    }
    writeRecord(ownRecordPath(), record);
    return true;
}

void RemoveDeadRunsExchangeFiles() {
    cleanUpSpent() = std::chrono::milliseconds::zero();
    const RecordLock lock;
    const QDir folder(recordFolder());
    const qint64 self = ::getpid();
    for (const QString& name : folder.entryList(QDir::Files)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok) {
            continue;
        }
        const QString path = folder.filePath(name);
        Record record = readRecord(path);
        const bool alive = !record.processStart.isEmpty() &&
                           platform::instances::processStartTime(pid) == record.processStart;
        // This process runs one sync at a time: what its record names is of runs before.
        if (alive && pid != self) {
            continue;
        }
        QList<Entry> kept;
        for (Entry entry : record.entries) {
            if (!gblnAppRunning) {
                kept.append(entry);
                continue;
            }
            QString err;
            const Deletion deletion = deleteOnSite(entry.name, err);
            if (deletion == Deletion::Done) {
                continue;
            }
            if (!err.isEmpty()) {
                logFailedDelete(entry.name, err);
            }
            // Only a refusal counts: a site that did not answer in time has not been asked.
            if (deletion == Deletion::Deferred || ++entry.failedDeletes < kDeleteAttempts) {
                kept.append(entry);
            }
        }
        record.entries = kept;
        writeRecord(path, record);
    }
}
