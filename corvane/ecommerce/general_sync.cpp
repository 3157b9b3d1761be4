/*
 * Runs the database syncs of one e-commerce module and first creates those that are missing.
 * GeneralSync reads the module's tables and a condition on id_oggetto from the loaded model, then
 * settles source, group and mode: from the stored syncs when there are some, else from the chooser
 * or, in silent mode, from the single configured ERP database. That choice feeds the creation
 * step, after which runModuleSyncs goes through the tables in model order. The steps share
 * globals: the chooser answers through gstrSelectedSource and its companions, and gblnSyncIdle is
 * false while the syncs run.
 */
#include "corvane/ecommerce/general_sync.h"

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/ecommerce/model_tables.h"
#include "corvane/ecommerce/source_chooser.h"
#include "corvane/ecommerce/web_order_tables.h"
#include "corvane/model/config_sql.h"
#include "corvane/model/engine_services.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/specifica.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/relogin.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/web/model_reads.h"
#include "corvane/web/web_globals.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

using corvane::model::ExecuteCounted;
using corvane::model::FirstValue;
using corvane::model::Locale;

namespace {

// The source is a key of prg_fonti, the group is the one that holds it, and the mode is the value
// kept in WriteBAck.
struct ModuleSource {
    QString source;
    QString group;
    int mode = 0;
};

// The source, group and mode of the module's existing database syncs; nullopt when the
// data source they name is gone.
std::optional<ModuleSource> existingSource(const QString& filter) {
    ModuleSource found;
    {
        // The inner block ends the recordset's life before FirstValue queries Locale() again.
        platform::ado::Recordset rst;
        if (!rst.Open(
                QStringLiteral("Select * from prg_specifiche where IsTxtSync = 0 AND ") + filter,
                Locale())) {
            throw corvane::model::DatabaseError(Locale());
        }
        if (rst.Eof()) {
            return std::nullopt;
        }
        // The first row answers for the whole module: its source and mode are taken as shared by
        // the other syncs.
        found.source = rst.Value(QStringLiteral("COD_Fonte")).toString();
        found.mode = rst.Value(QStringLiteral("WriteBAck")).toInt();
    }
    // The group is looked up through the source's key. No row means that the source is gone, and
    // GeneralSync then stops instead of falling back to a new choice.
    const auto group =
        FirstValue(Locale(), QStringLiteral("Select cod_gruppo from prg_fonti where id_fonte =") +
                                 SqlText(found.source));
    if (!group) {
        return std::nullopt;
    }
    found.group = group->toString();
    return found;
}

// The unattended choice for a module's first set-up: the only ERP database configured.
std::optional<ModuleSource> unattendedSource(const QString& module) {
    // The two lists grow together, so one index gives a source and the group it was found in.
    QStringList candidates;
    QStringList groups;
    if (gobjGruppi) {
        for (const QString& group : gobjGruppi->Elenco()) {
            for (const QString& source : gobjGruppi->Item(group).FontiDati().Elenco()) {
                if (IsGestionaleDatabase(source)) {
                    candidates.append(source);
                    groups.append(group);
                }
            }
        }
    }
    // Exactly one candidate is needed to decide without an operator: with 0 or 2 the number goes
    // to the log and nothing is created.
    if (candidates.size() != 1) {
        WriteLog(QStringLiteral("GeneralSync: the module \"") + module +
                 QStringLiteral("\" is not set up: choose its ERP database once from the "
                                "program's menu (") +
                 QString::number(candidates.size()) +
                 QStringLiteral(" ERP databases are configured)."));
        return std::nullopt;
    }
    WriteLog(QStringLiteral("GeneralSync: the module \"") + module +
             QStringLiteral("\" is set up on the ERP database \"") + candidates.first() +
             QStringLiteral("\"."));
    return ModuleSource{candidates.first(), groups.first(), kConfirmAll};
}

// The model's variant for an Access ERP database, when the model came as a plain file.
void reloadModelForAccess(const ModuleSource& chosen) {
    // The flag is text, compared exactly with "False"; another value, or no groups object, leaves
    // the loaded model alone.
    if (gstrEBusinessFromGetXml != QStringLiteral("False") || !gobjGruppi) {
        return;
    }
    const QString connection =
        gobjGruppi->Item(chosen.group).FontiDati().Item(chosen.source).StringaConnessione();
    if (!connection.contains(QStringLiteral("Provider=Microsoft.Jet"), Qt::CaseInsensitive)) {
        return;
    }
    // Both conditions are needed: a model name ending in "9.xml" gives EbusinessA9.xml when
    // gblnBus9 is set, and EbusinessA.xml when it is not.
    const bool bus9 =
        gstrEBusinessXml.trimmed().endsWith(QStringLiteral("9.xml"), Qt::CaseInsensitive) &&
        gblnBus9;
    GetTableFromXML(bus9 ? QStringLiteral("EbusinessA9.xml") : QStringLiteral("EbusinessA.xml"),
                    gxmlEBusiness);
}

// The names are trimmed and lower-cased like the model's table names, so that GeneralSync can
// match the two with a plain contains.
QStringList existingNames(const QString& filter) {
    QStringList names;
    for (const QString& name : corvane::model::FirstColumn(
             Locale(), QStringLiteral("Select id_oggetto from prg_specifiche where ") + filter)) {
        names.append(name.trimmed().toLower());
    }
    return names;
}

// gblnSyncIdle stays false for the whole loop, not per sync. An exception other than CorvaneError
// leaves the loop early, and the handler in GeneralSync then sets the flag back.
bool runModuleSyncs(const QString& module, const QStringList& tables) {
    bool allSucceeded = true;
    gblnSyncIdle = false;
    for (int i = 0; i < tables.size(); ++i) {
        if (tables[i].trimmed().isEmpty()) {
            continue;
        }
        // Only the last list entry can get 1, and not in an orders module: three tables give 0, 0,
        // 1, three orders tables 0, 0, 0.
        const int show = (i == tables.size() - 1 && !IsOrdersModule(module)) ? 1 : 0;
        try {
            Specifica sync;
            sync.setID_Specifica(tables[i]);
            // The identifier has to be set first, because SyncDatabase and Sincronizza work on the
            // sync it names; glngWebDatabase is set anew before each run.
            glngWebDatabase = sync.SyncDatabase();
            if (!sync.Sincronizza(true, sync.Priorità(), QVariant(show))) {
                allSucceeded = false;
            }
        } catch (const CorvaneError& error) {
            // One sync that cannot run does not keep the module's others from running.
            WriteLog(error.source + QStringLiteral(" - ") + QStringLiteral("Errore :GeneralSync:") +
                     error.description + QStringLiteral(" (") + QString::number(error.number) +
                     u')');
            allSucceeded = false;
        }
    }
    gblnSyncIdle = true;
    return allSucceeded;
}

}  // namespace

bool GeneralSync(const QString& module, const QString& caption) {
    try {
        int count = 0;
        QStringList tables;
        QString filter;
        if (!ReadEbussTablesFromXML(false, module, count, tables, filter)) {
            const QString message = TranslateString(
                QStringLiteral("utilfunctions"), QStringLiteral("vars"), QStringLiteral("strmsg2"),
                QStringLiteral("Impossibile leggere i dati per Ebussines su WEB!"));
            ShowMessage(message, 16);
            WriteLog(QStringLiteral("GeneralSync:") + message);
            return false;
        }
        // The parentheses hold the "or" terms of the filter together, so that IsTxtSync = 0
        // applies to each of them. A query without a value counts as 0 and leads to the first
        // set-up.
        const int existing =
            FirstValue(
                Locale(),
                QStringLiteral("Select count(*) from prg_specifiche where IsTxtSync =0 and (") +
                    filter + u')')
                .value_or(QVariant(0))
                .toInt();

        ModuleSource chosen;
        if (existing != 0) {
            const auto found = existingSource(filter);
            if (!found) {
                return false;
            }
            chosen = *found;
        } else {
            if (gblnSilentMode) {
                const auto found = unattendedSource(module);
                if (!found) {
                    return false;
                }
                chosen = *found;
            } else {
                SourceChoiceRequest request;
                request.caption = caption;
                request.module = module;
                request.tables = tables;
                request.orders = IsOrdersModule(module);
                RunSourceChooser(request);
                // RunSourceChooser returns nothing, so an empty gstrSelectedSource is the sign
                // that the operator made no choice.
                if (gstrSelectedSource.trimmed().isEmpty()) {
                    return false;
                }
                chosen = ModuleSource{gstrSelectedSource, gstrSelectedGroup, gintOrderConfirmMode};
            }
            // These two calls belong to the first set-up. The model has to be swapped before the
            // creation loop, which takes each table's statements from gxmlEBusiness.
            reloadModelForAccess(chosen);
            CreateWebOrdersTables(chosen.source);
        }

        // With 5 tables in the model and 3 stored syncs, the loop skips the 3 names already
        // present and creates 2; with 5 stored syncs the whole step is skipped.
        if (existing < count) {
            const QStringList present = existingNames(filter);
            for (const QString& table : tables) {
                if (present.contains(table.trimmed().toLower())) {
                    continue;
                }
                // Declared inside the loop because ReadXMLTablesForCreateHim leaves an output
                // untouched when the model has no value for it; declared outside, one table's
                // statements could pass to the next.
                QString create;
                QString createSync;
                QString select;
                QStringList keys;
                ReadXMLTablesForCreateHim(module, table, create, createSync, select, keys);
                RebuildSyncKeysSQL(table, select, keys, chosen.source, chosen.group, create,
                                   createSync, QVariant(module), static_cast<short>(chosen.mode));
            }
            // The update reaches the older syncs as well as the new ones, so that the module ends
            // up with one mode.
            if (IsOrdersModule(module)) {
                ExecuteCounted(Locale(), QStringLiteral("Update prg_specifiche  Set WriteBAck = ") +
                                             QString::number(chosen.mode) +
                                             QStringLiteral(" where ") + filter);
            }
        }

        // The variable existing still holds the count from before the creation loop, so an
        // operator who has just answered the chooser for a first set-up is not asked twice. Silent
        // runs keep the stored mode.
        if (IsOrdersModule(module) && existing > 0 && !gblnSilentMode) {
            SourceChoiceRequest request;
            request.caption = caption;
            request.module = module;
            request.tables = tables;
            request.orders = true;
            request.confirmOnly = true;
            request.group = chosen.group;
            request.source = chosen.source;
            request.mode = chosen.mode;
            RunSourceChooser(request);
            // Cancel keeps everything as it was: the mode picked before it is not stored.
            if (gstrSelectedSource.isEmpty()) {
                return false;
            }
            // An answer equal to the mode read earlier writes nothing.
            if (gintOrderConfirmMode != chosen.mode) {
                ExecuteCounted(Locale(), QStringLiteral("Update prg_specifiche Set WriteBack = ") +
                                             QString::number(gintOrderConfirmMode) +
                                             QStringLiteral(" where ") + filter);
            }
        }

        const bool succeeded = runModuleSyncs(module, tables);
        // The tree is refreshed even after a failed sync, since syncs may have been created above;
        // the early returns skip it.
        RefreshConfigurationTree();
        return succeeded;
    } catch (const CorvaneError& error) {
        WriteLog(error.source + QStringLiteral(" - ") + QStringLiteral("Errore :GeneralSync:") +
                 error.description + QStringLiteral(" (") + QString::number(error.number) + u')');
        gblnSyncIdle = true;
        return false;
    } catch (const std::exception& error) {
        WriteLog(QStringLiteral("Errore :GeneralSync:") + QString::fromUtf8(error.what()));
        // Needed when the exception came out of runModuleSyncs, which had set the flag to false
        // and did not reach its own reset.
        gblnSyncIdle = true;
        return false;
    }
}
