#pragma once

#include <QString>

class Specifica;

// What a run of a database sync needs of subsystems built after the engine: they install
// their implementations at start-up, as the configuration model's engine is installed.

// The shell's run state and the mail of failure reports.
class SyncRunEnvironment {
  public:
    virtual ~SyncRunEnvironment() = default;
    // Whether failures are to be mailed.
    virtual bool mailOnSyncError() const = 0;
    // The flag that tells the editors and the exit question whether a sync runs.
    virtual bool syncIdle() const = 0;
    virtual void setSyncIdle(bool idle) = 0;
    // Mails `text` with the stored mail settings; `sync` may be null.
    virtual void sendMail(const QString& text, Specifica* sync) = 0;
    // The folder shared with the SQL Server store, from its settings; "" for none.
    virtual QString storeSharedFolder() const { return {}; }
};

// Installs `environment` (not owned) and returns the previous one; nullptr uninstalls.
// Without one no mail is asked for and the idle flag is not touched.
SyncRunEnvironment* InstallSyncRunEnvironment(SyncRunEnvironment* environment);
SyncRunEnvironment* syncRunEnvironment();

// What the write-back reports.
struct WriteBackOutcome {
    bool wasAnError = false;          // the write-back failed
    bool someRowsNotWritten = false;  // rows the source refused (see the log)
    qint64 rowsNotWritten = 0;        // how many web rows did not reach the source
    bool clearResultMessage = false;  // no final message box after this write-back
};

// The write-back of the web's changes into the source database (the shadow table's rows of
// origin "Rem"), the component chosen by the source's kind ("SQL SERVER", "ACCESS",
// "ORACLE", "OTHER"); it settles the web rows after writing them.
class SyncWriteBack {
  public:
    virtual ~SyncWriteBack() = default;
    virtual WriteBackOutcome writeBack(Specifica& sync, const QString& serverKind) = 0;
};

// Installs `writeBack` (not owned) and returns the previous one; nullptr uninstalls.
// Without one a sync whose mode asks for a write-back does not run.
SyncWriteBack* InstallSyncWriteBack(SyncWriteBack* writeBack);
SyncWriteBack* syncWriteBack();

// Sends a mail through the installed environment; without one the mail is skipped with a
// log line. Always false, as no caller reads it.
bool Sendmail(const QString& text, Specifica* sync);
