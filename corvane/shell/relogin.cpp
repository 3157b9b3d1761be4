/*
 * Completes a web login: reads the site's databases, loads its e-commerce model document and
 * records in LoginSetup what that document declares. ReLogin runs the steps in order, with
 * loadModelDocument trying two ways to fetch the file. The parsed document is shared through the
 * global gxmlEBusiness, from which ReLogin takes the model's kind before ModelListsModule searches
 * it for modules. A build without the web client only logs that and returns false.
 */
#include "corvane/shell/relogin.h"

#include <QDomElement>
#include <QString>

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/engine_setup.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/tables_modified.h"

#ifdef CORVANE_HAVE_WEB
#include "corvane/web/model_document.h"
#include "corvane/web/model_reads.h"
#include "corvane/web/web_databases.h"
#include "corvane/web/web_globals.h"
#endif
#ifdef CORVANE_HAVE_MODEL
#include "corvane/model/engine_services.h"
#endif

QString gstrEBusinessFromGetXml;

namespace {

void reportFailure(const CorvaneError& error) {
    const QString text = error.source + QStringLiteral(" - ReLogin :\r\n") + error.description +
                         QStringLiteral(" (") + QString::number(error.number) + QStringLiteral(")");
    ShowMessage(text, 16);
    WriteLog(text);
    MailFailure(text);
}

#ifdef CORVANE_HAVE_WEB
// The model document's file name as the site is asked for it.
QString modelFileName(const QString& named) {
    // This flag overrides whatever name the site gave.
    if (gblnBus9) {
        return QStringLiteral("Ebusiness9.xml");
    }
    // The extension is looked for anywhere in the name and in any letter case: "Shop.XML" stays as
    // it is, while " shop " becomes "shop.xml".
    if (!named.contains(QStringLiteral(".xml"), Qt::CaseInsensitive)) {
        return named.trimmed() + QStringLiteral(".xml");
    }
    return named;
}

// Loads the model document through the site's model-file script, else as a plain file.
bool loadModelDocument(const QString& file) {
    // Set before each attempt, so it already names the current way while the call runs and is
    // right when the call succeeds.
    gstrEBusinessFromGetXml = QStringLiteral("True");
    try {
        // A false result and a CorvaneError are treated alike: both lead on to the plain file.
        if (ReadCustomGestionale(nullptr, file)) {
            return true;
        }
    } catch (const CorvaneError&) {
    }
    gstrEBusinessFromGetXml = QStringLiteral("False");
    try {
        return GetTableFromXML(file, gxmlEBusiness);
    } catch (const CorvaneError&) {
        return false;
    }
}
#endif

}  // namespace

#ifdef CORVANE_HAVE_WEB
bool ModelListsModule(const ModelDocument& model, const QString& module, bool textModel) {
    const QString element = textModel ? QStringLiteral("ebusstable") : QStringLiteral("table");
    const QString attribute = textModel ? QStringLiteral("module") : QStringLiteral("grupname");
    const QDomElement root = model.dom().documentElement();
    // Looks only at direct children of the root; a matching element nested deeper is not found.
    for (QDomElement table = root.firstChildElement(element); !table.isNull();
         table = table.nextSiblingElement(element)) {
        if (table.attribute(attribute).trimmed().compare(module, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}
#endif

bool ReLogin(LoginSetup& setup) {
#ifdef CORVANE_HAVE_WEB
    try {
#ifdef CORVANE_HAVE_MODEL
        if (!gblnSilentMode) {
            RefreshConfigurationTree();
        }
#endif
        // Unattended runs too: the change report goes to their log.
        ShowTablesModified();
        ReadDatabases(nullptr);
        // A site without a model document is a complete set-up. The model flags in setup keep the
        // values they came with, and modelKindRead is not set.
        if (gstrEBusinessXml.trimmed().isEmpty()) {
            setup.completed = true;
            return true;
        }
        gstrEBusinessXml = modelFileName(gstrEBusinessXml);
        // A failed load does not return here. It leaves the flag and a log line, and the test on
        // the root element below decides the result.
        if (!loadModelDocument(gstrEBusinessXml)) {
            setup.blnUnloadMain = true;
            WriteLog(QStringLiteral("ReLogin : the e-commerce model ") + gstrEBusinessXml +
                     QStringLiteral(" could not be loaded."));
        }
    } catch (const CorvaneError& error) {
        reportFailure(error);
        return false;
    }
    const QDomElement root = gxmlEBusiness.dom().documentElement();
    // An empty document has a null root whose tag name is empty, so it ends here too.
    if (root.tagName() != QStringLiteral("tables")) {
        // An unattended job is skipped for this: the log must say why.
        WriteLog(QStringLiteral("ReLogin : the e-commerce model ") + gstrEBusinessXml +
                 QStringLiteral(" is no model document (no element \"tables\")."));
        return false;
    }
    // Only the value "text" marks the text-file model: a model that names no kind at all is
    // a database model, like one of any other kind.
    setup.blnUSETXTMODEL =
        root.attribute(QStringLiteral("model")).trimmed().toLower() == QStringLiteral("text");
    if (setup.blnUSETXTMODEL) {
        gstrEBusinessName = QStringLiteral("GenericDatabase");
    }
    setup.modelKindRead = true;
    // Asked only once blnUSETXTMODEL is settled, because that value decides which element and
    // attribute names are searched.
    setup.listsOther =
        ModelListsModule(gxmlEBusiness, QStringLiteral("other"), setup.blnUSETXTMODEL);
    setup.listsIva = ModelListsModule(gxmlEBusiness, QStringLiteral("iva"), setup.blnUSETXTMODEL);
    setup.completed = true;
    return true;
#else
    (void)setup;
    WriteLog(QStringLiteral("ReLogin : the web client is not available in this build."));
    return false;
#endif
}
