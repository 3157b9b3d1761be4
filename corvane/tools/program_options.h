#pragma once

#include <QString>

namespace corvane::tools {

// The program-wide options of the options window: three logging switches and the
// e-commerce switch with its company code (settings section "Startup"), and the upload part
// size in kilobytes (table PRG_UpDw_Daroder of the configuration database).
struct ProgramOptions {
    bool saveSyncLogs = false;            // SaveVelmorLogs
    bool viewStatementScheduler = false;  // ViewStatementScheduler
    bool viewStatementSync = false;       // ViewStatementVelmor
    bool bus9 = false;                    // Bus9
    QString bus9Ditta;                    // Bus9Ditta
    // "2048", "1024" or "512"; the stored value as text, or "2048" when none is stored.
    QString partSizeKb = QStringLiteral("2048");
};

// A stored switch is on unless it is "0" or missing: "yes" and "" count as on.
bool StoredSwitchIsOn(const QString& stored, bool missing);

// The options as stored now.
ProgramOptions LoadProgramOptions();

// Stores every option and sets the process-wide flags that follow them. The part size row
// is replaced in one transaction, so a failure keeps the previous row. False with `error`
// when the table could not be written (the settings are stored all the same).
bool StoreProgramOptions(const ProgramOptions& options, QString& error);

// The flags that only this window keeps (nothing else in the program acts on them).
extern bool gblnViewStatementScheduler;
extern QString gstrBus9Ditta;

}  // namespace corvane::tools
