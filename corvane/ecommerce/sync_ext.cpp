/*
 * Runs the text-file syncs of one e-commerce module from start to end. The module's table names
 * from the text model become an SQL filter, which first looks for database syncs that bar the run
 * and later picks the text syncs to execute. Between the two queries the wizard may run, so the
 * second one sees what it has stored. Progress is shared through globals: gblnSyncIdle is false
 * while syncs run and must be true again on every way out.
 */
#include "corvane/ecommerce/sync_ext.h"

#include <QDir>

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/ecommerce/model_entries.h"
#include "corvane/ecommerce/text_wizard.h"
#include "corvane/ecommerce/web_orders_export.h"
#include "corvane/engine/engine_globals.h"
#include "corvane/engine/sync_services.h"
#include "corvane/model/config_sql.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/web/web_globals.h"

using corvane::model::FirstColumn;
using corvane::model::Locale;

namespace {

// The Italian text is passed along with the key as the wording for TranslateString to work from.
QString utilText(const QString& key, const QString& italian) {
    return TranslateString(QStringLiteral("utilfunctions"), QStringLiteral("vars"), key, italian);
}

// Does nothing unless gblnMailOnSyncError is set, so callers need not test the flag. The mail
// joins the error's source, description and number with the module name and the log text of the
// shell.
void mailFailure(const CorvaneError& error, const QString& module) {
    if (!gblnMailOnSyncError) {
        return;
    }
    Sendmail(error.source + QStringLiteral(" - ") + QStringLiteral("SyncExt:") +
                 QStringLiteral("\r\n") + error.description + QStringLiteral(" (") +
                 QString::number(error.number) + QStringLiteral(") ") + QStringLiteral("\r\n") +
                 QStringLiteral("Gruppo:") + module + QStringLiteral("\r\n") + shellUi().logText(),
             nullptr);
}

bool isClientsModule(const QString& module) {
    return module.trimmed().compare(QStringLiteral("clients"), Qt::CaseInsensitive) == 0;
}

// Doubles single quotes so that a name can stand inside an SQL literal: dell'ordine becomes
// dell''ordine. Names from the model go into the statement text here, not through bound values.
QString quotedName(const QString& name) {
    return QString(name).replace(u'\'', QStringLiteral("''"));
}

}  // namespace

QStringList TextModelTables(const QString& module) {
    QStringList tables;
    // Without a readable model the list stays empty, which SyncExt reports in the same way as a
    // module that has no tables.
    const auto entries = ModelEntries(gxmlEBusiness, QStringLiteral("ebusstable"));
    if (!entries) {
        return tables;
    }
    const QString wanted = module.trimmed().toLower();
    for (const ModelElement& entry : *entries) {
        // Both sides are trimmed and lower-cased, so " Orders" in the model matches "orders". An
        // entry without a module attribute counts as having an empty one.
        if (entry.attribute(QStringLiteral("module")).value_or(QString()).trimmed().toLower() ==
            wanted) {
            tables.append(entry.attribute(QStringLiteral("name")).value_or(QString()));
        }
    }
    return tables;
}

bool SyncExt(const QString& module, QString caption) {
    try {
        const QStringList tables = TextModelTables(module);
        if (tables.isEmpty()) {
            const QString message =
                utilText(QStringLiteral("strmsg4"),
                         QStringLiteral("Invalid data in file EbusinessTxt.xml!"));
            ShowMessage(message, 16);
            WriteLog(message);
            // There is no caught exception at this point, so an error with number 0 and empty
            // texts stands in, and the module name and log carry the information.
            mailFailure(CorvaneError(0, QString(), QString()), module);
            return false;
        }
        QStringList terms;
        for (const QString& table : tables) {
            terms.append(QStringLiteral("Id_oggetto = '") + quotedName(table) + u'\'');
        }
        // Two tables a and b give Id_oggetto = 'a' OR Id_oggetto = 'b'. Both queries put this in
        // parentheses after their And; without them the IsTxtSync condition would bind to the
        // first table only.
        const QString filter = u' ' + terms.join(QStringLiteral(" OR "));
        // The cut caption serves both the refusal message and the wizard. Its "&" is kept here and
        // removed only for the message.
        if (const qsizetype bracket = caption.indexOf(u'('); bracket >= 0) {
            caption = caption.left(bracket).trimmed();
        }
        // Asked before the wizard opens, so an operator does not describe files for a run that
        // would be refused. One matching row is enough to refuse.
        if (!FirstColumn(
                 Locale(),
                 QStringLiteral("Select Id_OGgetto from Prg_Specifiche where IsTxtSync = 0 And (") +
                     filter + u')')
                 .isEmpty()) {
            const QString message =
                utilText(QStringLiteral("strmsg5"),
                         QStringLiteral("Prima di utilizzare i file testo da sicronizzare")) +
                u' ' + QString(caption).remove(u'&') + u' ' +
                utilText(QStringLiteral("strmsg6"),
                         QStringLiteral(
                             " è necessario cancellare le vecchie sync che utilizzavano dei file "
                             "provenienti da database di Business!"));
            ShowMessage(message, 64);
            WriteLog(message);
            return false;
        }
        if (!gblnSilentMode) {
            // Cleared first because the flag is global: a cancel left over from an earlier run
            // would otherwise end this one.
            gblnTxtSyncCancelled = false;
            RunTextSyncWizard(module, caption, tables);
            if (gblnTxtSyncCancelled) {
                return false;
            }
        }
        // From here on each exit has to set the flag back to true: the empty list below, the end
        // of the loop and the outer catch do so.
        gblnSyncIdle = false;
        const QStringList names = FirstColumn(
            Locale(),
            QStringLiteral("Select Id_OGgetto from prg_specifiche where IsTxtSync > 0 And (") +
                filter + u')');
        if (names.isEmpty()) {
            gblnSyncIdle = true;
            // Only unattended runs write this log line, since they skipped the wizard and nobody
            // was asked for the files. An interactive run ends without a message here.
            if (gblnSilentMode) {
                WriteLog(
                    QStringLiteral("SyncExt: the module \"") + module +
                    QStringLiteral("\" has no text sync yet: describe its text files once from the "
                                   "program's menu."));
            }
            return false;
        }
        gblnSomeRowsSkipped = false;
        bool succeeded = true;
        const bool quiet = IsOrdersModule(module) || isClientsModule(module);
        for (int i = 0; i < names.size(); ++i) {
            // Only the last sync gets 1, and none does for orders or clients. Three syncs of
            // another module get 0, 0 and 1.
            const int show = (!quiet && i == names.size() - 1) ? 1 : 0;
            // The inner try keeps one failing sync from stopping the others; the failure is
            // remembered in succeeded and decides the final result.
            try {
                Specifica sync;
                sync.setID_Specifica(names[i]);
                // The global is set anew for each sync and before Sincronizza, as the syncs of one
                // module need not share a web database.
                glngWebDatabase = sync.SyncDatabase();
                if (!sync.Sincronizza(true, sync.Priorità(), QVariant(show))) {
                    succeeded = false;
                }
            } catch (const CorvaneError& error) {
                WriteLog(error.source + QStringLiteral(" - ") + error.description +
                         QStringLiteral(" (") + QString::number(error.number) + u')');
                succeeded = false;
            }
        }
        gblnSyncIdle = true;
        // The order file is written even when a sync failed; succeeded only holds back the closing
        // message and makes the result false.
        if (IsOrdersModule(module)) {
            // A fresh installation has no order folder yet; the ERP picks the files up there.
            const QString folder = GetAppPath() + QStringLiteral("/TxtWebOrd");
            QDir().mkpath(folder);
            QString errorText;
            const bool written = WriteTxtWithOrders(folder, errorText);
            // An error text is logged and mailed whatever the return value was, so the two
            // outcomes are handled separately.
            if (!errorText.trimmed().isEmpty()) {
                WriteLog(errorText);
                if (gblnMailOnSyncError) {
                    Sendmail(errorText + QStringLiteral("\r\n") + shellUi().logText(), nullptr);
                }
            }
            if (!written) {
                return false;
            }
            if (succeeded) {
                ShowMessage(
                    TranslateString(
                        QStringLiteral("modsync"), QStringLiteral("vars"),
                        QStringLiteral("strmsg3"),
                        QStringLiteral("Fine corretta della procedura di sincronizzazione.")),
                    64);
            }
        }
        return succeeded;
    } catch (const CorvaneError& error) {
        // Reached by errors outside the single syncs, for example from the queries or the wizard.
        const QString text = error.source + QStringLiteral(" - ") + error.description +
                             QStringLiteral(" (") + QString::number(error.number) + u')';
        ShowMessage(text, 16);
        WriteLog(text);
        mailFailure(error, module);
        gblnSyncIdle = true;
        return false;
    }
}
