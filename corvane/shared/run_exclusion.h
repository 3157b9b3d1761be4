#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Whether a sync or folder sync is being run elsewhere at this moment: by the sibling
// scheduler program, which marks its running task in the schedule table (IsInExec), or by
// another unattended run of Corvane, whose main window's caption names its job. The captions
// of the other running instances come from the instance registry (platform/instances): an
// unattended run's caption holds gstrInstanceKey, its run slot, then TAB, the job type and
// TAB, the profile.

// True when the sync (`blnFolder` false) or folder sync (`blnFolder` true) named `strName`
// is being run by the scheduler program or by another unattended run. The test uses the
// type and name it looks for; the command line's gstrRunType and gstrProfile stay as they
// are. Never throws: a failure is logged and the answer found so far returned.
// Also True while another process holds the run exclusion of that job (below).
bool IsSyncInExecution(const QString& strName, bool blnFolder);

// The run that holds a job at this moment, as a refusal names it.
struct RunHolder {
    enum class Kind {
        Scheduler,    // the scheduler program marks it as its running task
        Job,          // an unattended run: `job` is its command line ("/Ordini/s")
        Interactive,  // the interactive program
        Unknown,      // a run that did not say what it is
    };
    Kind kind = Kind::Unknown;
    QString job;
    qint64 pid = 0;  // the holder's process, when known
};

// Who runs the sync or folder sync `strName` now (the tests of IsSyncInExecution, in its
// order); nullopt when nobody does. Never throws: a failure is logged.
std::optional<RunHolder> WhoRunsJob(const QString& strName, bool blnFolder);

// The refusal of a run of `strName` that `holder` holds: the name, a blank and the text
// naming the other run, in the current language.
QString RunningElsewhereText(const QString& strName, const RunHolder& holder);

// The kinds of job, each with run exclusions of its own: a sync, a folder sync and a
// data-transfer profile may share a name. A reset of a sync's data holds an exclusion of
// its own from its count of the web's changes to its end, beside the sync's.
enum class RunLockKind { Sync, FolderSync, TransferProfile, SyncReset };

// The exclusion one run of a sync or folder sync holds from its start to its end: an
// exclusive lock on a file of its own in the application folder. Taking it is atomic across
// processes, and the kernel lets it go when the holder ends, however it ends, so a killed
// run never blocks the next one.
class SyncRunLock {
  public:
    ~SyncRunLock();
    SyncRunLock(const SyncRunLock&) = delete;
    SyncRunLock& operator=(const SyncRunLock&) = delete;

  private:
    friend std::unique_ptr<SyncRunLock> TakeRunExclusion(const QString&, RunLockKind);
    friend std::unique_ptr<SyncRunLock> TakeJobExclusionOrRefuse(const QString&, RunLockKind);
    // `descriptor` -1: a take granted under the job's own exclusion, which holds the lock.
    SyncRunLock(int descriptor, bool forTheJob) : descriptor_(descriptor), forTheJob_(forTheJob) {}
    int descriptor_;
    bool forTheJob_;
};

// Takes the run exclusion of the sync (`blnFolder` false) or folder sync named `strName`
// (letter case ignored). Null when another run holds it, when the scheduler program marks
// the job as running, or when the lock file cannot be made (logged). The window titles of
// other runs are not asked: every run takes this exclusion, and a run that is being
// refused must not make the one that holds it refuse itself too.
std::unique_ptr<SyncRunLock> TakeRunExclusion(const QString& strName, bool blnFolder);
// The same for a job of any kind (the scheduler program runs syncs and folder syncs only).
std::unique_ptr<SyncRunLock> TakeRunExclusion(const QString& strName, RunLockKind kind);

// TakeRunExclusion, and when another run holds the job, its refusal: the name, a blank and
// the program's text, logged and shown as information (logged only in unattended runs).
std::unique_ptr<SyncRunLock> TakeRunExclusionOrRefuse(const QString& strName, bool blnFolder);
std::unique_ptr<SyncRunLock> TakeRunExclusionOrRefuse(const QString& strName, RunLockKind kind);

// The run exclusion of the job an unattended run was started for, taken before the run takes
// a run slot or names its job in the instance registry: a run refused for a job another run
// holds has taken nothing, and only the holder's entry names the job. While it is held, the
// takes of the same job in this process (the job's own run) are granted without a lock of
// their own. Null, with the refusal logged as TakeRunExclusionOrRefuse logs it, when
// another run holds the job.
std::unique_ptr<SyncRunLock> TakeJobExclusionOrRefuse(const QString& strName, RunLockKind kind);

// The captions among `captions` that hold `instanceKey` immediately followed by a run number
// from 1 to 20: the run numbers, and each caption with that text removed (letter case
// ignored), in the order found.
struct InstanceWindows {
    QList<int> numbers;
    QStringList titles;
};
InstanceWindows FindInstanceWindows(const QString& instanceKey, const QStringList& captions);
// The same over the captions of every other live instance.
InstanceWindows FindInstanceWindows(const QString& instanceKey);

// True when one of `titles` names a job of type `runType` and profile `profile`: a title,
// trimmed and without a leading TAB, whose part before the first TAB is the type and whose
// rest, TABs removed, is the profile (both trimmed, letter case ignored).
bool SplitTabList(const QStringList& titles, const QString& runType, const QString& profile);
