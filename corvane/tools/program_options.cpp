/*
 * Reads and writes the program-wide options in two places, the "Startup" settings section and the
 * part size table reached through gcnnLocale. Loading turns stored text into switches by a single
 * rule and accepts only a listed part size. Storing sets each process-wide flag beside its setting
 * first and replaces the table row last, so the returned result speaks only of the table.
 */
#include "corvane/tools/program_options.h"

#include "corvane/tools/config_transaction.h"

#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/settings/settings.h"

namespace corvane::tools {

bool gblnViewStatementScheduler = false;
QString gstrBus9Ditta;

namespace {

const QString kSection = QStringLiteral("Startup");
// Handed to getSetting as the default, so an absent key can be told from one stored as empty text,
// which counts as on. The leading control character keeps it apart from ordinary stored text.
const QString kMissing = QStringLiteral("\x01missing");

bool readSwitch(const char* key) {
    const QString stored =
        platform::getSetting(AppTitle(), kSection, QString::fromLatin1(key), kMissing);
    return StoredSwitchIsOn(stored, stored == kMissing);
}

void writeSwitch(const char* key, bool on) {
    platform::saveSetting(AppTitle(), kSection, QString::fromLatin1(key),
                          on ? QStringLiteral("1") : QStringLiteral("0"));
}

// The first non-zero part size stored, as text; empty when none can be read.
QString storedPartSize() {
    if (!gcnnLocale) {
        return {};
    }
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral("Select prg_Size from PRG_UpDw_Daroder where prg_Size <> 0"),
                 *gcnnLocale) ||
        rs.Eof()) {
        return {};
    }
    const QVariant value = rs.Value(QStringLiteral("prg_Size"));
    // Going through an integer gives plain digits, so a stored 1024 becomes "1024" and can match
    // the listed texts exactly.
    return value.isNull() ? QString() : QString::number(value.toLongLong());
}

bool isListedPartSize(const QString& size) {
    return size == QLatin1String("2048") || size == QLatin1String("1024") ||
           size == QLatin1String("512");
}

}  // namespace

bool StoredSwitchIsOn(const QString& stored, bool missing) {
    return !missing && stored != QLatin1String("0");
}

ProgramOptions LoadProgramOptions() {
    ProgramOptions options;
    options.saveSyncLogs = readSwitch("SaveVelmorLogs");
    options.viewStatementScheduler = readSwitch("ViewStatementScheduler");
    options.viewStatementSync = readSwitch("ViewStatementVelmor");
    options.bus9 = readSwitch("Bus9");
    options.bus9Ditta = platform::getSetting(AppTitle(), kSection, QStringLiteral("Bus9Ditta"));
    // A size the list does not offer reads as the 2048 KB the upload uses for it.
    const QString size = storedPartSize();
    // An empty text from storedPartSize fails this test too, so the "2048" the struct starts with
    // stays, as it does for a stored 4096.
    if (isListedPartSize(size)) {
        options.partSizeKb = size;
    }
    return options;
}

bool StoreProgramOptions(const ProgramOptions& options, QString& error) {
    gblnViewStatementSync = options.viewStatementSync;
    writeSwitch("ViewStatementVelmor", options.viewStatementSync);
    gblnViewStatementScheduler = options.viewStatementScheduler;
    writeSwitch("ViewStatementScheduler", options.viewStatementScheduler);
    gblnSaveSyncLogs = options.saveSyncLogs;
    writeSwitch("SaveVelmorLogs", options.saveSyncLogs);
    gblnBus9 = options.bus9;
    writeSwitch("Bus9", options.bus9);
    // Trimmed once, so the stored setting and gstrBus9Ditta hold the same text.
    const QString ditta = options.bus9Ditta.trimmed();
    platform::saveSetting(AppTitle(), kSection, QStringLiteral("Bus9Ditta"), ditta);
    gstrBus9Ditta = ditta;

    // The size goes into the statement as a number, and only one the list offers.
    const QString size =
        isListedPartSize(options.partSizeKb) ? options.partSizeKb : QStringLiteral("2048");
    // The delete comes first so that a single row remains: choosing 512 leaves just 512, whatever
    // rows were there before.
    return RunInConfigurationTransaction(
        {QStringLiteral("delete from PRG_UpDw_Daroder"),
         QStringLiteral("Insert into PRG_UpDw_Daroder (prg_Size) values (") + size +
             QLatin1Char(')')},
        error);
}

}  // namespace corvane::tools
