/*
 * Fills a tree widget level by level: rebuildTop lays down the root and the groups, and expand,
 * run by the itemExpanded signal, reads the sources of a group or the syncs of a source when its
 * node opens. The tag under Qt::UserRole decides what a node loads, and the node's visible text is
 * the key handed to the next query. Groups and sources start with an empty child, so that they can
 * be opened before their contents have been read.
 */
#include "corvane/shell/tree_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/shell/config_tree.h"
#include "corvane/shell/sync_menus.h"

namespace {

QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& text, const QString& tag,
                         int picture) {
    auto* node = new QTreeWidgetItem(parent, QStringList{text});
    node->setData(0, Qt::UserRole, tag);
    node->setData(0, kTreeNodePictureRole, picture);
    node->setIcon(0, ShellPicture(picture));
    return node;
}

// Qt by default offers the expand mark only on a node that has children; without this child a
// group could not be opened and expand would not run for it.
void addPlaceholder(QTreeWidgetItem* parent) {
    new QTreeWidgetItem(parent, QStringList{QString()});
}

}  // namespace

FontiDatiWindow::FontiDatiWindow(QWidget* parent)
    : QWidget(parent), eleFontiDati_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("frmFontiDati"));
    eleFontiDati_->setObjectName(QStringLiteral("eleFontiDati"));
    eleFontiDati_->setHeaderHidden(true);
    eleFontiDati_->setColumnCount(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(eleFontiDati_);
    connect(eleFontiDati_, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* node) { expand(node); });
    // Takes back the picture 3 that expand gives an open group. The stored picture role stays 2 in
    // both states, and a source keeps picture 4.
    connect(eleFontiDati_, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* node) {
        if (node->data(0, Qt::UserRole).toString() == tree_tag::kGroup) {
            node->setIcon(0, ShellPicture(2));
        }
    });
    setWindowTitle(caption());
}

QString FontiDatiWindow::rootCaption() {
    return TranslateString(QStringLiteral("frmfontidati"), QStringLiteral("vars"),
                           QStringLiteral("strmsg1"), QStringLiteral("Dati sync"));
}

QString FontiDatiWindow::deleteSyncCaption() {
    return TranslateString(QStringLiteral("frmFontiDati"), QStringLiteral("vars"),
                           QStringLiteral("strmsg0"),
                           QStringLiteral("Elimina tabella selezionate"));
}

QString FontiDatiWindow::caption() {
    return TranslateString(QStringLiteral("frmfontidati"), QStringLiteral("frmfontidati"),
                           QStringLiteral("1"), QStringLiteral("Fonti Dati"));
}

void FontiDatiWindow::rebuildTop() {
    BusyCursor busy;
    // Deletes every item, so a node pointer kept from before this call is no longer valid.
    eleFontiDati_->clear();
    auto* root = new QTreeWidgetItem(eleFontiDati_, QStringList{rootCaption()});
    root->setData(0, Qt::UserRole, tree_tag::kRoot);
    root->setData(0, kTreeNodePictureRole, 1);
    root->setIcon(0, ShellPicture(1));
    for (const QString& group : TreeGroups()) {
        addPlaceholder(addNode(root, group, tree_tag::kGroup, 2));
    }
    // Expanding the root loads nothing: it only shows the groups.
    root->setExpanded(true);
}

void FontiDatiWindow::expand(QTreeWidgetItem* node) {
    const QString tag = node->data(0, Qt::UserRole).toString();
    // The root must leave here, before the children are removed: setExpanded in rebuildTop also
    // raises itemExpanded and would otherwise strip the root of its new groups.
    if (tag != tree_tag::kGroup && tag != tree_tag::kSource) {
        return;
    }
    BusyCursor busy;
    // The children are read anew on every expansion: another process may have changed them.
    const QList<QTreeWidgetItem*> old = node->takeChildren();
    // takeChildren hands the items over to the caller, so they have to be deleted here.
    qDeleteAll(old);
    // The call comes from a Qt signal, and an exception must not travel through Qt's event
    // handling.
    try {
        if (tag == tree_tag::kGroup) {
            node->setIcon(0, ShellPicture(3));
            for (const QString& source : TreeSources(node->text(0))) {
                addPlaceholder(addNode(node, source, tree_tag::kSource, 4));
            }
        } else {
            // A sync is a leaf: it gets no placeholder, and its tag, picture and colour come from
            // its kind.
            for (const TreeSync& sync : TreeSyncs(node->text(0))) {
                QTreeWidgetItem* item = addNode(node, sync.name, sync.kind.tag, sync.kind.picture);
                item->setForeground(0, sync.kind.colour);
            }
        }
    } catch (const CorvaneError& error) {
        WriteLog(error.source + QStringLiteral(" - eleFontiDati_Expand:") + error.description);
        ShowMessage(error.source + QStringLiteral(" - ") + error.description, 16);
    }
}
