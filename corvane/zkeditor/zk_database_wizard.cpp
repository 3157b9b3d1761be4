#include "corvane/zkeditor/zk_database_wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "corvane/editors/editor_shell.h"
#include "corvane/editors/key_rules.h"
#include "corvane/editors/source_keys.h"
#include "corvane/editors/sync_query_text.h"
#include "corvane/editors/sync_reset_command.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/specifica.h"
#include "corvane/model/specifiche.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/text_colouring.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/shell/help_window.h"
#include "corvane/web/remote_login.h"
#include "corvane/web/remote_sql.h"
#include "corvane/web/web_databases.h"
#include "corvane/zkeditor/column_type_rules.h"
#include "corvane/zkeditor/default_values.h"
#include "corvane/zkeditor/default_values_editor.h"
#include "corvane/zkeditor/finish_checks.h"
#include "corvane/zkeditor/local_copy.h"
#include "corvane/zkeditor/source_query_check.h"
#include "corvane/zkeditor/table_columns.h"
#include "corvane/zkeditor/wizard_aids.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"

namespace {

QString Text(const char* form, const char* key, const char* italian) {
    return TranslateString(QString::fromLatin1(form), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

QString Caption(const char* form, const char* object, const char* italian) {
    return TranslateString(QString::fromLatin1(form), QString::fromLatin1(object),
                           QStringLiteral("1"), QString::fromUtf8(italian));
}

template <typename T>
T* Named(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A grid of three columns; their names are captions (see translateCaptions).
QTableWidget* Grid(QWidget* parent, const char* name) {
    auto* grid = Named<QTableWidget>(parent, name);
    grid->setColumnCount(3);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

// The bold word over one side of the sync: the source or the destination of its rows.
QLabel* SideLabel(QWidget* parent, const char* name) {
    auto* label = Named<QLabel>(parent, name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The steps of making a web-product sync, the same on every page that shows them; the
// texts are captions (see translateCaptions). The fifth step has no text in this wizard.
QGroupBox* StepsFrame(QWidget* parent) {
    auto* frame = Named<QGroupBox>(parent, "Frame1");
    auto* layout = new QGridLayout(frame);
    auto* steps = Named<QLabel>(frame, "lblSteps");
    steps->setWordWrap(true);
    layout->addWidget(steps, 0, 0, 1, 2);
    for (int i = 1; i <= 5; ++i) {
        auto* step = new QLabel(frame);
        step->setObjectName(QStringLiteral("lblStep%1").arg(i));
        step->setWordWrap(true);
        if (i < 5) {
            auto* number = new QLabel(QStringLiteral("%1.").arg(i), frame);
            number->setAlignment(Qt::AlignTop | Qt::AlignRight);
            layout->addWidget(number, i, 0);
        }
        layout->addWidget(step, i, 1);
    }
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(6, 1);
    frame->setFixedWidth(260);
    return frame;
}

QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The web product's table a sync feeds: the one its local name stands for, or its own name.
QString ZkWebTable(const Specifica& sync) {
    return sync.AliasSync().trimmed().isEmpty() ? sync.ID_Specifica() : sync.AliasSync();
}

bool IsContactsTable(const Specifica& sync) {
    return ZkWebTable(sync).compare(QLatin1String("zk_contacts"), Qt::CaseInsensitive) == 0;
}

}  // namespace

frmZKDatabase::frmZKDatabase(const QString& syncName, bool opened, QWidget* parent, ZkWizardWeb web)
    : QDialog(parent), syncName_(syncName), opened_(opened), web_(std::move(web)) {
    setObjectName(QStringLiteral("frmZKDatabase"));
    if (!web_.structure) {
        web_.structure = LoadWebTableStructure;
    }
    if (!web_.series) {
        web_.series = LoadContactSeries;
    }
    auto* layout = new QVBoxLayout(this);
    pages = Named<QStackedWidget>(this, "pages");
    auto* sourcePage = new QWidget(pages);
    auto* mappingPage = new QWidget(pages);
    buildSourcePage(sourcePage);
    buildMappingPage(mappingPage);
    pages->addWidget(sourcePage);
    pages->addWidget(mappingPage);
    layout->addWidget(pages);
    auto* buttons = new QHBoxLayout;
    cmdElimina = Named<QPushButton>(this, "cmdElimina");
    cmdBack = Named<QPushButton>(this, "cmdBack");
    cmdAnnulla = Named<QPushButton>(this, "cmdAnnulla");
    cmdAvanti = Named<QPushButton>(this, "cmdAvanti");
    buttons->addWidget(cmdElimina);
    buttons->addStretch();
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdAnnulla);
    buttons->addWidget(cmdAvanti);
    layout->addLayout(buttons);
    resize(1000, 560);
    connect(cmdAvanti, &QPushButton::clicked, this, [this] {
        if (pages->currentIndex() == 0) {
            next();
        } else if (finish()) {
            accept();
        }
    });
    connect(cmdBack, &QPushButton::clicked, this, [this] { back(); });
    connect(cmdAnnulla, &QPushButton::clicked, this, [this] { cancel(); });
    connect(cmdElimina, &QPushButton::clicked, this, [this] {
        if (AskYesNo(Text("frmspecifica", "stesto2", "Si desidera eliminare le sync?"), 64)) {
            deleteSync();
        }
    });
    translateCaptions();
    sync_ = std::make_unique<Specifica>();
    try {
        sync_->setID_Specifica(syncName_);
        contacts_ = IsContactsTable(*sync_);
        persons_ = sync_->TipoSerie().compare(QLatin1String("P"), Qt::CaseInsensitive) == 0;
        FonteDati source;
        source.setID_Fonte(sync_->NomeFonte());
        connection_ = source.StringaConnessione();
        user_ = source.Utente();
        password_ = source.Password();
        quoting_.left = source.dLeft().isEmpty() ? QStringLiteral("[") : source.dLeft();
        quoting_.right = source.dRight().isEmpty() ? QStringLiteral("]") : source.dRight();
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
    }
    showSyncLabels();
    // The sync other syncs are built on goes only after them, as from the main window.
    cmdElimina->setHidden(isBaseOfOtherSyncs());
    loadSources();
    if (contacts_) {
        QString error;
        const auto series = web_.series(sync_->SyncDatabase(), persons_, &error);
        if (series) {
            series_ = *series;
            for (const ContactSeries& s : series_) {
                cboSeries->addItem(s.code);
            }
            cboSeries->setCurrentIndex(-1);
        } else if (!error.isEmpty()) {
            ShowMessage(error, 16);
        }
    }
    optExistingSeries->setVisible(contacts_ && !opened_);
    optNewSerie->setVisible(contacts_ && !opened_);
    cboSeries->setVisible(contacts_ && !opened_);
    txtSerie->setVisible(contacts_ && !opened_);
    lblSerie->setVisible(contacts_);
    cmdInfo->setVisible(contacts_ && !opened_);
    lblBlue->setVisible(contacts_);
    lblBlue2->setVisible(contacts_);
    // A saved sync keeps its pairs: the refresh takes the place of the automatic pairing.
    cmdAutoMapppig->setVisible(!opened_);
    chkUsers->setChecked(sync_->GeneralFlag() >= 1);
    ResetFacts reset;
    reset.opened = opened_;
    reset.name = syncName_;
    reset.alias = sync_->AliasSync();
    reset.parent = sync_->Id_OggettoParent();
    reset.namedAsWebTable = opened_ && IsNamedAsWebTable(syncName_);
    cmdReSync->setVisible(OffersReset(reset));
    cmdReSync->setEnabled(static_cast<bool>(InstalledSyncResetCommand()));
    if (opened_) {
        lblSerie->setText(lblSerie->text() + QLatin1Char(' ') + sync_->ContactsSerie());
        if (sync_->SoloR() >= 1) {
            showLocalCopy();
        } else {
            restoreSaved();
            checkSourceDesign();
        }
    }
    optNewSerie->setChecked(true);
    seriesModeChanged();
    typeChanged(cboType->currentIndex());
    applySharedTableRules();
    back();
}

void frmZKDatabase::showSyncLabels() {
    // A sync of the contacts table says which of its two halves it serves. The name is
    // compared exactly: the table the site creates is spelled in lower case.
    QString kind;
    if (syncName_ == QLatin1String("zk_contacts") ||
        sync_->AliasSync() == QLatin1String("zk_contacts")) {
        if (sync_->TipoSerie() == QLatin1String("C")) {
            kind = Text("frmzkdatabase", "strmsg23", "aziende");
        } else if (sync_->TipoSerie() == QLatin1String("P")) {
            kind = Text("frmzkdatabase", "strmsg24", "persone di contatto");
        }
    }
    lblSync->setText(
        QStringLiteral("Sync: ") + syncName_ +
        (kind.isEmpty() ? QString() : QStringLiteral(" ( ") + kind + QStringLiteral(" )")));
    lblLocalDatabase->setText(sync_->NomeFonte());
    lblWebDatabase->setText(GetWebDatabaseName(static_cast<short>(sync_->SyncDatabase())));
    lblWebTable->setText(ZkWebTable(*sync_));
}

void frmZKDatabase::applySharedTableRules() {
    // A sync that shares its web table with another sync of the same web database keeps the
    // type that table was given; the contacts table's series syncs choose theirs.
    const QString alias = sync_->AliasSync();
    if (!alias.isEmpty()) {
        cboType->setEnabled(SyncDatabasesDiffer(alias, syncName_));
    }
    if (syncName_ == QLatin1String("zk_contacts") || alias == QLatin1String("zk_contacts")) {
        cboType->setEnabled(true);
    }
}

void frmZKDatabase::saveUsersFlag() {
    if (chkUsers->isHidden()) {
        return;
    }
    try {
        sync_->setNecessitaSalvataggio(true);
        sync_->setGeneralFlag(chkUsers->isChecked() ? 1 : 0);
        sync_->Salva();
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
    }
}

void frmZKDatabase::refresh() {
    const BusyCursor busy;
    // A saved sync gets its saved pairs back; a new one keeps the pairs chosen so far.
    QList<ColumnMapRow> pairs;
    if (opened_) {
        QString error;
        if (const auto saved = LoadSavedZkSync(syncName_, &error)) {
            pairs = saved->map;
        }
    } else {
        for (const ColumnMapRow& row : currentMap()) {
            if (!row.localColumn.isEmpty()) {
                pairs.append(row);
            }
        }
    }
    QString error;
    if (const auto web = web_.structure(sync_->SyncDatabase(), ZkWebTable(*sync_), &error)) {
        webColumns_ = *web;
    } else if (!error.isEmpty()) {
        ShowMessage(error, 16);
    }
    if (const auto local =
            ReadSourceColumns(connection_, user_, password_, sourceStatement(), &error)) {
        localColumns_ = *local;
    } else {
        ShowMessage(error, 64);
    }
    // Web columns without a pair start empty, keyed as the web table is; a kept pair keeps
    // its key tick.
    QList<ColumnMapRow> map;
    for (const WebColumnInfo& w : webColumns_) {
        ColumnMapRow row{w.name, QString(), w.isKey};
        for (const ColumnMapRow& p : pairs) {
            if (p.webColumn.compare(w.name, Qt::CaseInsensitive) == 0) {
                row.localColumn = p.localColumn;
                row.isKey = p.isKey;
            }
        }
        map.append(row);
    }
    savedMap_ = map;
    fillGrids();
}

frmZKDatabase::~frmZKDatabase() = default;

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
    // Default values fill the source columns the web does not feed in syncs that only
    // bring the web's rows in.
    cmdSolo->setVisible(IsFetchOnly(type));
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

void frmZKDatabase::buildMappingPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    lblWebCol = Named<QLabel>(page, "lblWebCol");
    lblLocCol = Named<QLabel>(page, "lblLocCol");
    lblExpl2 = Named<QLabel>(page, "lblExpl2");
    lblExpl2->setWordWrap(true);
    TDBW = Grid(page, "TDBW");
    TDBL = Grid(page, "TDBL");
    TDBRel = Grid(page, "TDBRel");
    cmdAutoMapppig = Named<QPushButton>(page, "cmdAutoMapppig");
    cmdAggiorna = Named<QPushButton>(page, "cmdAggiorna");
    cmdSolo = Named<QPushButton>(page, "cmdSolo");
    auto* series = Named<QGroupBox>(page, "fmSeries");
    auto* seriesLayout = new QGridLayout(series);
    optExistingSeries = Named<QRadioButton>(series, "optExistingSeries");
    optNewSerie = Named<QRadioButton>(series, "optNewSerie");
    cboSeries = Named<QComboBox>(series, "cboSeries");
    txtSerie = Named<QLineEdit>(series, "txtSerie");
    lblSerie = Named<QLabel>(series, "lblSerie");
    cmdInfo = Named<QPushButton>(series, "cmdInfo");
    seriesLayout->addWidget(lblSerie, 0, 0, 1, 2);
    seriesLayout->addWidget(cmdInfo, 0, 2);
    seriesLayout->addWidget(optExistingSeries, 1, 0);
    seriesLayout->addWidget(cboSeries, 1, 1);
    seriesLayout->addWidget(optNewSerie, 2, 0);
    seriesLayout->addWidget(txtSerie, 2, 1);
    // The web table is where the rows go, the source table where they come from.
    QLabel* destination = SideLabel(page, "lblDestination0");
    QLabel* source = SideLabel(page, "lblSource0");
    grid->addWidget(lblExpl2, 0, 0, 1, 3);
    grid->addWidget(destination, 1, 0);
    grid->addWidget(source, 1, 2);
    grid->addWidget(lblWebCol, 2, 0);
    grid->addWidget(lblLocCol, 2, 2);
    grid->addWidget(TDBW, 3, 0);
    grid->addWidget(TDBRel, 3, 1);
    grid->addWidget(TDBL, 3, 2);
    auto* mapButtons = new QHBoxLayout;
    mapButtons->addWidget(cmdAggiorna);
    mapButtons->addWidget(cmdAutoMapppig);
    grid->addLayout(mapButtons, 4, 1);
    grid->addWidget(cmdSolo, 4, 2);
    grid->addWidget(series, 5, 0, 1, 3);
    // The legend of the map's colours: red the web's key, blue the links between companies
    // and their contact persons.
    const auto swatch = [page](const char* name, const QColor& colour) {
        auto* label = Named<QLabel>(page, name);
        label->setFixedSize(16, 16);
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, colour);
        label->setPalette(palette);
        return label;
    };
    lblRed2 = swatch("lblRed2", Qt::red);
    lblRed = Named<QLabel>(page, "lblRed");
    lblBlue2 = swatch("lblBlue2", Qt::blue);
    lblBlue = Named<QLabel>(page, "lblBlue");
    auto* legend = new QHBoxLayout;
    for (QLabel* label : {lblRed2, lblRed, lblBlue2, lblBlue}) {
        legend->addWidget(label);
    }
    legend->addStretch();
    grid->addLayout(legend, 6, 0, 1, 3);
    connect(cmdAggiorna, &QPushButton::clicked, this, [this] { refresh(); });
    connect(cmdAutoMapppig, &QPushButton::clicked, this, [this] { autoMap(); });
    connect(cmdSolo, &QPushButton::clicked, this, [this] { showDefaultValues(); });
    connect(optExistingSeries, &QRadioButton::toggled, this, [this] { seriesModeChanged(); });
    connect(cboSeries, &QComboBox::activated, this, [this] { seriesPicked(); });
    connect(cmdInfo, &QPushButton::clicked, this,
            [this] { ShowHelp(this, SeriesHelpText(), cmdInfo->text()); });
}

void frmZKDatabase::translateCaptions() {
    setWindowTitle(Caption("frmzkdatabase", "frmzkdatabase", "ZK Sync"));
    optOneTable->setText(Caption("frmzkdatabase", "optonetable", "&Seleziona una tabella"));
    optQuerry->setText(Caption("frmzkdatabase", "optquerry", "&Utilizza query"));
    lblKind->setText(Caption("frmspecifica", "lblkind", "Tipo di sincronizzazione:"));
    lblPriority->setText(Caption("frmspecifica", "lbl(6)", "Priorità dati in sincronizzazione"));
    cmdAvanti->setText(Caption("frmspecifica", "cmdavanti", "A&vanti"));
    cmdBack->setText(Caption("frmspecifica", "cmdback", "&Indietro"));
    cmdAnnulla->setText(Caption("frmspecifica", "cmdannulla", "&Annulla"));
    cmdElimina->setText(Caption("frmzkdatabase", "cmdelimina", "&Elimina"));
    lblWebCol->setText(Caption("frmzkdatabase", "lblwebcol", "Struttura della tabella Web"));
    lblLocCol->setText(
        Caption("frmzkdatabase", "lblloccol", "Struttura della tabella (query) locale"));
    lblExpl2->setText(Caption("frmzkdatabase", "lblexpl2",
                              "Per ogni campo della tabella Web da sincronizzare, scegli "
                              "l'apposito campo della tabella (query) sorgente."));
    cmdAutoMapppig->setText(Caption("frmzkdatabase", "cmdautomapppig", "Trova automaticamente"));
    cmdSolo->setText(Caption("frmzkdatabase", "cmdsolo", "Valori predefiniti"));
    cmdAggiorna->setText(TranslateString(QStringLiteral("frmmain"), QStringLiteral("menu"),
                                         QStringLiteral("kAggiorna"), QStringLiteral("&Aggiorna")));
    lblRed->setText(Caption("frmzkdatabase", "lblred", "Campi obbligatori"));
    lblBlue->setText(Caption("frmzkdatabase", "lblblue",
                             "Campi di collegamento tra le aziende e le persone di contatto"));
    chkUsers->setText(Caption("frmspecifica", "chkusers",
                              "Sincronizza solo gli utenti che hanno creato almeno un ordine"));
    optExistingSeries->setText(
        Caption("frmzkdatabase", "optexistingseries", "Usa una serie essistente"));
    optNewSerie->setText(Caption("frmzkdatabase", "optnewserie", "Usa una nuova serie"));
    lblSerie->setText(Caption("frmzkdatabase", "lblserie", "La serie sincronizzata è:"));
    cmdInfo->setText(Caption("frmzkdatabase", "cmdinfo", "Informazioni su serie"));
    cmdCheckQuery->setText(Caption("frmspecifica", "cmdcheckq", "&Controlla query"));
    cmdHelp->setText(Caption("frmzkdatabase", "cmdhelp", "&Info su query"));
    cmdReSync->setText(Caption("frmzkdatabase", "cmdresync", "&Reset e nuova esecuzione sync"));
    chkInfoR->setText(
        Caption("frmzkdatabase", "chkinfor", "Porta i dati dal Web nel database Corvane!"));
    cmdInfoR->setText(Caption("frmzkdatabase", "cmdinfor", "Info"));
    cmdReSync->setToolTip(Caption("frmzkdatabase", "cmdresync1",
                                  "Esegue un reset dello stato di sincronizzazione ed esegue una "
                                  "sync (come prima esecuzione)"));
    // Fixed labels shared with the sync editor and the new-sync wizard.
    const char* fixed[][4] = {
        {"lblSteps", "frmnuovaspecifica", "lblstepszk",
         "Step da seguire per la sincronizzazione di una tabella da un server database ed una "
         "tabella Web già esistente :"},
        {"lblStep1", "frmnuovaspecifica", "lblstep1zk", "Scegli la tabella Web"},
        {"lblStep2", "frmnuovaspecifica", "lblstep2zk",
         "Seleziona la sorgente (connessione database oppure file testo)"},
        {"lblStep3", "frmnuovaspecifica", "lblstep3",
         "Seleziona la tabella ed i campi della tabella"},
        {"lblStep4", "frmnuovaspecifica", "lblstep3zk",
         "Per ogni colonna della tabella Web seleziona la colonna corrispondente dalla tabella "
         "sorgente (file testo)"},
        {"lblWebD", "frmspecifica", "lblwebdata", "Database WEB:"},
        {"Label5", "frmspecifica", "lblwebtable", "Tabella WEB"},
        {"lblLocD", "frmspecifica", "lbllocdatabase", "Database locale"},
        {"lblDestination", "frmspecifica", "lbldestination", "DESTINAZIONE"},
        {"lblDestination0", "frmspecifica", "lbldestination", "DESTINAZIONE"},
        {"lblSource", "frmspecifica", "lblsource", "SORGENTE"},
        {"lblSource0", "frmspecifica", "lblsource", "SORGENTE"},
        {"lblSLocDatab", "frmspecifica", "lblslocdatab", "Il  database sorgente"},
        {"lblDLocDatab", "frmspecifica", "lbldlocdatab", "Il database di destinazione"},
        {"lblPSync", "frmspecifica", "lblpsync", "Sincronizza"},
    };
    for (const auto& [control, form, object, italian] : fixed) {
        findChild<QLabel*>(QString::fromLatin1(control))->setText(Caption(form, object, italian));
    }
    const QStringList fieldHeaders{Text("frmzkdatabase", "strfieldname", "Nome campo"),
                                   Text("frmzkdatabase", "strfieldtype", "Tipo campo"),
                                   Text("frmzkdatabase", "strfieldsize", "Dimensione campo")};
    TDBW->setHorizontalHeaderLabels(fieldHeaders);
    TDBL->setHorizontalHeaderLabels(fieldHeaders);
    TDBRel->setHorizontalHeaderLabels(
        {Text("frmzkdatabase", "strcol", "Colonne") + QLatin1Char(' ') + syncName_,
         Text("frmzkdatabase", "strcol2", "Colonne corrispondenti"),
         Text("frmzkdatabase", "strcol3", "Chiave primaria")});
    const char* types[][2] = {
        {"cbotype1", "Pubblica i dati (non sincronizzare mai indietro sul server)"},
        {"cbotype2", "Sincronizzare manualmente indietro sul server"},
        {"cbotype3", "Sincronizzare automaticamente indietro sul server"},
        {"cbotype4", "Solo prelievo di dati da Web (manualmente)"},
        {"cbotype5", "Solo prelievo di dati da Web (automaticamente)"}};
    for (const auto& [key, italian] : types) {
        cboType->addItem(Caption("frmspecifica", key, italian));
    }
    cboType->setCurrentIndex(0);
    cboPriorita->addItem(Caption("frmspecifica", "cbopriorita1", "Locale"));
    cboPriorita->addItem(Caption("frmspecifica", "cbopriorita2", "Remota"));
    cboPriorita->setCurrentIndex(0);
}

void frmZKDatabase::loadSources() {
    platform::ado::Connection source;
    if (connection_.isEmpty() || !source.Open(connection_, user_, password_)) {
        return;
    }
    sourceKind_ = source.DatabaseKind();
    QStringList tables = source.Database().tables();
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
    RefreshConfiguration();
    QString menu = TranslateString(QStringLiteral("frmmain"), QStringLiteral("menu"),
                                   QStringLiteral("kZK"), QStringLiteral("Sync &ZK"));
    menu.remove(QLatin1Char('&'));
    ShowMessage(Text("frmzkdatabase", "strmsg13",
                     "Sync creata con successo! Puoi sincronizzarla dal menu '") +
                    menu + QStringLiteral("'!"),
                64);
    accept();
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
        return QStringLiteral("Select * from ") + quoting_.left + cboTabelle->currentText() +
               quoting_.right;
    }
    return rtbQuery->toPlainText();
}

bool frmZKDatabase::buildLists() {
    QString error;
    const auto local = ReadSourceColumns(connection_, user_, password_, sourceStatement(), &error);
    if (!local) {
        ShowMessage(error, 64);
        return false;
    }
    localColumns_ = *local;
    if (webColumns_.isEmpty() || savedMap_.isEmpty()) {
        const auto web = web_.structure(sync_->SyncDatabase(), ZkWebTable(*sync_), &error);
        if (!web) {
            ShowMessage(error, 16);
            return false;
        }
        webColumns_ = *web;
    }
    fillGrids();
    return true;
}

void frmZKDatabase::fillGrids() {
    filling_ = true;
    // The pairs chosen so far survive a rebuild of the lists.
    QList<ColumnMapRow> previous = savedMap_.isEmpty() ? currentMap() : savedMap_;
    savedMap_.clear();
    TDBW->setRowCount(static_cast<int>(webColumns_.size()));
    TDBRel->setRowCount(static_cast<int>(webColumns_.size()));
    QStringList names{QString()};
    for (const LocalColumnInfo& c : localColumns_) {
        names.append(c.name);
    }
    TDBL->setRowCount(static_cast<int>(localColumns_.size()));
    for (int i = 0; i < localColumns_.size(); ++i) {
        TDBL->setItem(i, 0, Cell(localColumns_[i].name));
        TDBL->setItem(i, 1, Cell(localColumns_[i].type));
        TDBL->setItem(i, 2, Cell(QString::number(localColumns_[i].size)));
    }
    for (int i = 0; i < webColumns_.size(); ++i) {
        const WebColumnInfo& w = webColumns_[i];
        TDBW->setItem(i, 0, Cell(w.name));
        TDBW->setItem(i, 1, Cell(w.type));
        TDBW->setItem(i, 2, Cell(QString::number(w.size)));
        ColumnMapRow row{w.name, QString(), w.isKey};
        for (const ColumnMapRow& p : previous) {
            if (p.webColumn.compare(w.name, Qt::CaseInsensitive) == 0) {
                row = p;
            }
        }
        auto* name = Cell(w.name);
        const bool link = w.name.startsWith(QLatin1String("tsync"), Qt::CaseInsensitive);
        if (w.isKey || link) {
            name->setForeground(link ? Qt::blue : Qt::red);
        }
        TDBRel->setItem(i, 0, name);
        auto* choice = new QComboBox(TDBRel);
        choice->setObjectName(QStringLiteral("cboLocColumn%1").arg(i));
        choice->addItems(names);
        for (const QString& n : names) {
            if (n.compare(row.localColumn, Qt::CaseInsensitive) == 0) {
                choice->setCurrentText(n);
            }
        }
        TDBRel->setCellWidget(i, 1, choice);
        connect(choice, &QComboBox::activated, this,
                [this, i, choice] { chooseLocal(i, choice->currentText()); });
        auto* key = new QTableWidgetItem;
        key->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        key->setCheckState(row.isKey ? Qt::Checked : Qt::Unchecked);
        TDBRel->setItem(i, 2, key);
    }
    // Each grid is as wide as its columns: none of their names or values is cut.
    for (QTableWidget* grid : {TDBW, TDBRel, TDBL}) {
        grid->resizeColumnsToContents();
        grid->setMinimumWidth(grid->horizontalHeader()->length() + 2 * grid->frameWidth() +
                              grid->verticalScrollBar()->sizeHint().width());
    }
    filling_ = false;
}

QList<ColumnMapRow> frmZKDatabase::currentMap() const {
    QList<ColumnMapRow> map;
    for (int i = 0; i < TDBRel->rowCount(); ++i) {
        const auto* choice = qobject_cast<QComboBox*>(TDBRel->cellWidget(i, 1));
        map.append({TDBRel->item(i, 0) ? TDBRel->item(i, 0)->text() : QString(),
                    choice ? choice->currentText() : QString(),
                    TDBRel->item(i, 2) && TDBRel->item(i, 2)->checkState() == Qt::Checked});
    }
    return map;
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

bool frmZKDatabase::chooseLocal(int row, const QString& localColumn) {
    auto* choice = qobject_cast<QComboBox*>(TDBRel->cellWidget(row, 1));
    if (!choice) {
        return false;
    }
    choice->setCurrentText(localColumn);
    if (localColumn.isEmpty()) {
        return true;
    }
    const ColumnMapRow pair = currentMap().at(row);
    if (!checkPairs({pair})) {
        choice->setCurrentIndex(0);
        return false;
    }
    // A column fed from the web has no default of its own any more.
    ClearDefaultValue(syncName_, localColumn);
    return true;
}

bool frmZKDatabase::checkPairs(const QList<ColumnMapRow>& map) {
    for (const ColumnMapRow& row : map) {
        if (row.localColumn.isEmpty()) {
            continue;
        }
        ColumnFacts web{row.webColumn, {}, 0};
        ColumnFacts local{row.localColumn, {}, 0};
        for (const WebColumnInfo& w : webColumns_) {
            if (w.name.compare(row.webColumn, Qt::CaseInsensitive) == 0) {
                web = {w.name, w.type, w.size};
            }
        }
        for (const LocalColumnInfo& l : localColumns_) {
            if (l.name.compare(row.localColumn, Qt::CaseInsensitive) == 0) {
                local = {l.name, l.type, l.size};
            }
        }
        switch (JudgeColumnPair(web, local, row.isKey, cboType->currentIndex(), sourceKind_)) {
            case PairVerdict::Accepted:
                break;
            case PairVerdict::NeedsConversion:
                ShowMessage(Text("frmzkdatabase", "strmsg14",
                                 "Tipo di dati colonne diverso! Scegli una colonna con tipo "
                                 "identico oppure transforma questa collona usando query! "
                                 "Esempio: Select *,str(CollonaIntero) as Mio_Collona"),
                            64);
                return false;
            case PairVerdict::NeedsSameType:
                ShowMessage(Text("frmzkdatabase", "strmsg15",
                                 "Tipo di dati colonne diverso! Scegli una colonna con tipo "
                                 "identico!"),
                            64);
                return false;
            case PairVerdict::KeySizesDiffer:
                if (!AskYesNo(Text("frmzkdatabase", "strmsg4",
                                   "I campi testo che compongono la chiave primaria devono avere "
                                   "la stessa dimensione!"),
                              64)) {
                    return false;
                }
                break;
        }
    }
    return true;
}

void frmZKDatabase::autoMap() {
    const int current = TDBRel->currentRow();
    for (int i = 0; i < TDBRel->rowCount(); ++i) {
        const QString web = TDBRel->item(i, 0)->text();
        for (const LocalColumnInfo& l : localColumns_) {
            if (l.name.compare(web, Qt::CaseInsensitive) != 0) {
                continue;
            }
            const WebColumnInfo& w = webColumns_.at(i);
            if (JudgeColumnPair({w.name, w.type, w.size}, {l.name, l.type, l.size}, false,
                                cboType->currentIndex(), sourceKind_) == PairVerdict::Accepted) {
                qobject_cast<QComboBox*>(TDBRel->cellWidget(i, 1))->setCurrentText(l.name);
            }
        }
    }
    TDBRel->setCurrentCell(current, 0);
}

void frmZKDatabase::showDefaultValues() {
    const int current = TDBRel->currentRow();
    const auto rowsOf = [this](const QString& local) {
        QList<int> rows;
        for (int i = 0; i < TDBRel->rowCount(); ++i) {
            const auto* choice = qobject_cast<QComboBox*>(TDBRel->cellWidget(i, 1));
            if (choice && choice->currentText().compare(local, Qt::CaseInsensitive) == 0) {
                rows.append(i);
            }
        }
        return rows;
    };
    frmSoloPrelievo editor(
        syncName_, localColumns_,
        [rowsOf](const QString& local) { return !rowsOf(local).isEmpty(); },
        [this, rowsOf](const QString& local) {
            for (int row : rowsOf(local)) {
                qobject_cast<QComboBox*>(TDBRel->cellWidget(row, 1))->setCurrentIndex(0);
            }
        },
        this);
    editor.exec();
    TDBRel->setCurrentCell(current, 0);
}

void frmZKDatabase::seriesModeChanged() {
    const bool existing = optExistingSeries->isChecked();
    cboSeries->setEnabled(existing);
    txtSerie->setEnabled(!existing);
    // The key of an existing series is the series'; a new series keys on the ticked columns.
    // A saved sync keeps its key: the site and its local copy identify its rows by it.
    TDBRel->setColumnHidden(2, keysKept_ || (contacts_ && existing));
    if (existing) {
        seriesPicked();
    }
}

void frmZKDatabase::seriesPicked() {
    const int picked = cboSeries->currentIndex();
    if (picked < 0 || picked >= series_.size()) {
        return;
    }
    try {
        if (IsSeriesTaken(series_[picked].code, persons_ ? "P" : "C", syncName_)) {
            ShowMessage(Text("frmzkdatabase", "strmsg25",
                             "Per questo serie già è stato fatto uno sync. Scegli un'altra serie "
                             "o introduci una nuova!"),
                        64);
            cboSeries->setCurrentIndex(-1);
            return;
        }
    } catch (const std::exception& error) {
        ShowMessage(QStringLiteral("cboSeries_Click: ") + ErrorBoxText(error), 16);
        return;
    }
    const QList<bool> flags = SeriesKeyFlags(series_[picked].keyColumns, webColumns_);
    for (int i = 0; i < flags.size() && i < TDBRel->rowCount(); ++i) {
        TDBRel->item(i, 2)->setCheckState(flags[i] ? Qt::Checked : Qt::Unchecked);
    }
}

bool frmZKDatabase::finish() {
    saveUsersFlag();
    const QList<ColumnMapRow> map = currentMap();
    const int type = cboType->currentIndex();
    FinishChoices choices;
    choices.openedSync = opened_;
    choices.contactsTable = contacts_;
    choices.existingSeries = optExistingSeries->isChecked();
    choices.seriesCode =
        choices.existingSeries ? cboSeries->currentText() : txtSerie->text().trimmed();
    const int picked = cboSeries->currentIndex();
    choices.seriesHasKeys =
        !choices.existingSeries || picked < 0 || !series_.value(picked).keyColumns.isEmpty();
    choices.personsWithParent = persons_ && !sync_->Id_OggettoParent().isEmpty();
    choices.syncType = type;
    choices.map = map;
    for (const LocalColumnInfo& l : localColumns_) {
        choices.localColumns.append(l.name);
    }
    try {
        if (contacts_ && !opened_ && !choices.seriesCode.isEmpty()) {
            choices.seriesTaken =
                IsSeriesTaken(choices.seriesCode, persons_ ? "P" : "C", syncName_);
        }
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
        return false;
    }
    const FinishProblem problem = CheckBeforeFinish(choices);
    if (!problem.ok()) {
        ShowMessage(problem.text, 64);
        if (problem.row >= 0) {
            TDBRel->setCurrentCell(problem.row, 0);
        }
        return false;
    }
    if (type != static_cast<int>(ZkSyncType::PublishOnly)) {
        QList<QString> locals;
        for (const ColumnMapRow& row : map) {
            locals.append(row.localColumn);
        }
        const QString repeated = RepeatedLocalColumn(locals);
        if (!checkPairs(map)) {
            return false;
        }
        if (!repeated.isEmpty()) {
            ShowMessage(Text("frmzkdatabase", "strmsg27",
                             "Sincronizarea unei coloane locale cu doua coloane din tabela Web "
                             "nu este posibila pentru acest tip de sincronizare! (Coloana") +
                            QLatin1Char(' ') + repeated + QLatin1Char(')'),
                        64);
            return false;
        }
    }
    if (!sourceKeysFilled(map)) {
        return false;
    }
    QList<MappedColumn> mapped;
    for (const ColumnMapRow& row : map) {
        mapped.append({row.webColumn, row.localColumn});
    }
    const ComposedQuery composed = ComposeSql(sourceStatement(), mapped, quoting_);
    if (!composed.ok()) {
        ShowMessage(composed.error, 64);
        return false;
    }
    // The local copy and its shadow table come first, from the rebuilt query's columns and
    // keyed on the map's key (the site's table keeps its own): a map whose tables cannot be
    // built is not stored, and the operator stays on the page. An opened sync whose pairs
    // stayed keeps its tables and their rows.
    const bool mapChanged = !opened_ || MapSignature(map) != openedSignature_;
    if (mapChanged && !rebuildTables(map, composed.sql)) {
        return false;
    }
    ZkSyncDefinition definition;
    definition.source.oneTable = optOneTable->isChecked();
    definition.source.table = cboTabelle->currentText();
    definition.source.query = rtbQuery->toPlainText();
    definition.syncType = type;
    definition.priority = cboPriorita->currentIndex();
    definition.webColumns = webColumns_;
    definition.localColumns = localColumns_;
    definition.map = map;
    if (contacts_ && !opened_) {
        sync_->setContactsSerie(choices.seriesCode);
    }
    if (contacts_) {
        // Emptied too when no link column is mapped any more: the publishing reads it.
        sync_->setLinkFieldsParent(LinkFieldsParent(map));
    }
    QString error;
    if (!SaveColumnMap(*sync_, definition, composed.sql, &error)) {
        ShowMessage(error, 16);
        return false;
    }
    saved_ = true;
    const QString alias = sync_->AliasSync();
    if (!opened_ && !alias.isEmpty() && !SyncDatabasesDiffer(alias, syncName_) &&
        !MakeExplicitAlias(alias, &error)) {
        ShowMessage(error, 16);
    }
    // New tables start empty: the web rows come into them again as new.
    if (mapChanged) {
        markWebRowsNew();
    }
    return true;
}

bool frmZKDatabase::rebuildTables(const QList<ColumnMapRow>& map, const QString& query) {
    QStringList keys;
    for (const ColumnMapRow& row : map) {
        if (row.isKey && !row.localColumn.trimmed().isEmpty()) {
            keys.append(row.webColumn);
        }
    }
    // The tables are built from the query the sync holds; it keeps the stored one until the
    // map is stored, so that no later save writes a query whose tables are not there.
    const QString stored = sync_->StringaSql();
    sync_->setStringaSql(query);
    bool built = false;
    try {
        // Verifica says itself why it fails.
        built = sync_->Verifica(true);
        if (built) {
            sync_->SetTabella(sync_->ID_Specifica());
            built = sync_->AggiungiIndice(keys);
        }
    } catch (const std::exception& failure) {
        ShowMessage(ErrorBoxText(failure), 16);
        built = false;
    }
    if (!built) {
        sync_->setStringaSql(stored);
    }
    return built;
}

void frmZKDatabase::markWebRowsNew() {
    // Rows the web table already holds come into the new local copy at the next run. A sync
    // that feeds another's table (the contacts' series syncs among them) leaves it alone.
    if (!sync_->AliasSync().trimmed().isEmpty()) {
        return;
    }
    const bool contacts = syncName_ == QLatin1String("zk_contacts");
    QString error;
    if (!SendSQLCommandToWeb(
            WebRowsAsNewStatement(syncName_, contacts ? sync_->ContactsSerie() : QString(),
                                  sync_->TipoSerie() != QLatin1String("C"), Remote_Version()),
            error, static_cast<short>(sync_->SyncDatabase())) &&
        !error.isEmpty()) {
        ShowMessage(error, 16);
    }
}

bool frmZKDatabase::sourceKeysFilled(const QList<ColumnMapRow>& map) {
    const int type = cboType->currentIndex();
    if (type == static_cast<int>(ZkSyncType::PublishOnly)) {
        return true;
    }
    // The keys are read the way the sync editor reads them, from a database file, SQL
    // Server or Oracle; a source of another kind is let through unread.
    const QString kind = platform::ado::databaseKindOf(connection_);
    if (kind != QLatin1String("ACCESS") && kind != QLatin1String("SQL SERVER") &&
        kind != QLatin1String("ORACLE")) {
        return true;
    }
    QStringList filled;
    for (const ColumnMapRow& row : map) {
        if (!row.localColumn.trimmed().isEmpty()) {
            filled.append(row.localColumn);
        }
    }
    if (IsFetchOnly(type)) {
        DefaultValues defaults;
        if (defaults.load(syncName_)) {
            for (const DefaultValues::Field& field : defaults.fields()) {
                if (!field.value.isEmpty()) {
                    filled.append(field.name);
                }
            }
        }
    }
    SourceKeys keys;
    QString error;
    if (!ReadSourceKeys(connection_, user_, password_, sourceStatement(), keys, &error)) {
        // A source that cannot be read cannot be shown to take the rows back.
        ShowMessage(error, 16);
        return false;
    }
    const KeyOutcome outcome = CheckAllKeysChosen(keys, filled, {}, type, false);
    if (!outcome.accepted) {
        ShowMessage(outcome.message, 64);
        return false;
    }
    return true;
}

void frmZKDatabase::cancel() {
    reject();
}

void frmZKDatabase::reject() {
    // However the window is left unsaved (Cancel, Escape, its close box), a sync made for
    // this run goes again; an opened one stays as it was.
    if (!opened_ && !saved_ && !removed_) {
        removeSync();
    }
    QDialog::reject();
}

bool frmZKDatabase::isBaseOfOtherSyncs() const {
    return !sync_->ID_Specifica().isEmpty() &&
           sync_->AliasSync().compare(sync_->ID_Specifica(), Qt::CaseInsensitive) == 0;
}

bool frmZKDatabase::deleteSync() {
    // Its button is hidden for such a sync; this keeps any other way to it shut as well.
    if (isBaseOfOtherSyncs() || !removeSync()) {
        return false;
    }
    QDialog::reject();
    return true;
}

bool frmZKDatabase::removeSync() {
    removed_ = true;
    try {
        if (gobjGruppi) {
            FontiDati all;
            all.Init(nullptr);
            const QString source = all.IdentificaFonte(syncName_);
            if (!source.isEmpty()) {
                const QString group = gobjGruppi->IdentificaGruppo(source);
                gobjGruppi->Item(group).FontiDati().Item(source).Specifiche().Elimina(syncName_);
            }
        }
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
    }
    // The sync whose web table this one fed is no longer built on by it: once the last such
    // sync is gone, that one may go too.
    if (!sync_->AliasSync().trimmed().isEmpty()) {
        ClearAliasReference(sync_->AliasSync());
    }
    QString error;
    if (!DeleteZkSyncRows(syncName_, &error)) {
        ShowMessage(error, 16);
        return false;
    }
    RefreshConfiguration();
    return true;
}
