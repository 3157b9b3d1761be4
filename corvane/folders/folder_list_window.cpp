/*
 * Shows the folder syncs in a docked list and turns a double-click or Enter into opening the
 * editor, and the context menu into the main window's delete command. An entry's text is a caption
 * with the last run in it, so the plain name is kept in the entry's user data, from where the
 * selection methods read it. The list and the main window's folder menu are rebuilt together by
 * refreshList, which the constructor, a language change and a failed opening all use.
 */
#include "corvane/folders/folder_list_window.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "corvane/folders/folder_editor.h"
#include "corvane/folders/folder_editor_rules.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/config_tree.h"
#include "corvane/shell/log_window.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/tree_window.h"

using namespace corvane::folders;

frmDirs::frmDirs(MainWindow& main)
    : QDockWidget(&main),
      main_(main),
      lstDirs(new QListWidget(this)),
      mnuDeleteCartella(new QMenu(this)) {
    setObjectName(QStringLiteral("frmDirs"));
    lstDirs->setObjectName(QStringLiteral("lstDirs"));
    mnuDeleteCartella->setObjectName(QStringLiteral("mnuDeleteCartella"));
    // Has no text yet: the caption is looked up each time the menu is about to show, so it follows
    // the current language.
    QAction* remove = mnuDeleteCartella->addAction(QString());
    remove->setObjectName(QStringLiteral("mnuDelCartella"));
    connect(remove, &QAction::triggered, &main_,
            [this] { main_.uiMenuClick(QStringLiteral("kEliminaC")); });
    setWidget(lstDirs);
    // Several folder syncs can be chosen at once, to delete them together.
    lstDirs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Lets eventFilter see the list's keys before the list itself handles them.
    lstDirs->installEventFilter(this);
    lstDirs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstDirs, &QListWidget::itemDoubleClicked, this, [this] { openSelected(); });
    connect(lstDirs, &QWidget::customContextMenuRequested, this, [this, remove](const QPoint& at) {
        if (lstDirs->count() == 0) {
            return;
        }
        remove->setText(TranslateString(QStringLiteral("frmmain"), QStringLiteral("menu"),
                                        QStringLiteral("kEliminaC"),
                                        QStringLiteral("Elimina la ca&rtella selezionata")));
        // The position reported by a scroll area such as this list is relative to its viewport,
        // hence the mapping through it.
        mnuDeleteCartella->popup(lstDirs->viewport()->mapToGlobal(at));
    });
    refreshList();
    applyCaption();
}

void frmDirs::applyCaption() {
    setWindowTitle(TranslateString(QStringLiteral("frmdirs"), QStringLiteral("frmdirs"),
                                   QStringLiteral("1"), QStringLiteral("Cartelle")));
}

void frmDirs::changeEvent(QEvent* event) {
    // A switch of the interface language: the caption, and the months of the last runs.
    if (event->type() == QEvent::LanguageChange) {
        applyCaption();
        // The captions hold translated months, so the entries are built anew; the selection is
        // lost with the old ones.
        refreshList();
    }
    QDockWidget::changeEvent(event);
}

void frmDirs::refreshList() {
    try {
        // Read before the list is cleared: if the query throws, the old entries stay.
        const auto runs = FolderSyncRuns();
        lstDirs->clear();
        // Each entry shows the folder sync's last run, as its run item does.
        for (const auto& [name, lastDate] : runs) {
            // Naming the list as parent appends the entry and makes the list its owner.
            auto* entry = new QListWidgetItem(FolderRunCaption(name, lastDate), lstDirs);
            entry->setData(Qt::UserRole, name);
        }
    } catch (const CorvaneError& error) {
        ShowMessage(error.source + QStringLiteral(" - ") + error.description +
                        QStringLiteral(" (") + QString::number(error.number) + u')',
                    16);
    }
    // Outside the try block, so the menu is rebuilt after a shown failure too.
    main_.refreshFolderMenu();
}

QString frmDirs::selectedName() const {
    const QListWidgetItem* item = lstDirs->currentItem();
    // With extended selection the current entry can be unselected, for instance after a Ctrl+click
    // on it; it then counts as none. Where several are selected, this gives the current one alone.
    return item == nullptr || !item->isSelected() ? QString() : item->data(Qt::UserRole).toString();
}

QStringList frmDirs::selectedNames() const {
    QStringList names;
    // Walks the rows because the order in which entries were selected is not the order promised.
    for (int row = 0; row < lstDirs->count(); ++row) {
        if (lstDirs->item(row)->isSelected()) {
            names.append(lstDirs->item(row)->data(Qt::UserRole).toString());
        }
    }
    return names;
}

bool frmDirs::openSelected() {
    const QString name = selectedName();
    if (!gblnSyncIdle || name.isEmpty()) {
        return false;
    }
    frmCartella editor(this);
    // The list may be older than the stored folder syncs, so a listed name can be gone; relisting
    // then removes the stale entry.
    if (!editor.setCartella(name)) {
        ShowMessage(EditorText("strmsg7", QStringLiteral("La cartella non esiste più: ")) + name,
                    64);
        refreshList();
        return false;
    }
    editor.setWindowTitle(EditorText("strcaption", QStringLiteral("Cartella ")) + u' ' + name);
    // Blocks until the editor closes. The true that follows tells that it was opened, not that
    // anything was saved.
    editor.exec();
    return true;
}

bool frmDirs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstDirs && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            openSelected();
            // Enter is consumed even when no editor opened.
            return true;
        }
        // Ctrl+Tab goes on to the next docked window that is shown.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            QWidget* next = nullptr;
            // The log window comes first and the tree is tried only when the log is not shown.
            // With neither visible the focus stays, and the key is still consumed.
            if (main_.logWindow() != nullptr && main_.logWindow()->isVisible()) {
                next = main_.logWindow()->eleLog;
            } else if (main_.treeWindow() != nullptr && main_.treeWindow()->isVisible()) {
                next = main_.treeWindow()->tree();
            }
            if (next != nullptr) {
                next->setFocus(Qt::TabFocusReason);
            }
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}
