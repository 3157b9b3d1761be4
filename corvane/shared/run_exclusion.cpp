#include "corvane/shared/run_exclusion.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <chrono>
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
#include "platform/clock/clock.h"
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

// Whether the scheduler program and the other runs' captions know jobs of `kind`.
bool scheduledKind(RunLockKind kind) {
    return kind == RunLockKind::Sync || kind == RunLockKind::FolderSync;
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
                         : kind == RunLockKind::SyncReset       ? "r-"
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

// The holder a lock file names: "<pid>\t<job>" as the holder wrote it (the job empty for
// the interactive program).
RunHolder holderFromLockFile(int descriptor) {
    char buffer[512];
    const ssize_t read = ::pread(descriptor, buffer, sizeof buffer, 0);
    RunHolder holder;
    holder.kind = RunHolder::Kind::Unknown;
    if (read <= 0) {
        return holder;
    }
    const QString text = QString::fromUtf8(buffer, static_cast<qsizetype>(read));
    const qsizetype tab = text.indexOf(u'\t');
    bool numeric = false;
    const qint64 pid = text.left(tab).toLongLong(&numeric);
    if (tab < 0 || !numeric || pid <= 0) {
        return holder;
    }
    holder.pid = pid;
    holder.job = text.mid(tab + 1).trimmed();
    holder.kind = holder.job.isEmpty() ? RunHolder::Kind::Interactive : RunHolder::Kind::Job;
    return holder;
}

// True when the description names a process that is alive.
bool namesLiveProcess(const RunHolder& holder) {
    return holder.pid > 0 && !platform::instances::processStartTime(holder.pid).isEmpty();
}

// The run that holds the job's lock file from another open description; nullopt when none.
// The holder writes its description right after it takes the lock and clears it before it
// lets go, so a description that names no live process is either not written yet or the
// one a killed holder left: it is read again for a while, and a holder that never names
// itself is given as unknown, never as a run that is gone.
std::optional<RunHolder> lockHolder(const QString& strName, RunLockKind kind) {
    QString error;
    const int descriptor = openLockFile(strName, kind, &error);
    if (descriptor < 0) {
        throw std::runtime_error(error.toStdString());
    }
    constexpr int kReads = 50;
    std::optional<RunHolder> holder;
    bool asked = true;
    for (int read = 0; read < kReads; ++read) {
        struct flock probe = wholeFile(F_WRLCK);
        asked = ::fcntl(descriptor, F_OFD_GETLK, &probe) == 0;
        if (!asked || probe.l_type == F_UNLCK) {
            holder.reset();
            break;
        }
        holder = holderFromLockFile(descriptor);
        if (holder->kind != RunHolder::Kind::Unknown && namesLiveProcess(*holder)) {
            break;
        }
        holder = RunHolder{};
        platform::clock::sleep(std::chrono::milliseconds(20));
    }
    ::close(descriptor);
    if (!asked) {
        throw std::runtime_error("IsSyncInExecution: the run lock cannot be tested");
    }
    return holder;
}

// Another unattended run whose caption names the job.
std::optional<RunHolder> captionHolder(const QString& strName, bool blnFolder) {
    const QString runType = blnFolder ? QStringLiteral("c") : QStringLiteral("s");
    for (const platform::instances::Instance& instance : platform::instances::otherInstances()) {
        if (SplitTabList(FindInstanceWindows(gstrInstanceKey, {instance.caption}).titles, runType,
                         strName)) {
            return RunHolder{RunHolder::Kind::Job,
                             QLatin1Char('/') + strName.trimmed() + QLatin1Char('/') + runType,
                             instance.pid};
        }
    }
    return std::nullopt;
}

// What this process writes into a lock it holds, for a refused run to name it.
QByteArray thisRunsDescription() {
    const QString job =
        gblnSilentMode && !gstrProfile.trimmed().isEmpty()
            ? QLatin1Char('/') + gstrProfile.trimmed() + QLatin1Char('/') + gstrRunType
            : QString();
    return QByteArray::number(static_cast<qint64>(::getpid())) + '\t' + job.toUtf8() + '\n';
}

QString runningText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

}  // namespace

namespace {

// Who runs the job of `kind` named `strName`: the scheduler and other runs' captions know
// syncs and folder syncs only, every kind has its lock.
std::optional<RunHolder> whoRunsJob(const QString& strName, RunLockKind kind) {
    std::optional<RunHolder> holder;
    const bool folder = kind == RunLockKind::FolderSync;
    try {
        if (scheduledKind(kind) && markedByScheduler(strName, folder)) {
            return RunHolder{RunHolder::Kind::Scheduler, {}, 0};
        }
        // The lock's holder is the run that holds the job; a caption that names the job
        // only tells of a run that has not said so in the lock (yet).
        holder = lockHolder(strName, kind);
        if (!holder && scheduledKind(kind)) {
            // Another unattended run of the same job. The type and name looked for stay
            // local: the command line's own type and profile decide how this run ends.
            holder = captionHolder(strName, folder);
        }
    } catch (const std::exception& error) {
        WriteLog(QString::fromStdString(error.what()));
    } catch (...) {
        WriteLog(QStringLiteral("IsSyncInExecution"));
    }
    return holder;
}

}  // namespace

std::optional<RunHolder> WhoRunsJob(const QString& strName, bool blnFolder) {
    return whoRunsJob(strName, kindOf(blnFolder));
}

bool IsSyncInExecution(const QString& strName, bool blnFolder) {
    return WhoRunsJob(strName, blnFolder).has_value();
}

QString RunningElsewhereText(const QString& strName, const RunHolder& holder) {
    QString text;
    switch (holder.kind) {
        case RunHolder::Kind::Scheduler:
            text = runningText("strmsg12",
                               "non può essere sincronizzato perchè in questo momento è "
                               "sincronizzato dal schedulatore. Riprova più tardi!");
            break;
        case RunHolder::Kind::Job:
            text = runningText("strrunjob",
                               "non può essere sincronizzato perché in questo momento lo sta "
                               "sincronizzando il job %1 (processo %2). Riprova più tardi!")
                       .arg(holder.job)
                       .arg(holder.pid);
            break;
        case RunHolder::Kind::Interactive:
            text = runningText("strrunprogram",
                               "non può essere sincronizzato perché in questo momento lo sta "
                               "sincronizzando il programma Corvane aperto (processo %1). "
                               "Riprova più tardi!")
                       .arg(holder.pid);
            break;
        case RunHolder::Kind::Unknown:
            text = runningText("strrunother",
                               "non può essere sincronizzato perché in questo momento lo sta "
                               "sincronizzando un'altra esecuzione di Corvane. Riprova più "
                               "tardi!");
            break;
    }
    return strName + u' ' + text;
}

namespace {

// The lock file of the job this unattended run was started for, while its exclusion is held.
QString jobLockFile;

}  // namespace

SyncRunLock::~SyncRunLock() {
    if (forTheJob_) {
        jobLockFile.clear();
    }
    if (descriptor_ >= 0) {
        // The description goes first, while the lock is still held: a run refused later
        // never reads the name of a run that has let the job go.
        (void)::ftruncate(descriptor_, 0);
        ::close(descriptor_);  // closing the last descriptor lets the lock go
    }
}

std::unique_ptr<SyncRunLock> TakeRunExclusion(const QString& strName, bool blnFolder) {
    return TakeRunExclusion(strName, kindOf(blnFolder));
}

namespace {

// The lock on the job's file, held by a new open description; -1 when another run holds it
// or the file cannot be made (logged).
int lockJobFile(const QString& strName, RunLockKind kind) {
    QString error;
    const int descriptor = openLockFile(strName, kind, &error);
    if (descriptor < 0) {
        WriteLog(error);
        return -1;
    }
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(descriptor, F_OFD_SETLK, &lock) != 0) {
        ::close(descriptor);
        return -1;
    }
    // The holder names itself in the file, so that a run it turns away can say which run
    // holds the job. A failed write only makes that refusal less precise.
    const QByteArray description = thisRunsDescription();
    if (::ftruncate(descriptor, 0) != 0 ||
        ::pwrite(descriptor, description.constData(), static_cast<size_t>(description.size()), 0) !=
            description.size()) {
        WriteLog(lockFilePath(strName, kind) + QStringLiteral(": ") +
                 QString::fromLocal8Bit(strerror(errno)));
    }
    return descriptor;
}

void logRefusal(const QString& strName, RunLockKind kind) {
    const QString text = RunningElsewhereText(
        strName, whoRunsJob(strName, kind).value_or(RunHolder{RunHolder::Kind::Unknown, {}, 0}));
    WriteLog(text);
    ShowMessage(text, 64);
}

}  // namespace

std::unique_ptr<SyncRunLock> TakeRunExclusion(const QString& strName, RunLockKind kind) {
    std::unique_ptr<SyncRunLock> exclusion;
    if (!jobLockFile.isEmpty() && jobLockFile == lockFilePath(strName, kind)) {
        // The job's own run: its exclusion was taken when the run started.
        exclusion.reset(new SyncRunLock(-1, false));
    } else {
        const int descriptor = lockJobFile(strName, kind);
        if (descriptor < 0) {
            return nullptr;
        }
        exclusion.reset(new SyncRunLock(descriptor, false));
    }
    if (!scheduledKind(kind)) {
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
        logRefusal(strName, kind);
    }
    return exclusion;
}

std::unique_ptr<SyncRunLock> TakeJobExclusionOrRefuse(const QString& strName, RunLockKind kind) {
    std::unique_ptr<SyncRunLock> exclusion = TakeRunExclusion(strName, kind);
    if (!exclusion) {
        logRefusal(strName, kind);
        return nullptr;
    }
    if (exclusion->descriptor_ >= 0) {
        exclusion->forTheJob_ = true;
        jobLockFile = lockFilePath(strName, kind);
    }
    return exclusion;
}
