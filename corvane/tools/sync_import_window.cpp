/*
 * Lets the operator copy sync profiles from another database file under a data source of the open
 * configuration. The constructor builds the form and connects the buttons; a chosen file goes
 * through chooseFile into import_, and fillList shows what was loaded. The ticks live in the tree
 * until importSyncs, after validateImport and a confirming question, has readTicks carry them back
 * into import_. List row i stands for entry i of import_.syncs(), so the list must be refilled
 * whenever that vector changes.
 */
#include "corvane/tools/sync_import_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/tools/form_captions.h"
#include "platform/ado/recordset.h"

using namespace corvane::tools;

namespace {

// The slot lives inside the function, so it is built on first use and an installer may run during
// static initialisation. It is handed out by reference: the setter and the window work on the same
// object.
std::function<void(QWidget*)>& newDataSourceEditor() {
    static std::function<void(QWidget*)> open;
    return open;
}

template <typename Widget>
Widget* importNamed(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString importVars(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmImportSync"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

// DatabaseSync leaves the switch to reach the final return, as would a value outside the enum, so
// an icon is given in either case.
QIcon kindIcon(const QWidget* owner, ImportKind kind) {
    switch (kind) {
        case ImportKind::ECommerceText:
            return owner->style()->standardIcon(QStyle::SP_FileIcon);
        case ImportKind::TextOrWebProduct:
            return owner->style()->standardIcon(QStyle::SP_DriveNetIcon);
        case ImportKind::DatabaseSync:
            break;
    }
    return owner->style()->standardIcon(QStyle::SP_FileDialogDetailedView);
}

}  // namespace

void SetNewDataSourceEditor(std::function<void(QWidget*)> open) {
    newDataSourceEditor() = std::move(open);
}

// The widgets are created without a parent; the layouts hand them to the group boxes and to the
// window, which then deletes them. translateCaptions comes last because it works on the finished
// form.
SyncImportWindow::SyncImportWindow(QWidget* parent)
    : QDialog(parent),
      cboFonte_(importNamed(new QComboBox, "cboFonte")),
      txtPath_(importNamed(new QLineEdit, "txtPath")),
      lvwSpec_(importNamed(new QTreeWidget, "lvwSpec")) {
    setObjectName(QStringLiteral("frmImportSync"));
    setWindowTitle(QStringLiteral("Importa syncs"));
    auto* Frame2 = importNamed(new QGroupBox, "Frame2");
    auto* cmdNewFonte = importNamed(new QPushButton(QStringLiteral("&Nuova")), "cmdNewFonte");
    auto* target = new QHBoxLayout(Frame2);
    target->addWidget(importNamed(
        new QLabel(QStringLiteral("Le sync vengono importate sulla fonte dati")), "lblExpl"));
    target->addWidget(cboFonte_, 1);
    target->addWidget(cmdNewFonte);

    auto* Frame1 = importNamed(new QGroupBox, "Frame1");
    auto* cmdSelectPath = importNamed(new QPushButton(QStringLiteral("...")), "cmdSelectPath");
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(txtPath_, 1);
    pathRow->addWidget(cmdSelectPath);
    lvwSpec_->setColumnCount(1);
    lvwSpec_->setHeaderHidden(true);
    lvwSpec_->setRootIsDecorated(false);
    auto* cmdSelectAll =
        importNamed(new QPushButton(QStringLiteral("&Seleziona tutti")), "cmdSelectAll");
    auto* cmdDeselectAll =
        importNamed(new QPushButton(QStringLiteral("N&essuno")), "cmdDeselectAll");
    auto* cmdImporta = importNamed(new QPushButton(QStringLiteral("&Importa")), "cmdImporta");
    auto* cmdEsci = importNamed(new QPushButton(QStringLiteral("&Esci")), "cmdEsci");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSelectAll);
    buttons->addWidget(cmdDeselectAll);
    buttons->addStretch();
    buttons->addWidget(cmdImporta);
    buttons->addWidget(cmdEsci);
    auto* other = new QVBoxLayout(Frame1);
    other->addWidget(importNamed(new QLabel(QStringLiteral("Sorgente database")), "lblS"));
    other->addLayout(pathRow);
    other->addWidget(
        importNamed(new QLabel(QStringLiteral("L'elenco con i profili di sync esistenti "
                                              "che possono essere importati")),
                    "lblList"));
    other->addWidget(lvwSpec_, 1);
    other->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame2);
    layout->addWidget(Frame1, 1);
    resize(560, 460);

    // Read once here, so an editor has to be installed before the window is built. The disabled
    // button keeps the slot below from calling an empty std::function, which would throw
    // std::bad_function_call.
    cmdNewFonte->setEnabled(static_cast<bool>(newDataSourceEditor()));
    connect(cmdNewFonte, &QPushButton::clicked, this, [this] {
        newDataSourceEditor()(this);
        // Clears and reads the list again, so the selection goes back to the first data source. A
        // new one shows up only if the editor has stored it before its call returns.
        fillDataSources();
    });
    connect(cmdSelectPath, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(
            this,
            TranslateString(QStringLiteral("frmtxtsync"), QStringLiteral("vars"),
                            QStringLiteral("strmsg1"), QStringLiteral("Seleziona cartella ")),
            txtPath_->text(), QStringLiteral("(Locale.mdb) (*.mdb)"));
        if (!chosen.isEmpty()) {
            chooseFile(chosen);
        }
    });
    // textChanged also fires on setText, so a path set by chooseFile reaches the tooltip too,
    // where one longer than the box can be read.
    connect(txtPath_, &QLineEdit::textChanged, this,
            [this](const QString& text) { txtPath_->setToolTip(text); });
    // Captured by copy in both slots below, since this local is gone once the constructor returns.
    // It changes only the tree; import_ learns of the ticks in readTicks.
    const auto tickAll = [this](bool on) {
        for (int i = 0; i < lvwSpec_->topLevelItemCount(); ++i) {
            lvwSpec_->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
    };
    connect(cmdSelectAll, &QPushButton::clicked, this, [tickAll] { tickAll(true); });
    connect(cmdDeselectAll, &QPushButton::clicked, this, [tickAll] { tickAll(false); });
    connect(cmdImporta, &QPushButton::clicked, this, [this] { importSyncs(); });
    connect(cmdEsci, &QPushButton::clicked, this, [this] { accept(); });
    fillDataSources();
    translateCaptions();
}

SyncImportWindow::~SyncImportWindow() = default;

void SyncImportWindow::fillDataSources() {
    cboFonte_->clear();
    if (!gcnnLocale) {
        return;
    }
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral("Select * from PRg_Fonti"), *gcnnLocale)) {
        ShowMessage(gcnnLocale->LastError(), 16);
        return;
    }
    while (!rs.Eof()) {
        cboFonte_->addItem(rs.Value(QStringLiteral("ID_Fonte")).toString());
        if (!rs.MoveNext()) {
            break;
        }
    }
    if (cboFonte_->count() > 0) {
        cboFonte_->setCurrentIndex(0);
    }
}

void SyncImportWindow::chooseFile(const QString& path) {
    txtPath_->setText(path);
    if (import_.load(path)) {
        fillList();
    }
}

// Items are appended in the vector's order and the tree is not sorted, which keeps the row numbers
// readTicks relies on.
void SyncImportWindow::fillList() {
    lvwSpec_->clear();
    for (const ImportableSync& sync : import_.syncs()) {
        auto* item = new QTreeWidgetItem(lvwSpec_, {sync.name});
        item->setIcon(0, kindIcon(this, sync.kind));
        item->setCheckState(0, sync.ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void SyncImportWindow::readTicks() {
    auto& syncs = import_.syncs();
    // Both bounds are tested, so neither a shorter vector nor a shorter tree is overrun: with 3
    // rows and 2 syncs only rows 0 and 1 are read.
    for (int i = 0; i < lvwSpec_->topLevelItemCount() && i < static_cast<int>(syncs.size()); ++i) {
        syncs[static_cast<size_t>(i)].ticked =
            lvwSpec_->topLevelItem(i)->checkState(0) == Qt::Checked;
    }
}

// Reads only the widgets, so it can run before readTicks. The order follows the form from top to
// bottom, and a later check is not reached once one has refused.
bool SyncImportWindow::validateImport() {
    const auto refuse = [](const char* key, const char* italian) {
        ShowMessage(importVars(key, italian), 64);
        return false;
    };
    if (cboFonte_->currentText().trimmed().isEmpty()) {
        return refuse("strmsg4", "Scegli prima una fonte dati!");
    }
    if (txtPath_->text().trimmed().isEmpty()) {
        return refuse("strmsg5", "Scegli il file database per importare le syncs!");
    }
    if (lvwSpec_->topLevelItemCount() == 0) {
        return refuse("strmsg6", "Nessuna sync da importare!");
    }
    for (int i = 0; i < lvwSpec_->topLevelItemCount(); ++i) {
        if (lvwSpec_->topLevelItem(i)->checkState(0) == Qt::Checked) {
            return true;
        }
    }
    return refuse("strmsg7", "Prima di importare devi selezionare almeno una sync!");
}

bool SyncImportWindow::importSyncs() {
    if (!validateImport()) {
        return false;
    }
    if (!AskYesNo(importVars("strmsg1",
                             "I profili di sync che possono essere importati potranno "
                             "essere utilizzati solo se hanno una tabella corrispondente su "
                             "Web. Continua?"),
                  64)) {
        return false;
    }
    // The ticks are copied only after the operator agrees, and before importTicked, which is given
    // no list of syncs and works from import_.
    readTicks();
    QStringList problems;
    bool imported = false;
    {
        // The inner block ends the busy cursor's life before any message is shown.
        BusyCursor busy;
        imported = import_.importTicked(cboFonte_->currentText(), problems);
    }
    for (const QString& problem : problems) {
        WriteLog(problem);
    }
    // Redraws from import_, so the rows show its ticks as the import left them.
    fillList();
    if (!imported) {
        ShowMessage(importVars("strmsg8", "Le sync rimaste selezionate non sono state importate!") +
                        QStringLiteral("\r\n\r\n") + problems.join(QStringLiteral("\r\n")),
                    64);
        return false;
    }
    ShowMessage(importVars("strmsg2", "Operazione riuscita!"), 64);
    return true;
}

void SyncImportWindow::translateCaptions() {
    const QHash<QString, QString> captions = ReadFormCaptions(QStringLiteral("frmimportsync"));
    // The entry named form holds the window's own title; without it the Italian title set in the
    // constructor stays.
    if (const auto own = captions.find(QStringLiteral("form")); own != captions.end()) {
        setWindowTitle(*own);
    }
    ApplyFormCaptions(*this, captions);
}

void OpenSyncImportWindow() {
    SyncImportWindow window;
    window.exec();
}
