// The database-sync editor's general page: the source's tables, the query of a chosen table
// or of chosen fields, the verification that rebuilds the sync's tables, and the query check.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "corvane/editors/frm_elenco_campi.h"
#include "corvane/editors/frm_specifica.h"
#include "corvane/editors/source_quote_marks.h"
#include "corvane/editors/sync_editor_texts.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shared/web_column_names.h"
#include "corvane/shell/busy_cursor.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ado/schema.h"

namespace {

// The columns of a table of the source, as its catalogue types them; false with the
// driver's words.
bool SourceColumns(FonteDati& source, const QString& table, QList<SourceColumn>& columns,
                   QString& error) {
    platform::ado::Connection* connection = source.ConnDB();
    if (connection == nullptr) {
        error = SpecificaMessage(QStringLiteral("strmsg11"),
                                 QStringLiteral("Connessione al database invalida!"));
        return false;
    }
    std::vector<platform::ado::ColumnDescription> described;
    if (!platform::ado::listColumns(*connection, table, described, &error)) {
        return false;
    }
    columns.clear();
    for (const auto& column : described) {
        columns.append({column.name, column.type.type, column.type.definedSize});
    }
    return true;
}

}  // namespace

QuoteMarks frmSpecifica::quoteMarks() const {
    FonteDati* source = fonte();
    if (source == nullptr) {
        return {};
    }
    return SourceQuoteMarks(source->dLeft(), source->dRight(),
                            [source] { return source->ConnDB(); });
}

void frmSpecifica::setQueryText(const QString& text) {
    txtSql_->setPlainText(text);
}

void frmSpecifica::listTables() {
    const BusyCursor busy;
    cboTabelle_->clear();
    if (FonteDati* source = fonte()) {
        cboTabelle_->addItems(source->ElencoTabelle());
    }
    cboTabelle_->setCurrentIndex(-1);
    lblDataS_->setText(cboFonteDati_->currentText());
}

bool frmSpecifica::chosenTableColumns(QList<SourceColumn>& columns) {
    FonteDati* source = fonte();
    if (source == nullptr || cboTabelle_->currentText().isEmpty()) {
        return false;
    }
    QString error;
    if (!SourceColumns(*source, cboTabelle_->currentText(), columns, error)) {
        // The query box keeps its text; the operator sees why no query was written.
        ShowMessage(error, 64);
        return false;
    }
    return true;
}

void frmSpecifica::writeTableQuery() {
    const BusyCursor busy;
    QList<SourceColumn> columns;
    if (!chosenTableColumns(columns)) {
        return;
    }
    setQueryText(TableQuery(cboTabelle_->currentText(), columns, quoteMarks()));
    AggiornaComandi();
    cmdAvanti_->show();
}

void frmSpecifica::chooseFields() {
    QList<SourceColumn> columns;
    if (!chosenTableColumns(columns)) {
        return;
    }
    const QuoteMarks marks = quoteMarks();
    frmElencoCampi chooser(this);
    chooser.setTabella(columns, marks);
    chooser.exec();
    if (!chooser.ElencoTesto().isEmpty()) {
        setQueryText(FieldChooserQuery(cboTabelle_->currentText(), chooser.ElencoTesto(), marks));
    }
}

void frmSpecifica::verify() {
    if (objSpecifica_ == nullptr) {
        return;
    }
    const QStringList key = syncKey();
    bool verified = false;
    if (syncOpen_ && !SameQueryText(strLastSQLString, txtSql_->toPlainText())) {
        // A changed query is only read here: the sync's tables go, if at all, when Finish
        // saves it (see Next).
        verified = judgeChangedQuery(key);
    } else {
        // Verifying the sync's own query rebuilds the web table: on a sync that already runs
        // that costs the web rows, so it is asked first.
        if (syncOpen_ && !askRebuild()) {
            return;
        }
        VerifiedRows rows;
        // A new sync's web table is made by Finish (see Next).
        verified = objSpecifica_->Verifica(!syncOpen_, &rows);
        if (verified) {
            const BusyCursor busy;
            keepKey(key);
            fillPreview(rows);
            fillKeyList(true);
        }
    }
    if (verified) {
        if (page() == kGeneral) {
            mstMain_->setTabVisible(kData, true);
        }
        mstMain_->setCurrentIndex(kData);
    }
    AggiornaComandi();
}

void frmSpecifica::checkQuery() {
    if (VerificaQuery(txtSql_->toPlainText())) {
        ShowMessage(TranslateString(QStringLiteral("frmzkdatabase"), QStringLiteral("vars"),
                                    QStringLiteral("strmsg"), QStringLiteral("Query is correct!")),
                    64);
    }
}

bool frmSpecifica::VerificaQuery(const QString& query) {
    FonteDati* source = fonte();
    if (source == nullptr) {
        return false;
    }
    const auto withReason = [](const QString& text, const QString& reason) {
        return reason.isEmpty() ? text : text + QStringLiteral("\r\n") + reason;
    };
    const QString invalid =
        TranslateString(QStringLiteral("frmzkdatabase"), QStringLiteral("vars"),
                        QStringLiteral("strmsg5"), QStringLiteral("Query invalida!"));
    // A check must not change the source: only a query that reads is run.
    if (!IsSelectText(query)) {
        ShowMessage(
            withReason(invalid, SpecificaMessage(QStringLiteral("strsoloselect"),
                                                 QStringLiteral("Si può controllare solo una "
                                                                "SELECT."))),
            64);
        return false;
    }
    const BusyCursor busy;
    platform::ado::Connection connection;
    if (!connection.Open(source->StringaConnessione(), source->Utente(), source->Password())) {
        ShowMessage(
            withReason(SpecificaMessage(QStringLiteral("strmsg11"),
                                        QStringLiteral("Connessione al database invalida!")),
                       connection.LastError()),
            16);
        return false;
    }
    platform::ado::Recordset rows;
    if (!rows.Open(query, connection)) {
        ShowMessage(withReason(invalid, rows.LastError()), 64);
        return false;
    }
    // A column the web table cannot take would be refused at Next: said here already.
    for (const platform::ado::Field& field : rows.Fields()) {
        if (const auto refusal = WebColumnNameRefusal(field.Name())) {
            ShowMessage(*refusal, 64);
            return false;
        }
    }
    return true;
}
