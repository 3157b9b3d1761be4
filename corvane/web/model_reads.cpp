/*
 * Fetches a model document from the site, either with a single GET or with a form post run through
 * the retry loop, and passes it to SetupEBusinessXml. That step compares attributes of the
 * `tables` element with values kept in the settings and acts on a difference, by a warning or a
 * new installation of the library. The library name and class travel to AddDLLFileFromWeb through
 * globals, so they must be set before it is called. Both readers ignore the result of the setup:
 * true from them does not mean that it went through.
 */
#include "corvane/web/model_reads.h"

#include <QFileInfo>

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/attempt_loop.h"
#include "corvane/web/envelope.h"
#include "corvane/web/failure_text.h"
#include "corvane/web/import_library.h"
#include "corvane/web/web_globals.h"
#include "platform/settings/settings.h"

namespace corvane::web {
namespace {

// Holds DllName, DllClass, DataXML and Version as earlier models left them; the next model is
// compared with these.
const QString kSettingsSection = QStringLiteral("Xml_Dll");

[[noreturn]] void getTableFailure(const QString& detail) {
    throw CorvaneError(1, QStringLiteral("GetTableFromXML:"),
                       QStringLiteral("GetTableFromXML:") + detail);
}

// Both blanks-trimmed and compared without regard to letter case.
bool sameValue(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString storedValue(const QString& key) {
    return platform::getSetting(AppTitle(), kSettingsSection, key, QString());
}

void storeValue(const QString& key, const QString& value) {
    platform::saveSetting(AppTitle(), kSettingsSection, key, value);
}

// The stored value when it matches the document's, else the document's, stored.
QString recordedValue(const QString& key, const QString& documentValue) {
    const QString stored = storedValue(key);
    if (sameValue(stored, documentValue)) {
        // The stored spelling wins over the document's: with "libA.so" stored, a document saying
        // "LIBA.SO " yields "libA.so" and nothing is written.
        return stored;
    }
    storeValue(key, documentValue);
    return documentValue;
}

AttemptPolicy modelPolicy() {
    return RetryingPolicy(WebText{"strmsg4", QStringLiteral("Riprova riquesta HTTP…")},
                          WebText{"strmsg15", QStringLiteral("Errore HTTP")});
}

}  // namespace
}  // namespace corvane::web

bool GetTableFromXML(const QString& file, ModelDocument& dom) {
    using namespace corvane::web;
    HttpRequest request;
    request.method = "GET";
    request.url = gstrWebAddress + QStringLiteral("/sync/") + file;
    request.formHeader = true;
    const HttpAnswer answer = SendHttpRequest(request);
    if (!answer.answered) {
        ShowMessage(answer.failure, 64);
        WriteLog(QStringLiteral("GetTableFromXML:\r\n") + answer.failure);
        getTableFailure(answer.failure);
    }
    // An error page is no model, whatever it holds.
    const bool readable = answer.status == 200 && !answer.body.trimmed().isEmpty();
    if (!readable) {
        const QString message =
            Tr("strmsg20", QStringLiteral("Impossibile leggere i dati per Ebussines da Web!"));
        ShowMessage(message, 16);
        WriteLog(message);
        getTableFailure(answer.status == 200
                            ? QString()
                            : QStringLiteral("Errore HTTP : ") + answer.statusText);
    }
    if (!dom.setContent(answer.body)) {
        getTableFailure(QString());
    }
    // The report is recognised whatever its letter case or surrounding blanks. It must not reach
    // the setup, which would take its attributes for a module name and library.
    if (file.trimmed().toLower() != QLatin1String("tablesmodified.xml")) {
        SetupEBusinessXml(dom);
    }
    return true;
}

bool ReadCustomGestionale(corvane::web::MainMenu* frm, const QString& file) {
    using namespace corvane::web;
    QString err;
    try {
        const QByteArray body = FormBody().login(1).encoded(QStringLiteral("file"), file).bytes();
        const QString url = ScriptUrl(QStringLiteral("/sync/getxmlfile.php"));
        AttemptLoop loop(modelPolicy());
        const AttemptResult result = loop.run([&] { return SendHttpRequest(FormPost(url, body)); });
        // Returns instead of throwing, so the caller sees a stopped run as false and not as an
        // error.
        if (result.end == AttemptEnd::Stopped) {
            return false;
        }
        if (result.end == AttemptEnd::GaveUp) {
            err = GaveUpText(result.answer);
        }
        if (result.end == AttemptEnd::Answered) {
            if (result.answer.status != 200) {
                err = QStringLiteral("Errore HTTP : ") + result.answer.statusText;
            } else {
                // The result can be ignored: text that does not parse leaves the document empty,
                // its root is then not `tables`, and the next test returns false. The previous
                // model is gone by then in either case.
                gxmlEBusiness.setContent(result.answer.body);
                if (!gxmlEBusiness.rootIsTables()) {
                    return false;
                }
                const QStringList& attributes = gxmlEBusiness.tablesAttributes();
                if (!attributes.isEmpty()) {
                    if (frm != nullptr) {
                        frm->setItemCaption(QStringLiteral("kBussines"),
                                            QLatin1Char('&') + attributes.at(0));
                    }
                    gstrEBusinessName = attributes.at(0);
                    SetupEBusinessXml(gxmlEBusiness);
                    return true;
                }
            }
        }
    } catch (const std::exception&) {
    }
    // An empty text means that an exception was caught above or that the root `tables` had no
    // attributes; both get the general HTTP error.
    if (err.isEmpty()) {
        err = Tr("strmsg5", QStringLiteral("Errore HTTP"));
    }
    throw CorvaneError(QStringLiteral("Supporto: ReadCustomGestionale:"),
                       QStringLiteral("ReadCustomGestionale:\r\n") + err);
}

bool SetupEBusinessXml(const ModelDocument& dom) {
    using namespace corvane::web;
    try {
        const QStringList& attributes = dom.tablesAttributes();
        if (!dom.hasTables() || attributes.isEmpty()) {
            return false;
        }
        const QString name = attributes.at(0);
        gstrEBusinessName = name;
        const QString caption =
            Tr("strmsg24", QStringLiteral("Sincronizza utilizando sorgenti file di database "));
        if (!gblnSilentMode) {
            if (MainMenu* menu = webUi().mainMenu()) {
                menu->setItemCaption(QStringLiteral("kBussines"),
                                     caption + QStringLiteral(" &") + name);
            }
        }
        // The name and caption are already in place here. A document with three attributes
        // therefore still changes both, although the result is false.
        if (attributes.size() < 4) {
            return false;
        }
        const QString libraryName = recordedValue(QStringLiteral("DllName"), attributes.at(3));
        if (attributes.size() < 5) {
            return false;
        }
        const QString libraryClass = recordedValue(QStringLiteral("DllClass"), attributes.at(4));
        // Set together, only once both values are known: a document with four attributes records
        // DllName in the settings but leaves these globals as they were.
        gstrDllName = libraryName;
        gstrDllClass = libraryClass;
        // A model that names no library is complete at this point; neither its stamp nor its
        // version is looked at.
        if (gstrDllName.isEmpty()) {
            return true;
        }

        const QString stamp = storedValue(QStringLiteral("DataXML"));
        // The first stamp seen is recorded silently, as there is nothing to compare it with.
        if (stamp.isEmpty()) {
            storeValue(QStringLiteral("DataXML"), attributes.at(1));
        } else if (!sameValue(stamp, attributes.at(1))) {
            ShowMessage(Tr("strmsg16", QStringLiteral("Le tabelle")) + QLatin1Char(' ') + name +
                            QLatin1Char(' ') +
                            Tr("strmsg17",
                               QStringLiteral("su Web sono state modificate! Devi cancellare le "
                                              "tabelle di sincronizzazione e crearle di nuovo!")),
                        64);
            // Storing the new stamp right after the message makes the warning appear once per
            // change: with "10" stored, a document with "11" warns, and the next load with "11"
            // does not.
            storeValue(QStringLiteral("DataXML"), attributes.at(1));
        }

        const QString version = storedValue(QStringLiteral("Version"));
        const QString newVersion = attributes.at(2);
        // A library recorded as installed but missing from the library folder (an older
        // version kept libraries elsewhere) is fetched again.
        const bool missing =
            IsPlainLibraryName(gstrDllName) && !QFileInfo::exists(ImportLibraryPath(gstrDllName));
        // With "1.2" stored, a document version of "1.3" installs, while " 1.2" or an empty one
        // does not, unless the file is missing. An empty stored version always installs.
        const bool install = version.isEmpty() || missing ||
                             (!sameValue(version, newVersion) && !newVersion.isEmpty());
        // The version is stored only after a successful installation, so a failed one leaves the
        // old value and is tried again at the next load.
        if (install && AddDLLFileFromWeb()) {
            storeValue(QStringLiteral("Version"), newVersion);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
