#include "corvane/shared/run_exclusion.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/appfolder/appfolder.h"
#include "platform/instances/instances.h"

namespace {

constexpr int kHighestRunNumber = 20;

// The run number written right after the key at `at`, as the text it is written with.
std::optional<QString> runNumberAt(const QString& caption, qsizetype at) {
    QString digits;
    while (at < caption.size() && digits.size() < 2 && caption[at].isDigit()) {
        digits += caption[at++];
    }
    // "12" is run 12; "25" is run 2 followed by a 5.
    while (!digits.isEmpty()) {
        const int number = digits.toInt();
        if (number >= 1 && number <= kHighestRunNumber) {
            return digits;
        }
        digits.chop(1);
    }
    return std::nullopt;
}

// Blanks only, as the captions are written; a TAB is a separator.
QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ') {
        ++begin;
    }
    while (end > begin && text[end - 1] == u' ') {
        --end;
    }
    return text.mid(begin, end - begin);
}

}  // namespace

InstanceWindows FindInstanceWindows(const QString& instanceKey, const QStringList& captions) {
    InstanceWindows found;
    for (const QString& caption : captions) {
        qsizetype at = caption.indexOf(instanceKey, 0, Qt::CaseInsensitive);
        while (at >= 0) {
            if (const std::optional<QString> number =
                    runNumberAt(caption, at + instanceKey.size())) {
                QString title = caption;
                title.remove(instanceKey + *number, Qt::CaseInsensitive);
                found.numbers.append(number->toInt());
                found.titles.append(title);
                break;
            }
            at = caption.indexOf(instanceKey, at + 1, Qt::CaseInsensitive);
        }
    }
    return found;
}

InstanceWindows FindInstanceWindows(const QString& instanceKey) {
    QStringList captions;
    for (const platform::instances::Instance& instance : platform::instances::otherInstances()) {
        captions.append(instance.caption);
    }
    return FindInstanceWindows(instanceKey, captions);
}

bool SplitTabList(const QStringList& titles, const QString& runType, const QString& profile) {
    const QString wantedType = runType.trimmed();
    const QString wantedProfile = profile.trimmed();
    for (const QString& title : titles) {
        QString text = trimBlanks(title);
        if (text.startsWith(u'\t')) {
            text.remove(0, 1);
        }
        const qsizetype tab = text.indexOf(u'\t');
        if (tab < 0) {
            continue;
        }
        const QString type = text.left(tab).trimmed();
        QString rest = text.mid(tab + 1);
        rest.remove(u'\t');
        if (type.compare(wantedType, Qt::CaseInsensitive) == 0 &&
            rest.trimmed().compare(wantedProfile, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

namespace {

// True when the scheduler program marks the job as its running task. Throws on failure.
bool markedByScheduler(const QString& strName, bool blnFolder) {
    // Jet's "= true" is "<> 0" here: Booleans are stored as 1 and 0, any non-zero is true.
    const QString runningTasks =
        QStringLiteral(
            "(select scheduler.sync from scheduler where scheduler.IsInExec <> 0 "
            "and scheduler.sync=") +
        SqlText(strName) + QStringLiteral(")");
    const QString sql = blnFolder ? QStringLiteral(
                                        "Select PRG_Cartelli.[name] from PRG_Cartelli where "
                                        "PRG_Cartelli.name in ") +
                                        runningTasks
                                  : QStringLiteral(
                                        "Select PRG_Specifiche.id_oggetto from PRG_Specifiche "
                                        "where PRG_Specifiche.id_oggetto in ") +
                                        runningTasks;
    if (gcnnLocale == nullptr) {
        throw std::runtime_error("The configuration database is not open.");
    }
    platform::ado::Recordset rst;
    if (!rst.Open(sql, *gcnnLocale)) {
        throw std::runtime_error(rst.LastError().toStdString());
    }
    return !rst.Eof();
}

RunLockKind kindOf(bool blnFolder) {
    return blnFolder ? RunLockKind::FolderSync : RunLockKind::Sync;
}

// One lock file per job and kind, named by the kind's command-line letter; names compare
// without case, so the file's name is made of the lower-cased name's bytes in hexadecimal
// (any character can stand in a name).
QString lockFilePath(const QString& strName, RunLockKind kind) {
    const char* letter = kind == RunLockKind::FolderSync        ? "c-"
                         : kind == RunLockKind::TransferProfile ? "n-"
                                                                : "s-";
    return platform::appFile(QStringLiteral("RunLocks/")) + QLatin1String(letter) +
           QString::fromLatin1(strName.trimmed().toLower().toUtf8().toHex()) +
           QStringLiteral(".lock");
}

// The open lock file, or -1 (the reason in `error`).
int openLockFile(const QString& strName, RunLockKind kind, QString* error) {
    const QString path = lockFilePath(strName, kind);
    if (!platform::makeOwnerOnlyFolder(platform::appFile(QStringLiteral("RunLocks")))) {
        *error = path + QStringLiteral(": the folder cannot be created");
        return -1;
    }
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
    }
    return descriptor;
}

// A write lock on the whole file, owned by the open file description: a test of it takes
// nothing, so a look from another window never makes a starting run fail.
struct flock wholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

// True when another open description of the job's lock file holds it.
bool heldElsewhere(const QString& strName, bool blnFolder) {
    QString error;
    const int descriptor = openLockFile(strName, kindOf(blnFolder), &error);
    if (descriptor < 0) {
        throw std::runtime_error(error.toStdString());
    }
    struct flock probe = wholeFile(F_WRLCK);
    const bool asked = ::fcntl(descriptor, F_OFD_GETLK, &probe) == 0;
    ::close(descriptor);
    if (!asked) {
        throw std::runtime_error("IsSyncInExecution: the run lock cannot be tested");
    }
    return probe.l_type != F_UNLCK;
}

}  // namespace

bool IsSyncInExecution(const QString& strName, bool blnFolder) {
    bool running = false;
    try {
        running = markedByScheduler(strName, blnFolder);
        // Another unattended run of the same job. The type and name looked for stay local:
        // the command line's own type and profile decide how this run ends.
        const QString runType = blnFolder ? QStringLiteral("c") : QStringLiteral("s");
        if (SplitTabList(FindInstanceWindows(gstrInstanceKey).titles, runType, strName)) {
            running = true;
        }
        if (!running && heldElsewhere(strName, blnFolder)) {
            running = true;
        }
    } catch (const std::exception& error) {
        WriteLog(QString::fromStdString(error.what()));
    } catch (...) {
        WriteLog(QStringLiteral("IsSyncInExecution"));
    }
    return running;
}

SyncRunLock::~SyncRunLock() {
    ::close(descriptor_);  // closing the last descriptor lets the lock go
}

std::unique_ptr<SyncRunLock> TakeRunExclusion(const QString& strName, bool blnFolder) {
    return TakeRunExclusion(strName, kindOf(blnFolder));
}

std::unique_ptr<SyncRunLock> TakeRunExclusion(const QString& strName, RunLockKind kind) {
    QString error;
    const int descriptor = openLockFile(strName, kind, &error);
    if (descriptor < 0) {
        WriteLog(error);
        return nullptr;
    }
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(descriptor, F_OFD_SETLK, &lock) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    std::unique_ptr<SyncRunLock> exclusion(new SyncRunLock(descriptor));
    if (kind == RunLockKind::TransferProfile) {
        return exclusion;
    }
    try {
        if (markedByScheduler(strName, kind == RunLockKind::FolderSync)) {
            return nullptr;
        }
    } catch (const std::exception& failure) {
        // The test of the schedule table is the lesser half: the lock stands for every run
        // of this program, so a failed query is logged and the run goes on.
        WriteLog(QString::fromStdString(failure.what()));
    }
    return exclusion;
}

std::unique_ptr<SyncRunLock> TakeRunExclusionOrRefuse(const QString& strName, bool blnFolder) {
    return TakeRunExclusionOrRefuse(strName, kindOf(blnFolder));
}

std::unique_ptr<SyncRunLock> TakeRunExclusionOrRefuse(const QString& strName, RunLockKind kind) {
    std::unique_ptr<SyncRunLock> exclusion = TakeRunExclusion(strName, kind);
    if (!exclusion) {
        const QString text =
            strName + QLatin1Char(' ') +
            TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                            QStringLiteral("strmsg12"),
                            QStringLiteral("non può essere sincronizzato perchè in questo "
                                           "momento è sincronizzato dal schedulatore. Riprova "
                                           "più tardi!"));
        WriteLog(text);
        ShowMessage(text, 64);
    }
    return exclusion;
}
