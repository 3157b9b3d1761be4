#include "corvane/shell/relogin.h"

#include <QDomElement>
#include <QString>

#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shell/shell_globals.h"

#ifdef CORVANE_HAVE_WEB
#include "corvane/web/model_reads.h"
#include "corvane/web/web_databases.h"
#include "corvane/web/web_globals.h"
#endif

bool ReLogin(LoginSetup& setup) {
#ifdef CORVANE_HAVE_WEB
    try {
        ReadDatabases(nullptr);
        if (gstrEBusinessXml.trimmed().isEmpty()) {
            return true;
        }
        QString file = gstrEBusinessXml;
        if (!file.contains(QStringLiteral(".xml"), Qt::CaseInsensitive)) {
            file = file.trimmed() + QStringLiteral(".xml");
        }
        if (gblnBus9) {
            file = QStringLiteral("Ebusiness9.xml");
        }
        gstrEBusinessXml = file;
        bool loaded = false;
        try {
            loaded = ReadCustomGestionale(nullptr, file);
        } catch (const CorvaneError&) {
        }
        if (!loaded) {
            try {
                loaded = GetTableFromXML(file, gxmlEBusiness);
            } catch (const CorvaneError&) {
            }
        }
        if (!loaded) {
            setup.unloadMain = true;
            WriteLog(QStringLiteral("ReLogin : the e-commerce model ") + file +
                     QStringLiteral(" could not be loaded."));
        }
        const QDomElement root = gxmlEBusiness.dom().documentElement();
        if (root.tagName() != QStringLiteral("tables") ||
            !root.hasAttribute(QStringLiteral("model"))) {
            WriteLog(QStringLiteral("ReLogin : the e-commerce model names no kind."));
            return false;
        }
        setup.useTxtModel =
            root.attribute(QStringLiteral("model")).trimmed().toLower() == QStringLiteral("text");
        if (setup.useTxtModel) {
            gstrEBusinessName = QStringLiteral("GenericDatabase");
        }
        return true;
    } catch (const CorvaneError& error) {
        WriteLog(error.source + QStringLiteral(" - ReLogin :\r\n") + error.description +
                 QStringLiteral(" (") + QString::number(error.number) + QStringLiteral(")"));
        return false;
    }
#else
    (void)setup;
    WriteLog(QStringLiteral("ReLogin : the web client is not available in this build."));
    return false;
#endif
}
