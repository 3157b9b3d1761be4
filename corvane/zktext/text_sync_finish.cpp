/*
 * Turns the state of the text-sync wizard into stored configuration. FinishZkTextSync works on a
 * copy of the grid rows and leaves at the first objection, through refused(), which also names the
 * control to focus. Once the checks have passed it changes the sync object and writes to the
 * database inside one transaction. The object is not covered by that transaction, so the failure
 * path also has to undo the object's own changes.
 */
#include "corvane/zktext/text_sync_finish.h"

#include <QSqlError>
#include <QSqlQuery>

#include "corvane/ecommerce/text_folder_check.h"
#include "corvane/model/config_sql.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/translation.h"
#include "corvane/zktext/locale_statements.h"
#include "corvane/zktext/text_sync_tables.h"
#include "platform/ado/connection.h"

using corvane::model::Locale;

namespace {

QString zkText(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("frmzktxt"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

void runStatement(const QString& sql, const QVariantList& values) {
    RunOnLocale(QStringLiteral("FinishZkTextSync"), sql, values);
}

// A series another web-product sync of the same kind already feeds.
bool seriesTaken(const QString& series, const Specifica& sync) {
    // The sync's own row is left out by ID_Oggetto, so finishing it again does not collide with
    // itself. TipoSerie keeps the kinds apart: a series "A" held by a "C" sync does not block a
    // "P" sync.
    QSqlQuery query = RunOnLocale(
        QStringLiteral("FinishZkTextSync"),
        QStringLiteral("Select count(*) from PRG_Specifiche where IsZIDuru > 0 and ContactSerie = "
                       "? and ID_Oggetto <> ? and TipoSerie = ?"),
        {series, sync.ID_Specifica(), sync.TipoSerie()});
    return query.next() && query.value(0).toInt() > 0;
}

// Row and column stay -1 when the objection concerns no grid cell.
ZkFinishOutcome refused(const QString& message, FinishFocus focus, int row = -1, int column = -1) {
    return ZkFinishOutcome{false, false, message, focus, row, column};
}

}  // namespace

bool IsContactsSync(const Specifica& sync) {
    return sync.ID_Specifica() == QLatin1String("zk_contacts") ||
           sync.AliasSync() == QLatin1String("zk_contacts");
}

QString CheckTxtFileFolder(const QString& folder, const QString& sync) {
    // A non-empty found list decides success, whatever the message says. Otherwise the "none of
    // the files" answer is recognised by its translated beginning, so the key and Italian text
    // used below must match those that begin CheckTextFolder's message.
    const TextFolderCheck check = CheckTextFolder(folder, {sync});
    if (!check.found.isEmpty()) {
        return {};
    }
    // The folder itself is usable, only the sync's file is not in it.
    if (check.message.startsWith(TranslateString(QStringLiteral("frmtxtsync"),
                                                 QStringLiteral("vars"), QStringLiteral("strmsg3"),
                                                 QStringLiteral("La cartella specificata non "
                                                                "contiene nessuno dei file:")))) {
        return zkText("strmsg5", QStringLiteral("La cartella specificata non contiene file:")) +
               u' ' + sync + QStringLiteral(".txt");
    }
    return check.message;
}

ZkFinishOutcome FinishZkTextSync(Specifica& sync, ZkTextFinish& finish) {
    const QString name = sync.ID_Specifica();
    if (finish.settings.file.path.trimmed().isEmpty()) {
        return refused(zkText("strmsg3", QStringLiteral("Seleziona il file testo come sorgente "
                                                        "per la tabella Web!")),
                       FinishFocus::Path);
    }
    if (const QString folder = CheckTxtFileFolder(finish.settings.file.path, name);
        !folder.isEmpty()) {
        return refused(folder, FinishFocus::Path);
    }
    // An empty format means that no usable separator was chosen, which is what the message tells
    // the operator.
    if (finish.settings.file.format.isEmpty()) {
        return refused(TranslateString(QStringLiteral("frmtxtsync"), QStringLiteral("vars"),
                                       QStringLiteral("strmsg4"),
                                       QStringLiteral("Le virgolette doppie non sono un "
                                                      "separatore valido!")),
                       FinishFocus::None);
    }
    const bool contacts = IsContactsSync(sync);
    // A re-opened sync keeps its series, parent and link columns; these are settled only when a
    // contacts sync is new.
    const bool seriesStep = contacts && !finish.wasOpen;
    if (seriesStep) {
        if (finish.series.trimmed().isEmpty()) {
            return refused(zkText("strmsg19", QStringLiteral("Devi scegliere oppure fornire una "
                                                             "serie per questa sincronizzazione!")),
                           FinishFocus::Series);
        }
        // For a typed series the required columns come from the flags in the grid; for a picked
        // one finish.keys is used as the caller filled it.
        if (finish.newSeries) {
            finish.keys = GetFlaggedColumns(finish.rows);
        }
    }
    // A contact person's link columns are those of the company sync it belongs to.
    QString linkFields = sync.LinkFieldsParent();
    if (seriesStep && sync.TipoSerie() == QLatin1String("P") && !finish.syncPadre.isEmpty()) {
        Specifica parent;
        // This needs its own handler because the main try block starts only after the checks.
        // Nothing has been changed yet, so there is nothing to undo.
        try {
            parent.setID_Specifica(finish.syncPadre);
            linkFields = parent.LinkFieldsParent();
        } catch (const CorvaneError& error) {
            return refused(error.description, FinishFocus::None);
        }
    }
    const bool persons =
        sync.TipoSerie() == QLatin1String("P") && sync.AliasSync() == QLatin1String("zk_contacts");
    // Other syncs pass a null pointer and so give CheckGridData no link columns. A "C" sync whose
    // alias is zk_contacts is among them, unless its own name is zk_contacts.
    const bool checkLinks = persons || sync.ID_Specifica() == QLatin1String("zk_contacts");
    // CheckGridData gets a copy, so a refusal or failure leaves the caller's rows as they were.
    QList<ZkGridRow> rows = finish.rows;
    const LayoutCheck check =
        CheckGridData(rows, finish.kind, finish.keys, checkLinks ? &linkFields : nullptr);
    if (!check.passed) {
        return refused(check.message, check.row >= 0 ? FinishFocus::Grid : FinishFocus::None,
                       check.row, check.column);
    }
    try {
        if (seriesStep && seriesTaken(finish.series.trimmed(), sync)) {
            return refused(zkText("strmsg6", QStringLiteral("Per questa serie esiste già una "
                                                            "sync. Scegli un'altra serie o "
                                                            "introduci una nuova!")),
                           FinishFocus::Series);
        }
        // This must be asked before StoreZkTextLayout writes the column records; asked afterwards
        // it would find them and the tables would not be created.
        const bool firstLayout = !HasZkTextLayout(name);
        // Declared inside the try block, so that on an exception it is destroyed before the
        // handler below runs.
        corvane::model::LocaleTransaction transaction;
        if (seriesStep) {
            sync.setContactsSerie(finish.series.trimmed());
            // A company sync takes its link columns from its own grid. Any other type records its
            // parent, and with an empty parent its link columns stay unchanged.
            if (sync.TipoSerie() == QLatin1String("C")) {
                sync.setLinkFieldsParent(GetLinkFields(rows));
            } else {
                sync.setId_OggettoParent(finish.syncPadre);
                if (!finish.syncPadre.isEmpty()) {
                    sync.setLinkFieldsParent(linkFields);
                }
            }
        }
        sync.setPriorità(finish.priority);
        sync.Salva();
        // Deleting first lets the insert serve both a new sync and a re-opened one, and leaves one
        // options row for the name.
        runStatement(QStringLiteral("Delete from Prg_MainOptions where ID_Oggetto = ?"), {name});
        runStatement(
            QStringLiteral("Insert Into Prg_MainOptions (ID_Oggetto,DateType) values (?,?)"),
            {name, finish.settings.dateFormat.trimmed().isEmpty() ? QStringLiteral("yyyy-mm-dd")
                                                                  : finish.settings.dateFormat});
        StoreZkTextLayout(name, finish.kind, rows, finish.keys, finish.settings);
        // CreateTxtSyncTables drops both tables, so running it on a later finish would discard the
        // rows they hold.
        if (firstLayout) {
            CreateTxtSyncTables(name, finish.fields, rows,
                                TextSyncKeyColumns(finish.fields, contacts, finish.keys));
        }
        transaction.commit();
        finish.rows = rows;
        return ZkFinishOutcome{true, !finish.wasOpen, QString(), FinishFocus::None, -1, -1};
    } catch (const std::exception& failure) {
        // The setters above may already have changed the sync object, which the database
        // transaction does not restore.
        sync.AnnullaModifiche();
        const auto* error = dynamic_cast<const CorvaneError*>(&failure);
        return refused(error ? error->description : QString::fromUtf8(failure.what()),
                       FinishFocus::None);
    }
}
