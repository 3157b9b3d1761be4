// The source page of the web-product sync wizard: the source, the type and the priority, the
// query check, the copy of the web table, and Next to the mapping page.

#include "corvane/zkeditor/zk_database_wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "corvane/editors/editor_shell.h"
#include "corvane/editors/source_quote_marks.h"
#include "corvane/editors/sync_query_text.h"
#include "corvane/editors/sync_reset_command.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/text_colouring.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/help_window.h"
#include "corvane/zkeditor/column_type_rules.h"
#include "corvane/zkeditor/local_copy.h"
#include "corvane/zkeditor/source_query_check.h"
#include "corvane/zkeditor/table_columns.h"
#include "corvane/zkeditor/wizard_aids.h"
#include "corvane/zkeditor/zk_column_map.h"
#include "corvane/zkeditor/zk_database_wizard_parts.h"
#include "platform/ado/connection.h"
#include "platform/ado/schema.h"

using namespace zk_wizard;

void frmZKDatabase::buildSourcePage(QWidget* page) {
    // The steps of making a sync stand beside the source page, under the program's picture.
    auto* columns = new QHBoxLayout(page);
    auto* aside = new QVBoxLayout;
    auto* picture = Named<QLabel>(page, "Picture1");
    picture->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
    picture->setAlignment(Qt::AlignCenter);
    aside->addWidget(picture);
    aside->addWidget(StepsFrame(page));
    aside->addStretch();
    columns->addLayout(aside);
    auto* grid = new QGridLayout;
    columns->addLayout(grid, 1);
    lblSync = Named<QLabel>(page, "lblSync");
    optOneTable = Named<QRadioButton>(page, "optOneTable");
    optQuerry = Named<QRadioButton>(page, "optQuerry");
    cboTabelle = Named<QComboBox>(page, "cboTabelle");
    rtbQuery = Named<QPlainTextEdit>(page, "rtbQuery");
    new SqlHighlighter(rtbQuery->document());  // owned by the document
    lblKind = Named<QLabel>(page, "lblKind");
    cboType = Named<QComboBox>(page, "cboType");
    lblPriority = Named<QLabel>(page, "lbl6");
    cboPriorita = Named<QComboBox>(page, "cboPriorita");
    cmdCheckQuery = Named<QPushButton>(page, "cmdCheckQuery");
    cmdHelp = Named<QPushButton>(page, "cmdHelp");
    cmdReSync = Named<QPushButton>(page, "cmdReSync");
    auto* queryButtons = new QHBoxLayout;
    queryButtons->addWidget(cmdCheckQuery);
    queryButtons->addWidget(cmdHelp);
    queryButtons->addStretch();
    queryButtons->addWidget(cmdReSync);
    lblLocalDatabase = Named<QLabel>(page, "lblLocalDatabase");
    lblWebDatabase = Named<QLabel>(page, "lblWebDatabase");
    lblWebTable = Named<QLabel>(page, "lblWebTable");
    // Which database the rows come from and which web database and table they go to.
    auto* facts = new QGridLayout;
    facts->addWidget(lblSync, 0, 0, 1, 5);
    facts->addWidget(SideLabel(page, "lblSource"), 1, 0, 1, 2);
    facts->addWidget(Named<QLabel>(page, "lblPSync"), 1, 2, Qt::AlignCenter);
    facts->addWidget(SideLabel(page, "lblDestination"), 1, 3, 1, 2);
    facts->addWidget(Named<QLabel>(page, "lblSLocDatab"), 2, 0, 1, 2);
    facts->addWidget(Named<QLabel>(page, "lblDLocDatab"), 2, 3, 1, 2);
    facts->addWidget(Named<QLabel>(page, "lblLocD"), 3, 0);
    facts->addWidget(lblLocalDatabase, 3, 1);
    facts->addWidget(Named<QLabel>(page, "lblWebD"), 3, 3);
    facts->addWidget(lblWebDatabase, 3, 4);
    facts->addWidget(Named<QLabel>(page, "Label5"), 4, 3);
    facts->addWidget(lblWebTable, 4, 4);
    for (const int stretched : {1, 2, 4}) {
        facts->setColumnStretch(stretched, 1);
    }
    grid->addLayout(facts, 0, 0, 1, 2);
    grid->addWidget(optOneTable, 1, 0);
    grid->addWidget(cboTabelle, 1, 1);
    grid->addWidget(optQuerry, 2, 0);
    grid->addWidget(rtbQuery, 3, 0, 1, 2);
    grid->addLayout(queryButtons, 4, 0, 1, 2);
    grid->addWidget(lblKind, 5, 0);
    grid->addWidget(cboType, 5, 1);
    grid->addWidget(lblPriority, 6, 0);
    grid->addWidget(cboPriorita, 6, 1);
    lblExplain = Named<QLabel>(page, "lblExplain");
    lblExplain->setWordWrap(true);
    grid->addWidget(lblExplain, 7, 0, 1, 2);
    chkInfoR = Named<QCheckBox>(page, "chkInfoR");
    cmdInfoR = Named<QPushButton>(page, "cmdInfoR");
    auto* localCopy = new QHBoxLayout;
    localCopy->addWidget(chkInfoR);
    localCopy->addWidget(cmdInfoR);
    localCopy->addStretch();
    grid->addLayout(localCopy, 8, 0, 1, 2);
    chkUsers = Named<QCheckBox>(page, "chkUsers");
    grid->addWidget(chkUsers, 9, 0, 1, 2);
    chkUsers->hide();
    chkInfoR->hide();
    cmdInfoR->hide();
    connect(cmdInfoR, &QPushButton::clicked, this,
            [this] { ShowHelp(this, LocalCopyHelpText(syncName_), cmdInfoR->text()); });
    connect(cboPriorita, &QComboBox::currentIndexChanged, this, [this] { explain(); });
    optOneTable->setChecked(true);
    connect(optOneTable, &QRadioButton::toggled, this, [this](bool table) {
        cboTabelle->setEnabled(table);
        rtbQuery->setEnabled(!table);
        cmdCheckQuery->setEnabled(!table);
    });
    rtbQuery->setEnabled(false);
    cmdCheckQuery->setEnabled(false);
    connect(cmdCheckQuery, &QPushButton::clicked, this, [this] { checkQuery(); });
    connect(cmdHelp, &QPushButton::clicked, this,
            [this] { ShowHelp(this, QueryHelpText(), cmdHelp->text()); });
    connect(cmdReSync, &QPushButton::clicked, this, [this] {
        if (const SyncResetCommand& reset = InstalledSyncResetCommand()) {
            reset(static_cast<short>(sync_->SyncDatabase()), syncName_);
        }
    });
    connect(cboType, &QComboBox::currentIndexChanged, this,
            [this](int type) { typeChanged(type); });
}

void frmZKDatabase::typeChanged(int type) {
    cboPriorita->setEnabled(!IsFetchOnly(type));
    cmdSolo->setVisible(offersDefaultValues(type));
    // The users' table may publish only the users who ordered something, once it writes back
    // or fetches.
    chkUsers->setVisible(type >= 1 && syncName_.trimmed().toUpper() == QLatin1String("TBL_USERS"));
    // Such a new sync may read a copy of the web table instead; the tick is kept when the
    // type changes, but only counts while offered.
    if (!opened_) {
        chkInfoR->setVisible(IsFetchOnly(type));
        chkInfoR->setEnabled(IsFetchOnly(type));
        cmdInfoR->setVisible(IsFetchOnly(type));
    }
    explain();
}

void frmZKDatabase::explain() {
    // The sync type and the priority together say what happens to the rows of each side.
    // The types that publish keep the web table's other rows, and say so in texts of their
    // own; the two that only fetch read as in the sync editor.
    const QString key = ExplanationKey(cboType->currentIndex(), cboPriorita->currentIndex());
    const QString form = cboType->currentIndex() <= 2 ? QStringLiteral("frmzkdatabase")
                                                      : QStringLiteral("frmspecifica");
    lblExplain->setText(
        key.isEmpty() ? QString() : TranslateString(form, QStringLiteral("vars"), key, QString()));
}

void frmZKDatabase::loadSources() {
    platform::ado::Connection source;
    const bool open = !connection_.isEmpty() && source.Open(connection_, user_, password_);
    // Every statement sent to the source names its tables and columns the source's own way,
    // as the database-sync editor does.
    const QuoteMarks marks = SourceQuoteMarks(quoting_.left, quoting_.right,
                                              [&source, open] { return open ? &source : nullptr; });
    quoting_.left = marks.left;
    quoting_.right = marks.right;
    if (!open) {
        return;
    }
    sourceKind_ = source.DatabaseKind();
    // The source's own catalog, as the rest of the program lists it: a server reached through
    // ODBC would otherwise offer the tables of every database the login can see.
    QStringList tables;
    for (const platform::ado::TableEntry& entry : platform::ado::listTables(source)) {
        if (!tables.contains(entry.name, Qt::CaseInsensitive)) {
            tables.append(entry.name);
        }
    }
    tables.sort(Qt::CaseInsensitive);
    cboTabelle->addItems(tables);
}

void frmZKDatabase::showLocalCopy() {
    // Only the type and the priority of a sync that reads the web table's copy can change.
    localCopy_ = true;
    cboType->setCurrentIndex(sync_->WriteBack());
    cboPriorita->setCurrentIndex(sync_->Priorità());
    chkInfoR->setChecked(true);
    chkInfoR->setVisible(true);
    chkInfoR->setEnabled(false);
    cmdInfoR->setVisible(true);
    if (cboTabelle->findText(syncName_) < 0) {
        cboTabelle->insertItem(0, syncName_);
    }
    cboTabelle->setCurrentText(syncName_);
    optOneTable->setChecked(true);
    optQuerry->setEnabled(false);
}

bool frmZKDatabase::finishLocalCopy() {
    QString error;
    const auto web = web_.structure(sync_->SyncDatabase(), ZkWebTable(*sync_), &error);
    if (!web) {
        ShowMessage(error, 16);
        return false;
    }
    webColumns_ = *web;
    if (!CreateLocalCopyTables(syncName_, webColumns_, &error)) {
        if (!error.isEmpty()) {
            ShowMessage(error, 16);
        }
        return false;
    }
    // The copy is read through a data source of its own, made in the sync's group when the
    // configuration has none yet.
    const QString copySource = QStringLiteral("Velmor database");
    QString group;
    if (gobjGruppi) {
        FontiDati all;
        all.Init(nullptr);
        group = gobjGruppi->IdentificaGruppo(all.IdentificaFonte(syncName_));
    }
    QString groupFound;
    if (!GetJetFonteGroup(copySource, group, groupFound, LocalCopyConnection())) {
        return false;
    }
    sync_->setNomeFonte(copySource);
    sync_->setIsEBussines(false);
    sync_->setIsTxtSync(0);
    sync_->setIsZIDuru(1);
    sync_->setSoloR(1);
    sync_->setNecessitaSalvataggio(true);
    const QString query = QStringLiteral("Select * from [") + syncName_ + QLatin1Char(']');
    rtbQuery->setPlainText(query);
    if (!SaveColumnMap(*sync_, LocalCopyDefinition(syncName_, cboType->currentIndex(), webColumns_),
                       query, &error)) {
        ShowMessage(error, 16);
        return false;
    }
    saved_ = true;
    markWebRowsNew();
    closeSaved();
    return true;
}

bool frmZKDatabase::keepLocalCopy() {
    try {
        sync_->setWriteBack(cboType->currentIndex());
        sync_->setPriorità(cboPriorita->currentIndex());
        sync_->setNecessitaSalvataggio(true);
        sync_->Salva();
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
        return false;
    }
    saved_ = true;
    accept();
    return true;
}

void frmZKDatabase::restoreSaved() {
    QString error;
    const auto saved = LoadSavedZkSync(syncName_, &error);
    if (!saved) {
        ShowMessage(error, 16);
        return;
    }
    optOneTable->setChecked(saved->source.oneTable);
    optQuerry->setChecked(!saved->source.oneTable);
    if (saved->source.oneTable) {
        // A saved table the source no longer has stays named, never replaced by another.
        if (cboTabelle->findText(saved->source.table) < 0) {
            cboTabelle->insertItem(0, saved->source.table);
        }
        cboTabelle->setCurrentText(saved->source.table);
    } else {
        rtbQuery->setPlainText(saved->source.query);
    }
    cboType->setCurrentIndex(saved->syncType);
    cboPriorita->setCurrentIndex(IsFetchOnly(saved->syncType) ? 0 : saved->priority);
    webColumns_ = saved->webColumns;
    savedMap_ = saved->map;
    openedSignature_ = MapSignature(saved->map);
    keysKept_ = std::any_of(savedMap_.begin(), savedMap_.end(),
                            [](const ColumnMapRow& row) { return row.isKey; });
}

QString frmZKDatabase::sourceStatement() const {
    if (optOneTable->isChecked()) {
        return QStringLiteral("Select * from ") +
               QuotedName(cboTabelle->currentText(), {quoting_.left, quoting_.right});
    }
    return rtbQuery->toPlainText();
}

bool frmZKDatabase::next() {
    saveUsersFlag();
    if (localCopy_) {
        return keepLocalCopy();
    }
    if (!chkInfoR->isHidden() && chkInfoR->isChecked()) {
        return finishLocalCopy();
    }
    if (optOneTable->isChecked() && cboTabelle->currentText().trimmed().isEmpty()) {
        ShowMessage(
            Text("frmzkdatabase", "strmsg2", "Scegli una tabella oppure aggiungi una query!"), 64);
        cboTabelle->setFocus();
        return false;
    }
    if (optQuerry->isChecked() && !queryAccepted(true)) {
        rtbQuery->setFocus();
        return false;
    }
    if (!providerAllowsType()) {
        return false;
    }
    if (!buildLists()) {
        return false;
    }
    pages->setCurrentIndex(1);
    cmdBack->setEnabled(true);
    cmdAvanti->setText(Caption("frmspecifica", "cmdok", "&Fine"));
    // The grids say whose columns they list: the sync's, and the source table's (a query
    // has no name to give).
    lblWebCol->setText(Caption("frmzkdatabase", "lblwebcol", "Struttura della tabella Web") +
                       QLatin1Char(' ') + syncName_);
    lblLocCol->setText(
        Caption("frmzkdatabase", "lblloccol", "Struttura della tabella (query) locale") +
        QLatin1Char(' ') + (optOneTable->isChecked() ? cboTabelle->currentText() : QString()));
    // The grids were filled while their page was hidden, and the labels over them have just
    // changed: the grids are measured as shown and the window takes the widths they need
    // now, so that no grid lies over another.
    fitGrids();
    QWidget* page = pages->currentWidget();
    page->layout()->invalidate();
    page->updateGeometry();
    pages->updateGeometry();
    layout()->invalidate();
    layout()->activate();
    // The mapping page is wider than the source page: the window grows to the right from
    // where it stood, and is brought back onto its screen when it would reach past it.
    if (const QScreen* shown = screen(); shown != nullptr && isWindow()) {
        const QRect frame = frameGeometry();
        const QRect kept = KeptOnScreen(frame, shown->availableGeometry());
        if (kept.topLeft() != frame.topLeft()) {
            move(kept.topLeft());
        }
    }
    return true;
}

bool frmZKDatabase::providerAllowsType() {
    // A sync that writes back into a source reached through an ODBC data-source name needs the
    // database's direct provider; with the operator's leave the wizard goes on over the new
    // connection, which the data source takes at "Termina" (a cancelled wizard leaves it be).
    QString connection = connection_;
    if (!CheckProviderForWriteBack(this, connection, sync_->NomeFonte(), false)) {
        if (cboType->currentIndex() != static_cast<int>(ZkSyncType::PublishOnly)) {
            ShowMessage(Text("frmspecifica", "strmsg10",
                             "Impossibile sincronizzare indietro sul server per questo tipo di "
                             "connessione!"),
                        64);
            return false;
        }
        return true;
    }
    connection_ = connection;
    return true;
}

bool frmZKDatabase::queryAccepted(bool withWriteBack) {
    SourceQueryContext context;
    context.connection = connection_;
    context.user = user_;
    context.password = password_;
    context.quoting = quoting_;
    context.syncType = cboType->currentIndex();
    context.withWriteBack = withWriteBack;
    const SourceQueryProblem problem = CheckSourceQuery(rtbQuery->toPlainText(), context);
    if (!problem.text.isEmpty()) {
        ShowMessage(problem.text, problem.critical ? 16 : 64);
    }
    return problem.ok();
}

bool frmZKDatabase::checkQuery() {
    if (!queryAccepted(false)) {
        return false;
    }
    ShowMessage(Text("frmzkdatabase", "strmsg", "La query è valida!"), 64);
    return true;
}

void frmZKDatabase::checkSourceDesign() {
    // A saved source that no longer runs: the saved map stays to be seen, and the operator
    // chooses the source again.
    QString error;
    bool unreachable = false;
    if (!ReadSourceColumns(connection_, user_, password_, sourceStatement(), &error,
                           &unreachable)) {
        ShowMessage(unreachable
                        ? error
                        : QStringLiteral("The design of source tables was changed!\r\n") + error,
                    16);
    }
}

void frmZKDatabase::back() {
    pages->setCurrentIndex(0);
    cmdBack->setEnabled(false);
    cmdAvanti->setText(localCopy_ ? Caption("frmspecifica", "cmdok", "&Termina")
                                  : Caption("frmspecifica", "cmdavanti", "A&vanti"));
}
