#pragma once

#include <QList>
#include <QString>

// Running instances of the program make their main window's caption known to each other
// (an unattended run names its job in it): one small file per process under
// $XDG_RUNTIME_DIR/corvane/, named by the pid. An entry whose process is gone, or whose
// pid now belongs to another process, is ignored and cleared by the next reader.
namespace platform::instances {

struct Instance {
    qint64 pid = 0;
    QString caption;
};

// This process's entry for as long as the object lives.
class Entry {
  public:
    explicit Entry(const QString& caption);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    bool setCaption(const QString& caption);
    const QString& caption() const { return caption_; }

  private:
    QString caption_;
};

// Every live instance but this process.
QList<Instance> otherInstances();

// The start time of process `pid` as the system counts it (clock ticks since boot), empty
// when there is no such process: with the pid it tells a live process from one whose pid
// was given to another since.
QString processStartTime(qint64 pid);

// The folder of the registry (created owner-only).
QString registryFolder();

// A session without a runtime folder (cron, some ssh logins) gets the one the registry falls
// back to, owner-only, named in XDG_RUNTIME_DIR for the libraries that look for it there.
// Call it before other threads start.
void provideRuntimeFolder();

}  // namespace platform::instances
