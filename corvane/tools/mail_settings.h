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

// Makes sure PRG_Mail exists with its column fServer (older databases lack one or both).
// False with `error` when the table or the column cannot be made.
bool CreateTableForMail(platform::ado::Connection& connection, QString& error);

// Replaces the row of PRG_Mail by `settings` in one transaction (a failure keeps the old
// row). A message blank after trimming is stored as Null. False with `error`.
bool SaveMailSettings(platform::ado::Connection& connection, const MailSettings& settings,
                      QString& error);

}  // namespace corvane::tools
