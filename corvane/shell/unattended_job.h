#pragma once

#include <QString>

// The job of an unattended run: the command line's type letter chooses it (letter case
// ignored): "c" a folder sync, "g" an e-commerce table group, "n" a data-transfer profile,
// anything else a database sync named by the profile.

// What runs one kind of job. The shell runs database syncs through the configuration
// model; the other kinds are installed by the subsystems that provide them.
class JobRunner {
  public:
    virtual ~JobRunner() = default;
    // True when the job ran to a correct end; a failure is logged by the runner.
    virtual bool run(const QString& profile) = 0;
    // False when the configuration holds no job of that name: the run is refused before it
    // reaches the site.
    virtual bool exists(const QString& /*profile*/) { return true; }
};

enum class JobKind { DatabaseSync, FolderSync, EcommerceGroup, TransferProfile };

JobKind JobKindOf(const QString& runType);

// Installs the runner of a kind (not owned; nullptr uninstalls) and returns the previous.
JobRunner* InstallJobRunner(JobKind kind, JobRunner* runner);
// The runner installed for a kind, nullptr when none (the main window runs folder syncs
// through it).
JobRunner* InstalledJobRunner(JobKind kind);

// Runs the job of gstrRunType and gstrProfile. True when it ran to a correct end. A kind
// without a runner, and a job that fails, give false with a log line: an unattended run
// never reports success for a job that did not run.
bool SchedulerRun();

// Why the job of gstrRunType and gstrProfile cannot run in this application folder, in its
// user's words and naming the folder: a folder this account cannot read, a job that needs the
// site and a configuration with no
// site address, or a job the configuration does not hold. "" when it can run. A job started
// where the desktop session's folder is not found (another user's crontab, a missing
// CORVANE_HOME) meets no configuration, and must say so at once, not try a site that has
// no address. Without an open configuration no job exists; the folder is not created.
QString JobCannotRunHere();

// Where this account cannot read the application folder or its configuration database: the
// text that names the folder and says so, in the settings' language. "" when it can.
QString UnreadableFolderReport();

// One database sync by name through the configuration model. False (logged) when the work
// names are not set, the sync does not exist or its run failed.
bool SchedulerRunSpecifica(const QString& strSync);
