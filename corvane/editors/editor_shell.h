#pragma once

#include <QString>
#include <functional>

class QTreeWidgetItem;
class QWidget;

// What the editors need of the main window without knowing it: the configuration tree's
// selected node (the editors preselect its group and data source) and the rebuild of the
// tree, the synchronise menus and the configuration model after an editor changed the
// configuration. The editors' command installer connects them to the main window; without
// a main window there is no node and nothing to rebuild.
struct EditorShell {
    std::function<const QTreeWidgetItem*()> selectedNode;
    std::function<void()> refreshConfiguration;
};

// Installs the hooks (empty functions: none) and returns the previous ones.
EditorShell InstallEditorShell(EditorShell shell);

// The tree's selected node, or null.
const QTreeWidgetItem* SelectedTreeNode();
// Rebuilds the tree, the menus and the model, when a main window is there to do it.
void RefreshConfiguration();

// The group (`source` false) or the data source (`source` true) of the tree's selected
// node; "" when none is selected or the node belongs to none.
QString SelectedTreeKey(bool source);

// True when the web tables of a deletion are to be dropped as well: set by the
// confirmation window, read by the deletions of the editors.
extern bool gblnDeleteWebTable;

// The text of the editors' error box: source, " - ", description, " (", number, ")".
QString ErrorBoxText(const std::exception& error);
