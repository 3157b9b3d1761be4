#pragma once

#include <QIcon>
#include <QList>
#include <QStringList>
#include <functional>

#include "corvane/shell/config_tree.h"
#include "corvane/shell/run_commands.h"

class QMenu;

// The pictures of the configuration tree, by number: 1 the root, 2 a group, 3 an open group,
// 4 a data source, 5 a database sync, 6 an e-commerce sync, 7 a ZK sync; also the menus' 9 a
// database sync, 10 an e-commerce sync, 14 a ZK sync.
QIcon ShellPicture(int number);
// The pictures of the menus by their own numbers: 1 a group and 2 a data source (the tree's
// pictures 2 and 4), 9, 10 and 14 the syncs.
QIcon MenuPicture(int number);

using RunHandler = std::function<void(const RunCommand&)>;

// Empties a run-time menu. Its items and sub-menus leave the menu at once and are deleted
// once control is back in the event loop, so a rebuild started by one of its own items
// (the refresh after a run) is safe.
void ClearRunMenu(QMenu& menu);

// Fills the synchronise menu of the database syncs (`zk` false) or of the ZK syncs: one
// sub-menu per group, in it one per data source with first the item for all its syncs and
// then one item per sync (its name and last-run suffix), and at the end the item for every
// sync; nothing at all without a sync. Each item's object name is its menu key; what it
// runs travels with the item, never parsed back from the key.
void FillSyncMenu(QMenu& menu, const QList<MenuSync>& syncs, bool zk, const RunHandler& run);

// Fills the folder-sync menu: one item per folder sync ("kCart" + name), captioned with its
// last run (FolderRunCaption).
void FillFolderMenu(QMenu& menu, const QList<QPair<QString, QVariant>>& runs,
                    const RunHandler& run);
