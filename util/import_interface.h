#pragma once

// The face of the order-import library (libcorvane_util.so) as the program sees it. The
// program loads the library from its own library folder and creates the import object
// through the C entry point below; it lends the library what the library must not make on
// its own: the HTTP exchange with the site, the opening of databases by their stored
// connection strings, and the way to the operator.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

namespace util {

struct HttpAnswer {
    bool sent = false;  // false: the request could not be made (it may be tried again)
    int status = 0;
    QString statusText;
    QByteArray body;
};

class Host {
  public:
    virtual ~Host() = default;
    // One synchronous form-encoded POST.
    virtual HttpAnswer post(const QString& url, const QByteArray& body) = 0;
    // The database a stored connection string names, opened; an invalid database and
    // `error` when it cannot be opened. The same string gives the same open connection.
    virtual QSqlDatabase openDatabase(const QString& connectionString, QString& error) = 0;
    // Lets the interface handle its pending events once.
    virtual void processEvents() = 0;
    // A message box: style 16 critical, 64 information.
    virtual void message(const QString& text, int style, const QString& title) = 0;
    // A Yes/No question; true for Yes.
    virtual bool askYesNo(const QString& text, const QString& title) = 0;
    // A line of the program's log.
    virtual void log(const QString& text) = 0;
    // Waits between two attempts of a web request (five seconds in the program).
    virtual void pause() = 0;
};

// The import class. Assign the connection, the web login and the language, then the host
// (the HTTP request object's part), then the confirmation mode, and call ShowImportForm.
class ImportOrdini {
  public:
    virtual ~ImportOrdini() = default;
    virtual void setSilentMode(bool silent) = 0;
    virtual void setLocalConnection(const QSqlDatabase& connection) = 0;
    virtual void setOwnerXMLHTTP(Host* host) = 0;
    virtual void setWebAddress(const QString& address) = 0;
    virtual void setWebAccount(const QString& account) = 0;
    virtual void setWebPasswd(const QString& password) = 0;
    virtual void setLanguage(const QString& language) = 0;
    // True when the import ran to its end (with or without orders).
    virtual bool ShowImportForm() = 0;
    virtual void setScheduler(bool scheduler) = 0;
    virtual void setKindWriteBack(short kind) = 0;
    virtual short kindWriteBack() const = 0;
};

}  // namespace util

// The library's entry point: a new import object for the class identifier ("Util.ImportOrdini"),
// nullptr for a class the library does not serve. The caller owns the object and deletes it
// with corvane_util_release before it unloads the library.
extern "C" {
using CorvaneUtilCreate = util::ImportOrdini* (*)(const char* classId);
using CorvaneUtilRelease = void (*)(util::ImportOrdini* object);
util::ImportOrdini* corvane_util_create(const char* classId);
void corvane_util_release(util::ImportOrdini* object);
}
