/*
 * Lets the operator pick a site folder in a tree dialog, or create one on the site on the way. The
 * caller runs load() first: it fills the tree from one listing and, only if that worked, sets the
 * captions. Each tree item carries its folder's key, and selecting, looking up and creating
 * folders all work from that key rather than from the shown text. The result comes back through
 * the public fields: blnWasAnnulla starts true and select() clears it, so a dialog closed any
 * other way still counts as cancelled.
 */
#include "corvane/folders/web_folder_picker.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "corvane/folders/folder_editor_rules.h"
#include "corvane/folders/web_folder_tree.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_folders.h"

using namespace corvane::folders;

namespace {

// Item data slot for the folder's key. The shown text cannot stand in for it: "a/x" and "b/x" both
// show as "x".
constexpr int kKeyRole = Qt::UserRole;

QString pickerText(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("frmwebfolder"), QStringLiteral("vars"),
                           QString::fromLatin1(key), italian);
}

QString pickerCaption(const char* object, const QString& italian) {
    return TranslateString(QStringLiteral("frmwebfolder"), QString::fromLatin1(object),
                           QStringLiteral("1"), italian);
}

QIcon folderPicture(bool open) {
    return QApplication::style()->standardIcon(open ? QStyle::SP_DirOpenIcon
                                                    : QStyle::SP_DirClosedIcon);
}

}  // namespace

frmWebFolder::frmWebFolder(QWidget* parent)
    : QDialog(parent),
      tvwWeb(new QTreeWidget(this)),
      cmdSelect(new QPushButton(this)),
      cmdAnnulla(new QPushButton(this)),
      cmdNewFolder(new QPushButton(this)),
      mnuNew(new QMenu(this)) {
    setObjectName(QStringLiteral("frmWebFolder"));
    tvwWeb->setObjectName(QStringLiteral("tvwWeb"));
    cmdSelect->setObjectName(QStringLiteral("cmdSelect"));
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdNewFolder->setObjectName(QStringLiteral("cmdNewFolder"));
    mnuNew->setObjectName(QStringLiteral("mnuNew"));
    // Created without text: TranslateCaptions() finds this action as the first one of mnuNew, so
    // an action added before it would take its caption.
    QAction* mnuNewFolder = mnuNew->addAction(QString());
    mnuNewFolder->setObjectName(QStringLiteral("mnuNewFolder"));
    tvwWeb->header()->hide();
    tvwWeb->setContextMenuPolicy(Qt::CustomContextMenu);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in the
    // tree would then click one of them.
    for (QPushButton* button : {cmdSelect, cmdAnnulla, cmdNewFolder}) {
        button->setAutoDefault(false);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdNewFolder);
    buttons->addStretch();
    buttons->addWidget(cmdSelect);
    buttons->addWidget(cmdAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tvwWeb, 1);
    layout->addLayout(buttons);
    resize(420, 420);

    connect(cmdSelect, &QPushButton::clicked, this, &frmWebFolder::select);
    // An empty path is also what choosing the site's root returns, so the path alone does not tell
    // a cancel from that choice.
    connect(cmdAnnulla, &QPushButton::clicked, this, [this] {
        strReturnPath.clear();
        reject();
    });
    connect(cmdNewFolder, &QPushButton::clicked, this, &frmWebFolder::askNewFolder);
    connect(mnuNewFolder, &QAction::triggered, this, &frmWebFolder::askNewFolder);
    // The first press of the double click has already made the node current, which is where
    // select() looks for it.
    connect(tvwWeb, &QTreeWidget::itemDoubleClicked, this, [this] { select(); });
    connect(tvwWeb, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem* node) { node->setIcon(0, folderPicture(true)); });
    connect(tvwWeb, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem* node) { node->setIcon(0, folderPicture(false)); });
    // The pop-up acts on the selected node, whichever node is under the mouse.
    connect(tvwWeb, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnuNew->popup(tvwWeb->viewport()->mapToGlobal(at)); });
}

bool frmWebFolder::load() {
    blnErroreInLoad = !FillTree();
    if (!blnErroreInLoad) {
        TranslateCaptions();
    }
    return !blnErroreInLoad;
}

// Depends on the order WebFolderNodes gives: a parent comes before its children, so nodeOf() finds
// the parent item already in the tree.
bool frmWebFolder::FillTree() {
    WebListing listing;
    QString err;
    try {
        // Ends without a message, yet load() still sets blnErroreInLoad from the false returned.
        if (!Remote_DirFolders(QString(), listing, err)) {
            return false;  // the program is shutting down
        }
        // Cleared only once the listing has arrived, so a failed request leaves the earlier nodes
        // in place.
        tvwWeb->clear();
        for (const WebFolderNode& node : WebFolderNodes(listing)) {
            auto* item = node.parentKey.isEmpty() ? new QTreeWidgetItem(tvwWeb)
                                                  : new QTreeWidgetItem(nodeOf(node.parentKey));
            item->setText(0, node.text);
            item->setData(0, kKeyRole, node.key);
            item->setIcon(0, folderPicture(false));
        }
        return true;
    } catch (const CorvaneError& error) {
        // The text in err, when there is one, wins over the exception's own description. No window
        // title is passed, as the captions are not set yet.
        ShowMessage(QStringLiteral("Errore :") + (err.isEmpty() ? error.description : err), 16);
        return false;
    }
}

void frmWebFolder::TranslateCaptions() {
    setWindowTitle(pickerCaption("frmwebfolder", QStringLiteral("Cartella Web")));
    cmdSelect->setText(pickerCaption("cmdselect", QStringLiteral("&Seleziona")));
    cmdAnnulla->setText(pickerCaption("cmdannulla", QStringLiteral("&Annulla")));
    const QString newFolder = pickerCaption("mnunewfolder", QStringLiteral("&Nuova cartella"));
    cmdNewFolder->setText(newFolder);
    mnuNew->actions().constFirst()->setText(newFolder);
}

// Walks the tree node by node and compares keys exactly, letter case included. FillTree() calls it
// for each node below the top level, so filling slows with the square of the folder count.
QTreeWidgetItem* frmWebFolder::nodeOf(const QString& key) const {
    for (QTreeWidgetItemIterator it(tvwWeb); *it != nullptr; ++it) {
        if ((*it)->data(0, kKeyRole).toString() == key) {
            return *it;
        }
    }
    return nullptr;
}

bool frmWebFolder::selectKey(const QString& key) {
    QTreeWidgetItem* node = nodeOf(key);
    if (node != nullptr) {
        tvwWeb->setCurrentItem(node);
    }
    return node != nullptr;
}

void frmWebFolder::select() {
    QTreeWidgetItem* node = tvwWeb->currentItem();
    if (node == nullptr) {
        ShowMessage(pickerText("strmsg1", QStringLiteral("Seleziona prima una cartella!")), 64,
                    windowTitle());
        return;
    }
    // Both fields are set before accept(), which ends the dialog and lets the caller read them.
    strReturnPath = ChosenWebFolder(node->data(0, kKeyRole).toString());
    blnWasAnnulla = false;
    accept();
}

// Checks the selection before prompting, so that no name is typed in vain. A cancelled prompt
// gives an empty string, which createFolder() drops without a message.
void frmWebFolder::askNewFolder() {
    if (tvwWeb->currentItem() == nullptr) {
        ShowMessage(pickerText("strmsg1", QStringLiteral("Seleziona prima una cartella!")), 64,
                    windowTitle());
        return;
    }
    createFolder(QInputDialog::getText(this,
                                       pickerText("strmsg3", QStringLiteral("Nuovo cartella")),
                                       pickerText("strmsg2", QStringLiteral("Nome cartella"))));
}

// Checks the name, then looks for a duplicate in the tree, and only then asks the site. The node
// is added last, so a refused or failed request leaves the tree as it was.
void frmWebFolder::createFolder(const QString& name) {
    QTreeWidgetItem* parent = tvwWeb->currentItem();
    if (parent == nullptr) {
        return;
    }
    switch (CheckNewFolderName(name)) {
        case NewFolderName::Empty:
            return;
        case NewFolderName::Invalid:
            ShowMessage(EditorText("strmsg1", QStringLiteral("Nome cartella invalido!")), 64,
                        windowTitle());
            return;
        case NewFolderName::Accepted:
            break;
    }
    const QString parentKey = parent->data(0, kKeyRole).toString();
    // The key and the path sent differ only under the root: for "Foto" there, the key is "Foto"
    // and the path "//Foto". Under "Foto", the name "2024" gives "Foto/2024" for both.
    const QString key = NewFolderKey(parentKey, name);
    if (nodeOf(key) != nullptr) {
        ShowMessage(pickerText("strmsg4", QStringLiteral("Questa cartella esiste già!")), 64,
                    windowTitle());
        return;
    }
    QString err;
    qint64 number = 0;
    try {
        if (!Remote_MkDir(NewFolderRequestPath(parentKey, name), err, number)) {
            return;
        }
    } catch (const CorvaneError& error) {
        ShowMessage(err.isEmpty() ? error.description : err, 16, windowTitle());
        return;
    }
    // Carries the same key that the duplicate check used, so the folder can be chosen, or given
    // subfolders, without a new listing.
    auto* node = new QTreeWidgetItem(parent);
    node->setText(0, name);
    node->setData(0, kKeyRole, key);
    node->setIcon(0, folderPicture(false));
}
