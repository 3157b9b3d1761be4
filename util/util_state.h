#pragma once

#include <QSqlDatabase>
#include <QString>
#include <memory>

#include "util/import_interface.h"

namespace util {

class ErpApplication;

// What the import object, the orders window and the order entry share, one set per thread.
struct SharedState {
    QSqlDatabase localConnection;
    Host* host = nullptr;
    QString webAddress;
    QString webAccount;
    QString webPasswd;
    QString language;
    short kindWriteBack = 0;
    bool scheduler = false;
    bool importError = false;
    // The ERP: made at the first order, released with the import object.
    std::unique_ptr<ErpApplication> erpApplication;
    QSqlDatabase erpConnection;
};

SharedState& State();

// Releases the ERP objects and its connection (the end of an import object).
void ReleaseErp();

// The caption of (form, object, child) in the shared language, the default when the
// translation table has none.
QString GetCaption(const QString& form, const QString& object, const QString& child,
                   const QString& defaultText = {});

// The error a failed web statement raises to the order entry.
struct WebSqlError {
    QString description;
};

// Runs one statement on the web site's database through /sync/do_sql_cmd.php. True on
// success; false after the operator refused a further attempt (`error` says why). Any
// other failure is shown and raised as WebSqlError.
bool ExecWebSqlCmd(const QString& sql, QString& error);

// The letter that marks a changed row on the web in the site's version: "V" from version 5
// on, "U" on an older site or one that does not say.
QString WebChangedMark();

// The request body of a statement: Base64 of its ANSI bytes, the login and the database
// number of PRG_Parametri's "DB" row.
QByteArray WebSqlBody(const QString& sql);

}  // namespace util
