#include "corvane/shared/sync_programs.h"

#include <chrono>
#include <optional>

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/clock/clock.h"
#include "platform/process/process.h"
#include "platform/settings/settings.h"

namespace {

// How long the program run after a sync is given to get going before the caller goes on
// (at an unattended run's shutdown, the process then ends).
constexpr std::chrono::milliseconds kPauseAfterStart{600};

// A program run before a sync that never ends would hold the run, its lock and its slot for
// ever. It gets this long (setting ProgramBeforeSyncSeconds of section Startup) and is
// then ended, and the sync goes on as after a program that failed.
constexpr int kProgramBeforeSyncSeconds = 1800;

std::chrono::seconds programBeforeSyncLimit() {
    bool ok = false;
    const int seconds = platform::getSetting(AppTitle(), QStringLiteral("Startup"),
                                             QStringLiteral("ProgramBeforeSyncSeconds"),
                                             QString::number(kProgramBeforeSyncSeconds))
                            .trimmed()
                            .toInt(&ok);
    return std::chrono::seconds(ok && seconds > 0 ? seconds : kProgramBeforeSyncSeconds);
}

QString announceText(const QString& commandLine) {
    return TranslateString("utilfunctions", "vars", "strmsg9", "Eseguendo applicazione: ") + ' ' +
           commandLine;
}

QString notWorkingText(const QString& commandLine) {
    return TranslateString("utilfunctions", "vars", "strmsg8",
                           "Questa applicazione non funziona: ") +
           ' ' + commandLine;
}

// The command line stored in `column` of the sync's PRG_Eseguibile row; nullopt when there
// is no row or the column is Null. Throws std::runtime_error when the row cannot be read.
std::optional<QString> storedCommandLine(const QString& sync, const char* column) {
    if (!gcnnLocale || !gcnnLocale->IsOpen()) {
        throw std::runtime_error("The configuration database is not open.");
    }
    QString name = sync;
    name.replace('\'', QStringLiteral("''"));
    platform::ado::Recordset rst;
    if (!rst.Open(QStringLiteral("Select * from PRG_Eseguibile where id_oggetto = '") + name + '\'',
                  *gcnnLocale)) {
        throw std::runtime_error(rst.LastError().toStdString());
    }
    if (rst.Eof()) {
        return std::nullopt;
    }
    const QVariant value = rst.Value(QString::fromLatin1(column));
    if (value.isNull()) {
        return std::nullopt;
    }
    return value.toString();
}

// Source, description and number of an unexpected error, as the log reports it.
QString errorLine(const QString& operation, const std::exception& error) {
    return QStringLiteral("Corvane - ") + operation + QString::fromUtf8(error.what()) +
           QStringLiteral(" (") + QString::number(kDefaultErrorNumber) + QStringLiteral(")");
}

}  // namespace

bool ExecuteEseguibileFirst(const QString& sync) {
    try {
        const std::optional<QString> commandLine = storedCommandLine(sync, "DopoEseg");
        if (!commandLine) {
            return true;
        }
        WriteLog(announceText(*commandLine));
        const QStringList parts = platform::splitCommandLine(*commandLine);
        const std::chrono::seconds limit = programBeforeSyncLimit();
        const platform::ProcessResult result =
            parts.isEmpty() ? platform::ProcessResult{}
                            : platform::runHiddenAndWait(parts.first(), parts.mid(1), limit);
        if (result.started && result.finished) {
            return true;
        }
        if (result.started) {
            WriteLog(TranslateString("utilfunctions", "vars", "strmsg10",
                                     "Applicazione terminata perché ancora in esecuzione dopo %1 "
                                     "secondi: ")
                         .arg(limit.count()) +
                     ' ' + *commandLine);
            return false;
        }
        WriteLog(notWorkingText(*commandLine));
        return false;
    } catch (const std::exception& error) {
        WriteLog(errorLine(QStringLiteral("ExecuteEseguibileFirst\r\n"), error), true);
        return false;
    }
}

bool RunEsegProgram(const QString& sync) {
    try {
        const std::optional<QString> commandLine = storedCommandLine(sync, "Eseg");
        if (!commandLine) {
            return true;
        }
        WriteLog(announceText(*commandLine));
        // Translated now: in an unattended run the configuration database closes next.
        const QString notWorking = notWorkingText(*commandLine);
        if (gblnSilentMode) {
            // The caller is the unattended run's shutdown: the program after the sync may
            // itself work on the configuration database.
            gcnnLocale.reset();
        }
        const QStringList parts = platform::splitCommandLine(*commandLine);
        QString errorText;
        const bool started = !parts.isEmpty() &&
                             platform::startDetached(parts.first(), parts.mid(1), {}, &errorText);
        platform::clock::sleep(kPauseAfterStart);
        if (!started) {
            WriteLog(notWorking);
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        WriteLog(errorLine(QString(), error), true);
        return false;
    }
}
