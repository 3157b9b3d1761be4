/*
 * Checks and runs the one job that the global run type and profile name. JobKindOf turns the type
 * letter into a kind, and the kind indexes a table of installed runners; SchedulerRun uses the
 * runner found there, or the configuration model for a database sync without one. JobCannotRunHere
 * tests folder permissions, site address and existence of the job in that order, and returns the
 * text of the first test that fails. Both read the runner table, so runners have to be installed
 * before either is called.
 */
#include "corvane/shell/unattended_job.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <array>
#include <cerrno>

#ifdef CORVANE_HAVE_ENGINE
#include "corvane/engine/engine_globals.h"
#endif
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shell/shell_globals.h"
#include "platform/ado/recordset.h"
#include "platform/appfolder/appfolder.h"

#ifdef CORVANE_HAVE_MODEL
#include "corvane/model/specifica.h"
#endif

namespace {

// One slot per JobKind, indexed by the enumerator's value: DatabaseSync is 0, TransferProfile 3. A
// further kind needs a larger array. Empty slots are null, and since the table does not own its
// runners, each must live as long as it is installed.
std::array<JobRunner*, 4> runners{};

QString schemaFile() {
#ifdef CORVANE_HAVE_ENGINE
    return SCHEMA_FILE;
#else
    return QStringLiteral("schema.ini");
#endif
}

QString kindName(JobKind kind) {
    switch (kind) {
        case JobKind::FolderSync:
            return QStringLiteral("folder sync");
        case JobKind::EcommerceGroup:
            return QStringLiteral("e-commerce table group");
        case JobKind::TransferProfile:
            return QStringLiteral("data-transfer profile");
        // Leaves the switch for the common return below. With no default label, a compiler can
        // warn when a new kind is not handled here.
        case JobKind::DatabaseSync:
            break;
    }
    return QStringLiteral("database sync");
}

}  // namespace

// Compares the whole text, without trimming: "G" becomes "g" and gives EcommerceGroup, while ""
// and "gx" match nothing and give DatabaseSync.
JobKind JobKindOf(const QString& runType) {
    const QString type = runType.toLower();
    if (type == QStringLiteral("c")) {
        return JobKind::FolderSync;
    }
    if (type == QStringLiteral("g")) {
        return JobKind::EcommerceGroup;
    }
    if (type == QStringLiteral("n")) {
        return JobKind::TransferProfile;
    }
    return JobKind::DatabaseSync;
}

JobRunner* InstallJobRunner(JobKind kind, JobRunner* runner) {
    // A reference to the slot, so that the assignment below changes the table itself. The caller
    // can put the returned runner back later.
    JobRunner*& slot = runners[static_cast<size_t>(kind)];
    JobRunner* previous = slot;
    slot = runner;
    return previous;
}

JobRunner* InstalledJobRunner(JobKind kind) {
    return runners[static_cast<size_t>(kind)];
}

bool SchedulerRun() {
    // A copy, so the run and the log line keep this name even if the global changes meanwhile.
    const QString profile = gstrProfile;
    const JobKind kind = JobKindOf(gstrRunType);
    // An installed runner takes precedence for every kind, database syncs included.
    if (JobRunner* runner = runners[static_cast<size_t>(kind)]) {
        return runner->run(profile);
    }
    if (kind == JobKind::DatabaseSync) {
        return SchedulerRunSpecifica(profile);
    }
    WriteLog(QStringLiteral("SchedulerRun: cannot run \"") + profile + QStringLiteral("\": the ") +
             kindName(kind) + QStringLiteral(" runs are not available in this build."));
    return false;
}

namespace {

bool databaseSyncExists(const QString& name) {
    if (!gcnnLocale || !gcnnLocale->IsOpen()) {
        return false;
    }
    // The name goes into the SQL text, so its quotes are doubled: L'Aquila becomes 'L''Aquila' in
    // the statement.
    QString quoted = name;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    platform::ado::Recordset rst;
    // Eof is asked only after a successful Open; a query that fails counts as a sync that does not
    // exist.
    return rst.Open(QStringLiteral("SELECT ID_Oggetto FROM PRG_Specifiche WHERE ID_Oggetto = '") +
                        quoted + QLatin1Char('\''),
                    *gcnnLocale) &&
           !rst.Eof();
}

QString folderText(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("modmain"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

// Whether this account is kept out of `path` by its permissions: it cannot look into it
// (a folder) or read it (a file). A path that is not there is not kept out.
bool keptOut(const QString& path, bool folder) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // EACCES means that a folder on the way to the path cannot be searched. Other errors, such as
    // ENOENT for a missing path, are not a matter of permissions.
    if (::stat(name.constData(), &info) != 0) {
        return errno == EACCES;
    }
    // A folder needs both rights: read to list it, execute to reach the files inside.
    return ::access(name.constData(), folder ? (R_OK | X_OK) : R_OK) != 0;
}

}  // namespace

// A folder this account cannot read holds, for the job, no configuration at all: said as
// such rather than as a folder without a site login. The configuration that would give the
// text in its language is in that very folder, so the text follows the settings' language.
QString UnreadableFolderReport() {
    const QString folder = platform::appFolderPath();
    const QString configuration = folder + QStringLiteral("/Locale.mdb");
    const bool folderKeptOut = keptOut(folder, true);
    // The folder is tested first: one that cannot be searched makes the test of the database
    // inside it fail too, and the text should then name the folder.
    if (!folderKeptOut && !keptOut(configuration, false)) {
        return {};
    }
    const bool configured = gcnnLocale && gcnnLocale->IsOpen();
    const bool inEnglish = gstrLanguage.compare(QLatin1String("english"), Qt::CaseInsensitive) == 0;
    // The translation table is asked only through an open configuration. Otherwise one of the two
    // built-in texts is used, Italian unless the language is "english" in any letter case.
    const auto text = [&](const char* key, const QString& italian, const QString& english) {
        return configured ? folderText(key, italian) : inEnglish ? english : italian;
    };
    const QString said =
        folderKeptOut
            ? text("strunreadable",
                   QStringLiteral("La cartella dell'applicazione %1 non si può leggere con questo "
                                  "account (%2): il job non vede la sua configurazione. Dia "
                                  "all'account il diritto di leggerla, o lanci il job "
                                  "dall'account che la possiede."),
                   QStringLiteral("The application folder %1 cannot be read by this account "
                                  "(%2): the job cannot see its configuration. Give the account "
                                  "the right to read it, or run the job as the account that "
                                  "owns it."))
            : text("strunreadableconfiguration",
                   QStringLiteral("Il database di configurazione %1 non si può leggere con questo "
                                  "account (%2). Dia all'account il diritto di leggerlo, o lanci "
                                  "il job dall'account che lo possiede."),
                   QStringLiteral("The configuration database %1 cannot be read by this account "
                                  "(%2). Give the account the right to read it, or run the job "
                                  "as the account that owns it."));
    // Null when the user id has no entry in the account database; the text then shows the number,
    // such as 1005.
    const passwd* user = ::getpwuid(::geteuid());
    const QString account =
        user != nullptr ? QString::fromLocal8Bit(user->pw_name) : QString::number(::geteuid());
    // A translated text has to keep %1 for the path and %2 for the account. Passing both in one
    // call fills them in a single pass, so a "%2" inside the path is left alone.
    return said.arg(folderKeptOut ? folder : configuration, account);
}

QString JobCannotRunHere() {
    const JobKind kind = JobKindOf(gstrRunType);
    // Asked before the folder is used: a folder that does not exist is not made here.
    const QString folder = platform::appFolderPath();
    if (const QString unreadable = UnreadableFolderReport(); !unreadable.isEmpty()) {
        return unreadable;
    }
    // Only a data-transfer profile may go without a site address; one made of blanks counts as
    // missing.
    if (kind != JobKind::TransferProfile && gstrWebAddress.trimmed().isEmpty()) {
        return folderText("strnosite",
                          QStringLiteral("La cartella dell'applicazione %1 non ha un accesso al "
                                         "sito (nessun indirizzo del sito): è la cartella giusta? "
                                         "CORVANE_HOME o XDG_DATA_HOME la scelgono."))
            .arg(folder);
    }
    // Without a configuration there is no job of any kind.
    JobRunner* runner = runners[static_cast<size_t>(kind)];
    const bool configured = gcnnLocale && gcnnLocale->IsOpen();
    // A kind other than a database sync that has no runner counts as existing, so that
    // SchedulerRun reports it as not available in this build and the folder is not blamed.
    const bool exists = !configured                     ? false
                        : runner != nullptr             ? runner->exists(gstrProfile)
                        : kind == JobKind::DatabaseSync ? databaseSyncExists(gstrProfile)
                                                        : true;
    if (!exists) {
        return folderText("strnojob",
                          QStringLiteral("La cartella dell'applicazione %1 non contiene \"%2\" "
                                         "(/%3): è la cartella giusta? CORVANE_HOME o "
                                         "XDG_DATA_HOME la scelgono."))
            .arg(folder, gstrProfile, gstrRunType);
    }
    return {};
}

bool SchedulerRunSpecifica(const QString& strSync) {
    WriteLog(QString());
    if (TMP_TABLE_NAME.isEmpty() || TMP_DB_FILE.isEmpty() || TMP_TABLE_SYNC.isEmpty() ||
        schemaFile().isEmpty()) {
        WriteLog(QStringLiteral(
            "TMP_DB_FILE Or TMP_TABLE_NAME Or TMP_TABLE_SYNC Or SCHEMA_FILE was not set!!!"));
        return false;
    }
#ifdef CORVANE_HAVE_MODEL
    // Set only by the last statement of the try block, so an exception at any step leaves it
    // false.
    bool succeeded = false;
    try {
        Specifica sync;
        // Comes first, because the calls below do not name the sync themselves.
        sync.setID_Specifica(strSync);
        gblnSyncIdle = false;
        glngWebDatabase = sync.SyncDatabase();
        succeeded = sync.Sincronizza(sync.IsEBussines(), sync.Priorità(), QVariant(1));
    } catch (const CorvaneError& error) {
        WriteLog(error.description);
    } catch (const std::exception& error) {
        WriteLog(QString::fromUtf8(error.what()));
    }
    // Reached after a normal end and after either handler, so a failure caught here does not leave
    // the flag at busy.
    gblnSyncIdle = true;
    return succeeded;
#else
    WriteLog(QStringLiteral("SchedulerRunSpecifica: cannot run \"") + strSync +
             QStringLiteral("\": the configuration model is not available in this build."));
    return false;
#endif
}
