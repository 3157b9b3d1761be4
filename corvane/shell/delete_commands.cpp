/*
 * Deletes the selected sync, data source or group of the configuration tree, and separately the
 * stored remote connection. The three node commands check the node's picture, collect the
 * scheduled tasks of the syncs concerned, put them into the question, delete through the model and
 * then tell what became of the tasks. The tasks have to be collected before the deletion, since
 * the lookup starts from rows that the deletion removes. Data source and group share
 * deleteAndReport; a sync has its own path because it also checks and clears aliases.
 */
#include "corvane/shell/delete_commands.h"

#include <QTreeWidgetItem>
#include <functional>

#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/specifica.h"
#include "corvane/model/specifiche.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/shell/deleted_sync_tasks.h"
#include "platform/ado/connection.h"

namespace {

// The Italian text is decoded as UTF-8 because several messages contain accented letters.
QString text(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                           QString::fromUtf8(key), QString::fromUtf8(italian));
}

// No selection gives 0, a picture none of the commands accepts, so a null node ends in the "select
// first" message before it is dereferenced.
int pictureOf(const QTreeWidgetItem* node) {
    return node == nullptr ? 0 : node->data(0, kTreeNodePictureRole).toInt();
}

// Runs the model's deletion of a data source or group under the hourglass and reports the
// outcome: "Operazione riuscita!" while the program runs, then what became of the syncs'
// scheduled tasks; "Operazione fallita!" and a log line headed `logLabel` on a failure.
bool deleteAndReport(const QString& logLabel, const std::function<void()>& remove,
                     const DeletedSyncTasks& tasks) {
    const QString failed = text("strresp2", "Operazione fallita!");
    try {
        {
            // The inner block ends the hourglass before a message box opens; an exception from the
            // removal also leaves the block first, so the failure message appears under the normal
            // cursor too.
            BusyCursor busy;
            remove();
        }
        // Only the success message depends on the running flag; the report on the tasks is given
        // either way.
        if (gblnAppRunning) {
            ShowMessage(text("strresp", "Operazione riuscita!"), 64);
        }
        TellDeletedSyncTasks(tasks);
        return true;
    } catch (const CorvaneError& error) {
        ShowMessage(failed, 64);
        // The log entry reads, for example, "EliminaFonte:" with the description, then on a new
        // line "Operazione fallita!" and the error number.
        WriteLog(logLabel + error.description + QStringLiteral("\r\n") + failed + u' ' +
                     QString::number(error.number),
                 true);
        return false;
    }
}

// A sync whose alias is its own name is the one other syncs are built on. A sync that cannot
// be loaded is left to the deletion, which reports it.
bool isBaseOfOtherSyncs(const QString& name) {
    try {
        Specifica sync;
        sync.setID_Specifica(name);
        // Letter case is ignored: a sync "Clienti" with the alias "clienti" is a base, while one
        // with an empty alias or another sync's name is not.
        return sync.AliasSync().compare(sync.ID_Specifica(), Qt::CaseInsensitive) == 0;
    } catch (const CorvaneError&) {
        return false;
    }
}

QString numbered(const CorvaneError& error) {
    return error.description + QStringLiteral(" (") + QString::number(error.number) + u')';
}

}  // namespace

bool DeleteSelectedSync(const QTreeWidgetItem* node) {
    const int picture = pictureOf(node);
    // The picture test comes first so that a null node never reaches parent(). The parent is
    // required because its text names the data source through which the sync is deleted.
    if (picture < 5 || picture > 7 || node->parent() == nullptr) {
        ShowMessage(text("strmsg3", "Prima selezionare la tabella!"), 64);
        return false;
    }
    const QString name = node->text(0);
    // Checked before any question is asked, so the operator is not made to confirm a deletion that
    // would be refused.
    if (isBaseOfOtherSyncs(name)) {
        ShowMessage(text("strmsg14",
                         "Sulla base di tale sync sono creati altri sync. Per poter cancellare "
                         "questo sync è necessario cancellare prima gli appositi sync!"),
                    64);
        return false;
    }
    QString question;
    // An e-commerce sync puts an extra warning about the web table's data in front of the
    // question.
    if (picture == 6) {
        question = text("steston2",
                        "La ricreazione e la sincronizzazione di questa tabella puo scriva sopra "
                        "i dati della tabella WEB!") +
                   QStringLiteral("\r\n");
    }
    question += text("steston", "Si desidera eliminare la tabella ") + name + QStringLiteral("' ?");
    // The sync's tasks go with it: read now, while they are there to be told of.
    const DeletedSyncTasks tasks = DeletedSyncTasksOf({name});
    // The task list is part of the question, so a Yes covers the tasks as well; No is the default
    // button.
    if (!AskYesNo(WithDeletedTasksQuestion(question, tasks), kQuestionNoByDefault)) {
        return false;
    }
    try {
        FontiDati sources;
        sources.Init(nullptr);
        // The model is loaded afresh from the database here, so it can differ from the tree, which
        // was filled earlier.
        Specifiche& syncs = sources.Item(node->parent()->text(0)).Specifiche();
        const Specifica* sync = syncs.Item(name);
        if (sync == nullptr) {
            // Another process took it away after the tree was filled.
            throw CorvaneError(QStringLiteral("Specifiche"),
                               text("strsyncgone", "La sync non esiste più."));
        }
        // Alias and database number are read now because the sync object belongs to the collection
        // from which Elimina removes it.
        const QString alias = sync->AliasSync();
        const int database = sync->SyncDatabase();
        {
            BusyCursor busy;
            // The model removes the row, its tables and every row that names the sync
            // (schedule, web-product layout) together.
            syncs.Elimina(name, true, database);
        }
        // References to the alias are cleared only once the deletion has succeeded; a failure
        // above jumps to the handler and leaves them alone.
        if (!alias.isEmpty()) {
            ClearAliasReference(alias);
        }
        TellDeletedSyncTasks(tasks);
        return true;
    } catch (const CorvaneError& error) {
        // The operator sees source, description and number, as in "Specifiche - text (number)";
        // the log line has the same parts with "EliminaSpec:" after the source.
        ShowMessage(error.source + QStringLiteral(" - ") + numbered(error), 16);
        WriteLog(error.source + QStringLiteral(" - EliminaSpec:") + numbered(error), true);
        return false;
    }
}

bool DeleteSelectedFonte(const QTreeWidgetItem* node) {
    if (pictureOf(node) != 4) {
        ShowMessage(text("strmsg11", "Prima selezionare la fonte!"), 64);
        return false;
    }
    const QString name = node->text(0);
    // The sync names come from the database and not from the tree's child nodes, and they must be
    // read while the rows still exist.
    const DeletedSyncTasks tasks = DeletedSyncTasksOf(SyncsOfDataSource(name));
    if (!AskYesNo(WithDeletedTasksQuestion(
                      text("stesto11", "Si desidera eliminare la fonte dati selezionata ") +
                          QStringLiteral(" (") + name + QStringLiteral(") ") +
                          text("stesto12",
                               "eliminando di conseguenza l'insieme delle tabelle ad "
                               "essa associate?"),
                      tasks),
                  kQuestionNoByDefault)) {
        return false;
    }
    // The lambda takes the name by reference, which holds because deleteAndReport runs it before
    // returning.
    return deleteAndReport(
        QStringLiteral("EliminaFonte:"),
        [&name] {
            FontiDati sources;
            sources.Init(nullptr);
            sources.Elimina(name, false);
        },
        tasks);
}

bool DeleteSelectedGruppo(const QTreeWidgetItem* node) {
    // Groups appear with either of two pictures, and both are accepted.
    const int picture = pictureOf(node);
    if (picture != 2 && picture != 3) {
        ShowMessage(text("strmsggruppo1", "Selezionare il gruppo da cancellare!"), 64);
        return false;
    }
    const QString name = node->text(0);
    // The lookup goes through all data sources of the group, so the question lists the tasks of
    // every sync found under them.
    const DeletedSyncTasks tasks = DeletedSyncTasksOf(SyncsOfGroup(name));
    if (!AskYesNo(WithDeletedTasksQuestion(
                      text("strmsggruppo2", "Eliminare il gruppo") + QStringLiteral(" (") + name +
                          QStringLiteral(") ") +
                          text("strmsggruppo3", "con tutte le sue fonti e le loro sync?"),
                      tasks),
                  kQuestionNoByDefault)) {
        return false;
    }
    return deleteAndReport(
        QStringLiteral("EliminaGruppo:"),
        [&name] {
            Gruppi groups(Gruppi::Loading::OnDemand);
            groups.Elimina(name, false);
        },
        tasks);
}

void DeleteRemoteConnection() {
    const QString question =
        text("stesto1",
             "Al prossimo avvio del programma verrà richesta nuovamente la stringa di "
             "connessione al database di Corvane remoto. E' preferibile eliminare le tabelle "
             "prima di eseguire questo") +
        u' ' +
        text("stesto2",
             "comando ed è necessario riverificare ogni tabella dopo l'impostazionme di una "
             "nuova fonte dati remota. Procedere con l'eliminazione?");
    if (!AskYesNo(question, 48 + kNoByDefault)) {
        return;
    }
    // A missing connection and a refused statement both throw, each with its own text. Unlike the
    // node commands, nothing is caught or shown here: the caller has to handle the CorvaneError.
    if (!gcnnLocale || !gcnnLocale->Execute(QStringLiteral(
                           "DELETE FROM PRG_Parametri WHERE ID_Proprietà = 'ConRem'"))) {
        throw CorvaneError(QStringLiteral("EliminaRemota"),
                           gcnnLocale ? gcnnLocale->LastError()
                                      : QStringLiteral("The configuration database is not open."));
    }
}
