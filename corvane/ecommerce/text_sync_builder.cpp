/*
 * Turns stored text layouts that have no e-commerce sync yet into working syncs. BuildSyncs picks
 * the pending layouts, settles the data source and its group, and then takes the tables one by
 * one. For each, ReadXMLtxtTablesForCreateHim derives the two CREATE TABLE texts and the key list
 * from the text model, and CreateESpecificaWithTxtFiles runs those texts, registers the sync and
 * sets the keys. That order matters, because the first step uses the final table name for a trial
 * table that must be gone before the second begins. CheckTables stands apart and only counts
 * registered syncs.
 */
#include "corvane/ecommerce/text_sync_builder.h"

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/ecommerce/text_model_tables.h"
#include "corvane/model/config_sql.h"
#include "corvane/model/engine_services.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/specifiche.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/type_converters.h"
#include "corvane/shared/ui.h"
#include "corvane/web/web_globals.h"
#include "platform/ado/connection.h"
#include "platform/jet/catalog.h"
#include "platform/jet/rebuild.h"

using corvane::model::Doubled;
using corvane::model::ExecuteCounted;
using corvane::model::ExecuteIgnoringErrors;
using corvane::model::ExecuteLocaleDdl;
using corvane::model::FirstColumn;
using corvane::model::FirstValue;
using corvane::model::Locale;

namespace {

QString errorReport(const CorvaneError& error) {
    return error.source + QStringLiteral(" - ") + error.description + QStringLiteral(" (") +
           QString::number(error.number) + u')';
}

// Names from the site go between square brackets into the statements: a "]" would end
// the name early and change the statement.
void requirePlainName(const QString& name) {
    // A blank name is refused as well, since "[]" names nothing. A name such as "a]b" would give
    // "[a]b]", where the bracket closes after "a".
    if (name.contains(u']') || name.trimmed().isEmpty()) {
        throw CorvaneError(1, QStringLiteral("ReadXMLtxtTablesForCreateHim"),
                           QStringLiteral("Invalid name in the model: ") + name);
    }
}

// The box that names a sync the model could not be made into, and why.
void ShowSyncNotCreated(const QString& name, const QString& reason) {
    ShowMessage(QStringLiteral("Sync:") + name + QStringLiteral(" can not be created!") +
                    QStringLiteral("\r\n") + reason,
                64);
}

// The text puts a comma before the columns, so the list must hold at least one definition.
// SyncStatus is always added here and must not be in the list too.
QString createTableText(const QString& table, const QString& columns) {
    return QStringLiteral("Create table [") + table +
           QStringLiteral("] (SyncStatus varchar(1) not null,") + columns + u')';
}

// The shadow repeats the local columns and adds SyncDove, which later leads its primary key, so
// the same key values can be held once for each SyncDove value.
QString createSyncText(const QString& table, const QString& columns) {
    return QStringLiteral("Create table [Sync_") + table +
           QStringLiteral("] (SyncDove varchar(3) not null, SyncStatus varchar(1) not null ,") +
           columns + u')';
}

}  // namespace

// Works in two passes. The first builds both texts from the model's columns; the second, skipped
// for blnOnlyForArray, creates the table as a trial, reads its columns back and rebuilds both
// texts from what the database reports.
bool ReadXMLtxtTablesForCreateHim(const QString& strTableName, QString& strCreateTable,
                                  QString& strCreateTableSync, QStringList& arrKeys,
                                  bool blnOnlyForArray, QString* failure) {
    // Shows the text and hands the same words to the caller, who can then repeat them with the
    // table's name. It returns false so that a single return statement ends the function.
    const auto failed = [failure](const QString& shown) {
        ShowMessage(shown, 16);
        if (failure != nullptr) {
            *failure = shown;
        }
        return false;
    };
    // One empty entry stands for "no key". CreateESpecificaWithTxtFiles filters blank entries out
    // again, so the marker never becomes a column name.
    arrKeys = QStringList{QString()};
    strCreateTable.clear();
    try {
        const auto columns = TextModelColumns(strTableName);
        // Without a model entry strCreateTable stays empty, and the check before the trial
        // creation turns that into a failure unless only the keys were asked for.
        if (columns) {
            requirePlainName(strTableName);
            QStringList definitions;
            QStringList keys;
            for (const TextModelColumn& column : *columns) {
                requirePlainName(column.name);
                // The type text brings its own leading blank, so name and type are joined without
                // one: "[code]" and " VarChar(50)" give "[code] VarChar(50)".
                definitions.append(u'[' + column.name + u']' +
                                   ConvertMySqlToAccesDataType(column.type, column.size));
                if (column.key) {
                    keys.append(column.name);
                }
            }
            // Replaced only when the model marks a key, so the caller never receives an empty
            // list.
            if (!keys.isEmpty()) {
                arrKeys = keys;
            }
            strCreateTable = createTableText(strTableName, definitions.join(u','));
            strCreateTableSync = createSyncText(strTableName, definitions.join(u','));
        }
        // Leaves before any statement runs. This also returns true for a table the model lacks,
        // with arrKeys still holding its one empty entry.
        if (blnOnlyForArray) {
            return true;
        }
        // The inner handler replaces the cause, whether a missing entry or a refused statement,
        // with one message that names the table.
        try {
            if (strCreateTable.isEmpty()) {
                throw CorvaneError(QStringLiteral("ReadXMLtxtTablesForCreateHim"),
                                   QStringLiteral("no model entry"));
            }
            // A trial run: the database settles the actual type and size of each column, and these
            // are what the final texts are built from.
            ExecuteLocaleDdl(strCreateTable);
        } catch (const CorvaneError&) {
            return failed(QStringLiteral("I can not create table ") + strTableName);
        }
        QStringList definitions;
        if (const auto table = platform::jet::describeTable(Locale().Database(), strTableName)) {
            for (const platform::jet::Column& column : table->columns) {
                // createTableText and createSyncText put SyncStatus in front themselves; keeping
                // the one read back would define the column twice.
                if (column.name.toLower() == QStringLiteral("syncstatus")) {
                    continue;
                }
                definitions.append(ReadTypeSizeForAcces(
                    AdoColumn{column.name, column.type.adoType, column.type.definedSize}));
            }
        }
        strCreateTable = createTableText(strTableName, definitions.join(u','));
        strCreateTableSync = createSyncText(strTableName, definitions.join(u','));
        // The name must be free again, because CreateESpecificaWithTxtFiles creates the real table
        // under it. A table that was there before the call makes the trial creation fail first, so
        // it does not reach this drop.
        ExecuteLocaleDdl(QStringLiteral("drop table [") + strTableName + u']');
        return true;
    } catch (const CorvaneError& error) {
        return failed(error.description);
    }
}

// Creates both tables, then the sync's row, then the keys, then the module's settings. The flags
// and the syncs pointer record how far this got, and the handler uses them to undo just that much.
bool CreateESpecificaWithTxtFiles(const QString& strNomeSpecifica, const QString& strQuerry,
                                  const QStringList& arrPrimaryKey, const QString& strNomeFonte,
                                  const QString& strNomeGruppo, const QString& strCreateTable,
                                  const QString& strCreateSyncTable, const QString& strGrupApp) {
    const QString shadow = QStringLiteral("Sync_") + strNomeSpecifica;
    // Each flag is raised only after its statement succeeded. A table that already existed makes
    // the creation fail with the flag still false, so the cleanup does not drop it.
    bool localMade = false;
    bool shadowMade = false;
    Specifiche* syncs = nullptr;
    try {
        ExecuteLocaleDdl(strCreateTable);
        localMade = true;
        ExecuteLocaleDdl(strCreateSyncTable);
        shadowMade = true;
        if (!gobjGruppi) {
            throw CorvaneError(QStringLiteral("CreateESpecificaWithTxtFiles"),
                               QStringLiteral("gobjGruppi"));
        }
        // Kept outside the try block and set before Crea runs, so that the handler can also ask
        // for removal when Crea itself fails partway.
        syncs = &gobjGruppi->Item(strNomeGruppo).FontiDati().Item(strNomeFonte).Specifiche();
        syncs->Crea(strNomeSpecifica, strNomeFonte, strQuerry, 0, 0, 0, 0, true, true, false,
                    QString());

        // Blank entries go, including the marker for "no key". Keys of "code" give the shadow
        // SyncDove and code, and the local table code; with no keys left the shadow is keyed by
        // SyncDove alone and the local table gets none.
        QStringList keys;
        for (const QString& key : arrPrimaryKey) {
            if (!key.trimmed().isEmpty()) {
                keys.append(key);
            }
        }
        const QSqlDatabase db = Locale().Database();
        // A table can have only one primary key, so one that is already present has to go before
        // PRIMARIA can be added.
        platform::jet::dropPrimaryKey(db, strNomeSpecifica);
        platform::jet::dropPrimaryKey(db, shadow);
        QString error;
        // A sync without its keys could not tell a changed row from a new one: it is no sync.
        if (!platform::jet::addPrimaryKey(db, shadow, QStringLiteral("PRIMARIA"),
                                          QStringList{QStringLiteral("SyncDove")} + keys, &error) ||
            (!keys.isEmpty() &&
             !platform::jet::addPrimaryKey(db, strNomeSpecifica, QStringLiteral("PRIMARIA"), keys,
                                           &error))) {
            throw CorvaneError(corvane::model::kDatabaseErrorNumber, QStringLiteral("Locale.mdb"),
                               error);
        }
        // Runs after Crea because it updates the row registered under this name. A blank
        // strGrupApp leaves GroupNr and WriteBack as they are.
        if (!strGrupApp.trimmed().isEmpty()) {
            ExecuteCounted(
                Locale(),
                QStringLiteral("Update prg_specifiche set GroupNr = '") + Doubled(strGrupApp) +
                    QStringLiteral("',WriteBack = ") +
                    (IsOrdersModule(strGrupApp) ? QStringLiteral("2") : QStringLiteral("0")) +
                    QStringLiteral("  where ID_Oggetto = '") + Doubled(strNomeSpecifica) + u'\'');
        }
        RefreshConfigurationTree();
        return true;
    } catch (const std::exception& failure) {
        // Leftovers would make every later attempt fail at its first statement.
        bool removed = false;
        // Elimina is tried first, and when it succeeds the tables count as removed with the sync.
        // If it raises, or the data source was never reached, the tables are dropped directly.
        // Errors during the cleanup are swallowed so that the message below still tells the
        // original cause.
        if (syncs != nullptr) {
            try {
                syncs->Elimina(strNomeSpecifica);
                removed = true;
            } catch (const std::exception&) {
            }
        }
        if (!removed) {
            if (shadowMade) {
                ExecuteIgnoringErrors(gcnnLocale.get(),
                                      QStringLiteral("drop table [") + shadow + u']');
            }
            if (localMade) {
                ExecuteIgnoringErrors(gcnnLocale.get(),
                                      QStringLiteral("drop table [") + strNomeSpecifica + u']');
            }
        }
        // A CorvaneError carries its own description; any other exception offers only what(),
        // which is read as UTF-8.
        const auto* error = dynamic_cast<const CorvaneError*>(&failure);
        ShowSyncNotCreated(strNomeSpecifica,
                           error ? error->description : QString::fromUtf8(failure.what()));
        return false;
    }
}

// A table that fails is reported and the loop goes on to the next. True therefore means that the
// run reached its end, not that each pending table now has a sync.
bool BuildSyncs(const QString& module, QString& strGroupIs, const QStringList& tables) {
    try {
        QStringList pending;
        // A prg_specifiche row whose TypeS is 0 does not count as an e-commerce sync, so its
        // layout stays pending.
        for (const QString& name : FirstColumn(
                 Locale(),
                 QStringLiteral("Select Id_OGGetto from Prg_TxtSpecification where "
                                "Prg_TxtSpecification.IsForEbus > 0 AND  "
                                "Prg_TxtSpecification.ID_Oggetto NOT IN ( select id_oggetto "
                                "from prg_specifiche where TypeS <> 0)"))) {
            // Layouts left over from another module's wizard are that module's to build.
            for (const QString& table : tables) {
                // Blanks and case are ignored in the match, but the name is kept as the layout
                // stores it. The break adds it once even if the list repeats it.
                if (table.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
                    pending.append(name);
                    break;
                }
            }
        }
        // Returning here keeps the data source from being created when there is nothing to put in
        // it.
        if (pending.isEmpty()) {
            return true;
        }
        // The name without "&" ("A&B" becomes "AB") serves for the lookup, the creation and the
        // later access, which must all agree.
        const QString sourceName = QString(gstrEBusinessName).remove(u'&');
        const auto group = FirstValue(
            Locale(), QStringLiteral("Select Cod_gruppo from Prg_Fonti where ID_fonte = '") +
                          Doubled(sourceName) + u'\'');
        // CreateESpecificaWithTxtFiles looks the source up inside its group, so an existing
        // source's own group has to replace the one the caller passed.
        if (group) {
            strGroupIs = group->toString();
        } else {
            if (!gobjGruppi) {
                throw CorvaneError(QStringLiteral("BuildSyncs"), QStringLiteral("gobjGruppi"));
            }
            gobjGruppi->Item(strGroupIs)
                .FontiDati()
                .Crea(sourceName, strGroupIs, QStringLiteral("Generic"), QString(), QString(), true,
                      QString(), QString(), QString(), QString(), QString(), false);
        }
        for (const QString& table : pending) {
            QString createTable;
            QString createSync;
            QStringList keys;
            QString failure;
            if (ReadXMLtxtTablesForCreateHim(table, createTable, createSync, keys, false,
                                             &failure)) {
                // The result is not needed: on failure the function has already cleaned up and
                // told the operator.
                CreateESpecificaWithTxtFiles(table, QStringLiteral("Generic"), keys, sourceName,
                                             strGroupIs, createTable, createSync, module);
            } else {
                // The operator learns which table of the model it was, and why.
                ShowSyncNotCreated(table, failure);
            }
        }
        return true;
    } catch (const CorvaneError& error) {
        ShowMessage(errorReport(error), 16);
        return false;
    }
}

bool CheckTables(const QString& module) {
    if (module.trimmed().compare(QStringLiteral("articles"), Qt::CaseInsensitive) != 0) {
        return true;
    }
    try {
        // With only tbl_objects registered the count is 1, which is below 2, so the message is
        // shown and the answer is false.
        const int count =
            FirstValue(Locale(),
                       QStringLiteral("Select count(id_oggetto) from prg_specifiche where "
                                      "id_oggetto in ('tbl_objects','tbl_objects_lng')"))
                .value_or(QVariant(0))
                .toInt();
        if (count < 2) {
            ShowMessage(
                TranslateString(
                    QStringLiteral("frmtxtsync"), QStringLiteral("vars"),
                    QStringLiteral("strmsg11"),
                    QStringLiteral("Per sincronizzare gli articoli è necessario sincronizzare "
                                   "almeno le tabelle:")) +
                    QStringLiteral(" 'tbl_objects','tbl_objects_lng'"),
                64);
            return false;
        }
        return true;
    } catch (const CorvaneError& error) {
        // A query that fails counts as "not ready", so the module is not let through unchecked.
        ShowMessage(error.description, 16);
        return false;
    }
}
