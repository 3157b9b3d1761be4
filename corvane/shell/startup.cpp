#include "corvane/shell/startup.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <optional>

#include "corvane/shared/database_templates.h"
#include "corvane/shared/failure_for_user.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/log_following.h"
#include "corvane/shared/qt_translations.h"
#include "corvane/shared/run_exclusion.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/command_line.h"
#include "corvane/shell/compaction.h"
#include "corvane/shell/engine_setup.h"
#include "corvane/shell/job_report.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/login_window.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/migration.h"
#include "corvane/shell/regional_settings.h"
#include "corvane/shell/relogin.h"
#include "corvane/shell/run_slots.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/startup_reports.h"
#include "corvane/shell/store_settings.h"
#include "corvane/shell/unattended_job.h"
#include "platform/ado/connection.h"
#include "platform/instances/instances.h"
#include "platform/settings/settings.h"

#ifdef CORVANE_HAVE_ENGINE
#include "corvane/engine/engine_globals.h"
#include "corvane/engine/exchange_record.h"
#endif
#ifdef CORVANE_HAVE_MODEL
#include "corvane/model/gruppi.h"
#include "corvane/model/lookups_model.h"
#include "corvane/shared/lookups.h"
#endif

namespace {

std::unique_ptr<platform::instances::Entry> instanceEntry;
std::unique_ptr<MainWindow> mainWindow;
// The command line of an unattended run, as its failure report names it; "" interactively.
QString jobCommandLine;

struct StartupFailure {
    QString text;
};

// The run slot of this process, freed when the run ends however it ends. The slot's entry in
// the instance registry goes with it, in the same transaction: a run that takes the slot
// next never shares it with this one, still finishing its work.
class RunSlot {
  public:
    RunSlot() = default;
    RunSlot(const RunSlot&) = delete;
    RunSlot& operator=(const RunSlot&) = delete;
    ~RunSlot() { release(); }
    void hold(int slot) { slot_ = slot; }
    void release() {
        if (slot_ > 0) {
            FreeRunSlot(slot_, [] { instanceEntry.reset(); });
            slot_ = 0;
        }
    }

  private:
    int slot_ = 0;
};

// What an unattended run holds from its start to its end: the exclusion of its job, then its
// run slot (given back first).
struct UnattendedHold {
    bool jobTaken = false;  // the job's exclusion was asked for (e-commerce groups have none)
    std::unique_ptr<SyncRunLock> exclusion;
    RunSlot slot;
};

// The run exclusion an unattended job takes before its slot: none for an e-commerce group,
// whose syncs take their own.
std::optional<RunLockKind> jobLockKind(JobKind kind) {
    switch (kind) {
        case JobKind::DatabaseSync:
            return RunLockKind::Sync;
        case JobKind::FolderSync:
            return RunLockKind::FolderSync;
        case JobKind::TransferProfile:
            return RunLockKind::TransferProfile;
        case JobKind::EcommerceGroup:
            break;
    }
    return std::nullopt;
}

QString setting(const QString& section, const QString& key, const QString& fallback) {
    return platform::getSetting(AppTitle(), section, key, fallback);
}

void require(bool ok, const QString& text) {
    if (!ok) {
        throw StartupFailure{text};
    }
}

// The general closing texts of a failed run, which say that it failed but not why, the
// clean-up that follows a failure, which is not why, and the counts of what a folder sync left
// out, which the line gives after the reason.
QStringList closingTexts() {
    QStringList texts{TranslateString(
        QStringLiteral("modsync"), QStringLiteral("vars"), QStringLiteral("strmsg4"),
        QStringLiteral("Errore nell procedura di sincronizzazione."))};
    const auto folderText = [](const char* key, const char* italian) {
        return TranslateString(QStringLiteral("moddirsync"), QStringLiteral("vars"),
                               QString::fromLatin1(key), QString::fromUtf8(italian));
    };
    texts << folderText("strmsg3", "Errore nell procedura di sincronizzazione.")
          << folderText("strnomilocali",
                        "Nomi rimasti solo in locale: %1. Visualizzare il log per dettagli!")
          << folderText("strnomiweb",
                        "Nomi rimasti solo sul WEB: %1. Visualizzare il log per dettagli!")
          << folderText("strscartate",
                        "Modifiche scartate dalla regola dei conflitti: %1. Visualizzare il log "
                        "per dettagli!");
#ifdef CORVANE_HAVE_ENGINE
    texts << RowCountsTemplate() << FailedExchangeDeleteTemplate();
#endif
    return texts;
}

// Why the job failed: the failure in its user's words when a step told it, else the log's
// newest text that says more than that the run failed.
QString jobFailureReason() {
    const QString told = FailureForUser();
    return told.isEmpty() ? FailureReason(RecentLogTexts(), closingTexts()) : told;
}

// An unattended run that fails says so on the standard error, in one line: cron mails it.
// Called while the configuration is still open, for the texts in the user's language.
void reportJobFailure(const QString& why = {}) {
    if (!jobCommandLine.isEmpty()) {
        ReportJobFailure(jobCommandLine, why.isEmpty() ? jobFailureReason() : why);
    }
}

// Ends a start that failed: the report of an unattended run, then the program's end.
int endFailedStart(int status, const QString& why = {}) {
    reportJobFailure(why);
    EndProgram();
    return status;
}

int failurePath(const QString& text) {
    ReportStartupFailure(text);
    return endFailedStart(kExitFailed, text);
}

// The log's last line of a job: its name and type in the text of `key`.
QString jobEndText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modmain"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian))
        .arg(gstrProfile, gstrRunType);
}

// Opens the configuration when the application folder holds one; creates nothing.
void openConfigurationIfAny() {
    if (LocalConfigurationExists()) {
        OpenLocaleConnection();
    }
}

// Ends an unattended start that cannot use its application folder before anything is made
// in it: a command line that is not the program's (its usage), and a job where there is no
// configuration (no job exists there). A cron line under the wrong HOME thus leaves no
// folder behind. nullopt when the start goes on.
std::optional<int> endBeforeTheFolder(const QString& commandLine) {
    const ParsedCommandLine parsed = parseCommandLine(commandLine);
    switch (parsed.outcome) {
        case ParsedCommandLine::Outcome::Compact:
            return std::nullopt;
        case ParsedCommandLine::Outcome::Job:
            // A configuration this account cannot read is none for the job: said at once.
            if (LocalConfigurationExists() && UnreadableFolderReport().isEmpty()) {
                return std::nullopt;
            }
            break;
        case ParsedCommandLine::Outcome::Usage:
            // The usage text on the standard error says what is wrong with the line.
            openConfigurationIfAny();
            ParseCommandLine(commandLine, gstrProfile, gstrRunType);
            gblnSilentMode = true;
            EndProgram();
            return kExitUsage;
    }
    gstrProfile = parsed.profile;
    gstrRunType = parsed.type;
    const QString why = JobCannotRunHere();
    ReportJobFailure(jobCommandLine, why, false);
    EndProgram();
    return kExitFailed;
}

// Takes the exclusion of the job the command line names (a lock on a file of its own, which
// waits for nothing), so that a second run of a job is refused at once even while another
// run's long write keeps the configuration database busy. From here on the run's log goes
// to its file line by line: a wait that follows for that write is read there while it lasts.
// The status of the refused start, or nullopt when the start goes on.
std::optional<int> takeTheJob(const QString& commandLine, UnattendedHold& hold) {
    const ParsedCommandLine parsed = parseCommandLine(commandLine);
    if (hold.jobTaken || parsed.outcome != ParsedCommandLine::Outcome::Job) {
        return std::nullopt;
    }
    hold.jobTaken = true;
    gstrProfile = parsed.profile;
    gstrRunType = parsed.type;
    if (const std::optional<RunLockKind> lockKind = jobLockKind(JobKindOf(gstrRunType))) {
        hold.exclusion = TakeJobExclusionOrRefuse(gstrProfile, *lockKind);
        if (!hold.exclusion) {
            return endFailedStart(kExitFailed);
        }
    }
    FollowLogInFile();
    return std::nullopt;
}

// The unattended run from its hidden main window's load to its unload.
int runUnattended(RunSlot& slot) {
    // The job's log goes to its file line by line: a run that hangs or is killed leaves
    // what it did so far.
    FollowLogInFile();
    if (!instanceEntry) {
        instanceEntry = std::make_unique<platform::instances::Entry>(
            SilentCaption(gstrInstanceKey, glngCommId, gstrRunType, gstrProfile));
    } else {
        instanceEntry->setCaption(
            SilentCaption(gstrInstanceKey, glngCommId, gstrRunType, gstrProfile));
    }
    LoginSetup setup;
    const QString lower = gstrRunType.toLower();
    if (lower == QStringLiteral("c") || lower == QStringLiteral("s") ||
        lower == QStringLiteral("g")) {
        if (!ReLogin(setup)) {
            setup.blnUnloadMain = true;
        }
    }
    bool succeeded = false;
    QString why;
    if (setup.blnUnloadMain) {
        why = jobFailureReason();
        WriteLog(jobEndText("strjobnotrun",
                            "Il job \"%1\" (%2) non è stato eseguito: la preparazione dopo "
                            "l'accesso al sito non è riuscita."));
    } else {
        succeeded = SchedulerRun();
        if (!succeeded) {
            why = jobFailureReason();
        }
        WriteLog(succeeded ? jobEndText("strjobok", "Il job \"%1\" (%2) è terminato correttamente.")
                           : jobEndText("strjobko", "Il job \"%1\" (%2) non è riuscito."));
    }
    slot.release();
    UnloadMainWindow(true);
    if (!succeeded) {
        reportJobFailure(why);
    } else {
        // A job that ended well may still have left rows, values or names out of the sync:
        // cron mails the line that says so, as it mails a failure's.
        ReportJobTally(jobCommandLine);
    }
    EndProgram();
    return succeeded ? kExitOk : kExitFailed;
}

int startup(const QStringList& arguments, UnattendedHold& hold) {
    const QString language = setting(QStringLiteral("Startup"), QStringLiteral("Language"), {});
    gstrLanguage = language.isEmpty() ? QStringLiteral("italian") : language;
    // The first box may come before the main window (the compaction question): its buttons
    // already speak the program's language.
    LoadQtTranslations(gstrLanguage);
    if (IsHelpRequest(arguments)) {
        // Asked for, the usage is an answer, not a failure: on the standard output, in the
        // configuration's language when there is one, and nothing else is started.
        openConfigurationIfAny();
        const QString usage = HelpText();
        std::fprintf(stdout, "%s\n", usage.toLocal8Bit().constData());
        std::fflush(stdout);
        EndProgram();
        return kExitOk;
    }
    ReadStartupSettings();
    SetWorkNames(false, 0);
    InstallRunServices();
    // The option that lets one run's deletions through is a word of its own, read apart from
    // the job it goes with; alone it names no job, and the line is not the program's.
    QStringList jobWords = arguments;
    gblnAllowDeletions = jobWords.removeAll(QString::fromLatin1(kAllowDeletionsOption)) > 0;
    const QString commandLine = jobWords.join(QLatin1Char(' ')).trimmed();
    const bool unattended = IsUnattendedStart(arguments);
    jobCommandLine = unattended ? commandLine : QString();
    // Nothing before the parse may wait for an operator an unattended run does not have.
    gblnSilentMode = unattended;
    if (unattended) {
        if (const std::optional<int> status = endBeforeTheFolder(commandLine)) {
            return *status;
        }
    }

    if (!OpenLocaleConnection()) {
        gcnnLocale.reset();
        if (setting(QStringLiteral("Startup"), QStringLiteral("Compacting"),
                    QStringLiteral("NO")) != QStringLiteral("NO")) {
            const QString message =
                gstrLanguage == QStringLiteral("italian")
                    ? QStringLiteral(
                          "Il schedulatore sta effettuando la compattazione e la "
                          "riparazione del database! Riprova più tardi!")
                    : QStringLiteral(
                          "The scheduler is compacting and repairing the database now! "
                          "Please try again later!");
            if (unattended) {
                WriteLog(message);
                reportJobFailure(message);
            } else {
                std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
            }
            ShowMessage(message, 64);
            return kExitCompacting;
        }
    }
    gblnBus9 = setting(QStringLiteral("Startup"), QStringLiteral("Bus9"), QStringLiteral("0")) !=
               QStringLiteral("0");
    if (!CheckRegionalSettings()) {
        return endFailedStart(kExitRegional);
    }
    if (unattended && gcnnLocale && gcnnLocale->IsOpen()) {
        // The texts told from inside a wait for a lock, in the configuration's language.
        ApplyCaptionGlobals();
        if (const std::optional<int> refused = takeTheJob(commandLine, hold)) {
            return *refused;
        }
    }
    QString error;
    require(OpenSyncDatabase(&error), error);
    require(PrepareLocaleDatabase(&error), error);
    require(OpenLocaleConnection(&error), error);
    if (!CheckIfExistVelmorMDB()) {
        return endFailedStart(kExitFailed);
    }
    ReadMailSettings();
    // The configuration is brought to its current shape before a run slot is taken: the
    // slot table and its unique key come with it.
    CreateTable_ForOptions();

    if (unattended) {
        ReadWebLogin();
        gstrInstanceKey = gstrWebAddress;
        gblnSilentMode = false;
        if (!ParseCommandLine(commandLine, gstrProfile, gstrRunType)) {
            // The usage text on the standard error says what is wrong with the line.
            gblnSilentMode = true;
            EndProgram();
            return kExitUsage;
        }
        if (gstrRunType == QStringLiteral("compact")) {
            if (!CompactLocalDb()) {
                return endFailedStart(kExitFailed);
            }
            EndProgram();
            return kExitOk;
        }
        if (const QString why = JobCannotRunHere(); !why.isEmpty()) {
            WriteLog(why);
            return endFailedStart(kExitFailed, why);
        }
        // A run of a job another run holds is refused before it takes a slot: six runs of
        // one sync leave the slots to other syncs, and the refusal names the holder. The
        // job is taken here when the configuration could not be opened at first.
        ApplyCaptionGlobals();
        if (const std::optional<int> refused = takeTheJob(commandLine, hold)) {
            return *refused;
        }
        int commId = 0;
        if (gstrRunType != QStringLiteral("c")) {
            QString slotFailure;
            commId = GiveMeANumber(
                [](int taken) {
                    instanceEntry = std::make_unique<platform::instances::Entry>(
                        SilentCaption(gstrInstanceKey, taken, gstrRunType, gstrProfile));
                    return true;
                },
                &slotFailure);
            if (commId <= 0 && !slotFailure.isEmpty()) {
                // The slot's row could not be written: the database is the matter, not the
                // number of runs.
                const QString text =
                    QStringLiteral("The configuration database %1 cannot be written: %2")
                        .arg(LocaleDatabasePath(), slotFailure);
                // A write that failed for a stopped run holding the database says so itself.
                if (!FailureForUser().isEmpty()) {
                    return endFailedStart(kExitFailed, QString());
                }
                WriteLog(text);
                return endFailedStart(kExitFailed, text);
            }
            if (commId <= 0) {
                ICannotRun();
                return endFailedStart(kExitNoSlot);
            }
            hold.slot.hold(commId);
        }
        glngCommId = commId;
        SetWorkNames(true, commId);
        gblnSilentMode = true;
    } else {
        SetWorkNames(false, 0);
        if (setting(QStringLiteral("Startup"), QStringLiteral("login"), QStringLiteral("s")) !=
                QStringLiteral("n") &&
            !AskAndCompactAtStartup()) {
            EndProgram();
            return kExitFailed;
        }
    }

    require(OpenLocaleConnection(&error), error);
    ReadWebLogin();
    gblnAppRunning = true;
    gblnSyncIdle = true;
    if (!gblnSilentMode) {
        if (setting(QStringLiteral("Startup"), QStringLiteral("login"), QStringLiteral("s")) ==
            QStringLiteral("s")) {
            if (!ShowLogin()) {
                EndProgram();
                return kExitCancelled;
            }
        } else {
            gblnLoginLater = true;
        }
    }
    ReadTransferBlockSize();
    if (!OpenStoreAtStartup() && gblnSilentMode) {
        return endFailedStart(kExitFailed);
    }
#ifdef CORVANE_HAVE_MODEL
    try {
        // An unattended job loads the record of the sync it runs by itself: the rest of
        // the tree is read only if some step asks for it.
        gobjGruppi =
            std::make_unique<Gruppi>(gblnSilentMode && !gblnUpgraded ? Gruppi::Loading::OnDemand
                                                                     : Gruppi::Loading::WholeTree);
        InstallConfigurationModel(&LookupsModel());
    } catch (const std::exception& failure) {
        throw StartupFailure{QStringLiteral("Gruppi: ") + QString::fromUtf8(failure.what())};
    }
    if (gblnUpgraded) {
        ImportFontes();
    }
#endif
    gstrInstanceKey = gstrWebAddress;

    if (gblnSilentMode) {
        return runUnattended(hold.slot);
    }
    mainWindow = std::make_unique<MainWindow>();
    mainWindow->attachOperatorInterface();
    mainWindow->offerBeforeLogin();
    mainWindow->show();
    if (!gblnLoginLater) {
        mainWindow->reLogin();
    }
    return -1;
}

}  // namespace

bool IsUnattendedStart(const QStringList& arguments) {
    const bool schedulerStarted =
        setting(QStringLiteral("Scheduler"), QStringLiteral("Started"), {}) == QStringLiteral("1");
    // Any argument asks for a job, an empty or blank one too: a job line that lost its
    // text (an unset variable in a cron line) must fail with the usage text, never open
    // the interactive program where nobody is there to close it.
    return !arguments.isEmpty() && !schedulerStarted;
}

int Main(const QStringList& arguments) {
    UnattendedHold hold;
    try {
        return startup(arguments, hold);
    } catch (const StartupFailure& failure) {
        hold.slot.release();
        return failurePath(failure.text);
    }
}

void EndProgram() {
    if (gcnnSQLServer) {
        gcnnSQLServer->Close();
        gcnnSQLServer.reset();
    }
#ifdef CORVANE_HAVE_MODEL
    InstallConfigurationModel(nullptr);
    gobjGruppi.reset();
#endif
    CloseLocalConnections();
    gblnAppRunning = false;
    instanceEntry.reset();
    if (mainWindow) {
        mainWindow.release()->deleteLater();
    }
    if (qApp != nullptr) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            window->close();
        }
    }
}
