#pragma once

#include <QString>

namespace platform::ado {
class Connection;
}

namespace corvane::tools {

// The row of PRG_Mail: how sync errors are mailed. Defaults are those of an empty table.
struct MailSettings {
    QString server;
    QString port = QStringLiteral("25");
    QString to;  // recipients, separated by ";"
    QString from;
    QString fromName;
    QString subject;
    QString message;
    bool mailOnSyncError = false;  // fCorvane
    bool mailScheduler = false;    // fScheduler
    bool mailServer = false;       // fServer
};

// Reads the row of PRG_Mail on `connection`; with no row, the defaults. False when the
// table cannot be read.
bool LoadMailSettings(const platform::ado::Connection& connection, MailSettings& settings);

}  // namespace corvane::tools
