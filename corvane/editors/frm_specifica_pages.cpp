// The database-sync editor's Next: the checks that lead from the general page to the key page
// and from the key page to the preview.

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTreeWidget>

#include "corvane/editors/frm_specifica.h"
#include "corvane/editors/sync_editor_texts.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/web/web_marks.h"
#include "corvane/writeback/query_analysis.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/recordset.h"

namespace {

// The preview shows this many rows at most.
constexpr int kPreviewRows = 100;

}  // namespace

void frmSpecifica::next() {
    FonteDati* source = fonte();
    if (objSpecifica_ == nullptr || source == nullptr) {
        return;
    }
    const BusyCursor busy;
    {
        // Every page's work needs the source: an unreachable one ends Next here.
        platform::ado::Connection connection;
        if (!connection.Open(source->StringaConnessione(), source->Utente(), source->Password())) {
            ShowMessage(connection.LastError(), 16);
            return;
        }
    }
    if (page() == kKey) {
        showPreview();
        return;
    }
    if (leaveGeneralPage()) {
        showPage(kKey);
    }
}

std::optional<qint64> frmSpecifica::webChangesNotWrittenBack() const {
    if (objSpecifica_ == nullptr) {
        return std::nullopt;
    }
    // A row the web added, changed or deleted keeps its mark, in the letters of the site's
    // version, until the run has written it back into the source.
    QString err;
    const std::optional<WaitingWebChanges> changes = CountWaitingWebChanges(
        static_cast<short>(objSpecifica_->SyncDatabase()), objSpecifica_->WebTableName(), err);
    return changes ? std::optional<qint64>(changes->total()) : std::nullopt;
}

bool frmSpecifica::askRebuild() {
    QString question =
        SpecificaMessage(QStringLiteral("strmsg41"),
                         QStringLiteral("Attenzione! La query è stata modifica e quindi la tabella "
                                        "web verrà \r\ncancellata e ricostruita. Sei (Lei è) "
                                        "sicuro di volere questa cosa?"));
    // The web's changes go with the web table: the operator is told how many.
    if (const auto changes = webChangesNotWrittenBack(); changes && *changes > 0) {
        question += QStringLiteral("\r\n") +
                    SpecificaMessage(QStringLiteral("strwebchangeslost"),
                                     QStringLiteral("Con la tabella web si perdono le modifiche "
                                                    "fatte sul web e non ancora scritte nella "
                                                    "fonte dati: %1."))
                        .arg(*changes);
    }
    return AskYesNo(question, kQuestionNoByDefault);
}

bool frmSpecifica::leaveGeneralPage() {
    FonteDati& source = *fonte();
    QString connection = source.StringaConnessione();
    QString before = connection;
    CompactEquals(before);
    if (!CheckProviderForWriteBack(this, connection, strNomeFonte_)) {
        ShowMessage(SpecificaMessage(QStringLiteral("strmsg10"),
                                     QStringLiteral("Imposibile sincronizare indietro sul server "
                                                    "per questo tipo di connesione!")),
                    64);
        return false;
    }
    if (connection != before) {
        // The data source has its direct provider from now on, for every sync that reads it,
        // whatever becomes of this window: the operator is told how it read before.
        ShowMessage(SpecificaMessage(QStringLiteral("strprovidermoved"),
                                     QStringLiteral("La fonte dati %1 ora si collega con: %2\r\n"
                                                    "Prima si collegava con: %3\r\nIl "
                                                    "cambiamento resta anche se la finestra "
                                                    "viene annullata."))
                        .arg(strNomeFonte_, platform::ado::maskPasswords(connection),
                             platform::ado::maskPasswords(before)),
                    64);
    }
    const QString query = txtSql_->toPlainText();
    rebuildOnFinish_ = false;
    if (syncOpen_) {
        if (SameQueryText(strLastSQLString, query)) {
            // Back to the sync's own query: its tables and its key stand as they are.
            if (keyListJudged_) {
                fillKeyList(false);
            }
            return true;
        }
        if (!askRebuild()) {
            return false;
        }
        // The sync keeps its tables, and the web its rows, until Finish saves the new query.
        rebuildOnFinish_ = judgeChangedQuery({}) && acceptQuery(query, connection);
        return rebuildOnFinish_;
    }
    VerifiedRows rows;
    // A new sync's web table is made by Finish: a Cancel before it leaves the web as it was.
    if (!objSpecifica_->Verifica(true, &rows)) {
        return false;
    }
    fillPreview(rows);
    // A new sync starts from the keys its new local table has.
    fillKeyList(true);
    return acceptQuery(query, connection);
}

bool frmSpecifica::judgeChangedQuery(const QStringList& tick) {
    QStringList columns;
    VerifiedRows rows;
    if (!objSpecifica_->LeggiQuery(columns, &rows)) {
        return false;
    }
    fillPreview(rows);
    QStringList kept;
    for (const QString& column : tick) {
        if (!columns.contains(column, Qt::CaseInsensitive)) {
            kept.clear();
            break;
        }
        kept.append(column);
    }
    fillKeyList(columns, kept);
    return true;
}

bool frmSpecifica::acceptQuery(const QString& query, QString& connection) {
    ::Specifica& sync = *objSpecifica_;
    const int kind = cboType_->currentIndex();
    if (kind == 0) {
        TryToSetDefaultKeys(sync, true);
        return true;
    }
    if (!ICanSynchronizeBackThisQuerry(query, connection, false, false)) {
        if (syncOpen_) {
            setPublishOnly();
        }
        return false;
    }
    if (!TryToSetDefaultKeys(sync, false)) {
        if (syncOpen_) {
            setPublishOnly();
        }
        return false;
    }
    return CheckIfAllPKeysAreSelected(sync, false);
}

void frmSpecifica::showPreview() {
    if (tickedColumns().isEmpty()) {
        ShowMessage(SpecificaMessage(QStringLiteral("strmsg2"),
                                     QStringLiteral("Si deve scegliere la chiave primaria per "
                                                    "procedere!")),
                    64);
        return;
    }
    showPage(kData);
    FonteDati& source = *fonte();
    platform::ado::Connection connection;
    platform::ado::Recordset rows;
    if (!connection.Open(source.StringaConnessione(), source.Utente(), source.Password()) ||
        !rows.Open(txtSql_->toPlainText(), connection)) {
        ShowMessage(connection.IsOpen() ? rows.LastError() : connection.LastError(), 16);
        return;
    }
    VerifiedRows preview;
    for (const auto& field : rows.Fields()) {
        preview.columns.append(field.Name());
    }
    for (int count = 0; count < kPreviewRows && !rows.Eof(); ++count, rows.MoveNext()) {
        QList<QVariant> row;
        for (const auto& field : rows.Fields()) {
            row.append(field.Value());
        }
        preview.rows.append(row);
    }
    fillPreview(preview);
}

void frmSpecifica::fillPreview(const VerifiedRows& rows) {
    rstDati_->clear();
    rstDati_->setHorizontalHeaderLabels(rows.columns);
    for (const QList<QVariant>& values : rows.rows) {
        QList<QStandardItem*> row;
        for (const QVariant& value : values) {
            // Numbers read as the operator writes them.
            const QString text =
                value.isNull() ? QString()
                : value.typeId() == QMetaType::Double
                    ? QLocale().toString(value.toDouble(), 'g', QLocale::FloatingPointShortest)
                    : value.toString();
            row.append(new QStandardItem(text));
        }
        rstDati_->appendRow(row);
    }
    txtNumeroRecord_->setText(QString::number(rows.rows.size()));
}
