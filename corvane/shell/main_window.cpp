/*
 * Builds the interactive main window and carries the operator's commands from menus, toolbar, tree
 * and log window to their handlers. Menu items hold a command key: a click goes through
 * uiMenuClick to dispatch, which runs one command at a time and reports its failures, while run
 * items of the synchronise menus reach dispatch through runCommand. The constructor must register
 * handlers before it builds the menus, because each item's enabled state is read from the command
 * table. Closing shares state with dispatch: a close during a command is put off until that
 * command returns. The rebuild methods refill tree and menus from the configuration.
 */
#include "corvane/shell/main_window.h"
#include "corvane/shell/window_commands.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QTreeWidget>

#include "corvane/model/engine_services.h"
#include "corvane/model/gruppi.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/sync_programs.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/config_tree.h"
#include "corvane/shell/delete_commands.h"
#include "corvane/shell/focus_cycle.h"
#include "corvane/shell/log_saving.h"
#include "corvane/shell/log_window.h"
#include "corvane/shell/login_window.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/shell_ui_widgets.h"
#include "corvane/shell/startup.h"
#include "corvane/shell/sync_menus.h"
#include "corvane/shell/tree_window.h"
#include "platform/ado/connection.h"
#include "platform/settings/settings.h"

// The slot is ignored for run type "c". With key "K", slot 3, type "s" and profile "P" the result
// is "K3", TAB, "s", TAB, "P"; with type "c" it begins "K  20" whatever the slot.
QString SilentCaption(const QString& instanceKey, int slot, const QString& runType,
                      const QString& profile) {
    const QString run =
        runType == QStringLiteral("c") ? QStringLiteral("  20") : QString::number(slot);
    return instanceKey + run + QLatin1Char('\t') + runType + QLatin1Char('\t') + profile;
}

QString InteractiveCaption() {
    return QStringLiteral("Corvane %1.%2").arg(kMajorVersion).arg(kMinorVersion);
}

namespace {

// The context-menu key asks for the tree's pop-up only on its own: held with Shift, Ctrl or
// Alt it is not the operator asking for it.
class PlainMenuKeyOnly final : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Returning true swallows the event, so the tree does not go on to emit
    // customContextMenuRequested. One held modifier is enough, since the mask test is non-zero for
    // each of the three; a right click has another reason and passes through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ContextMenu) {
            const auto* asked = static_cast<const QContextMenuEvent*>(event);
            if (asked->reason() == QContextMenuEvent::Keyboard &&
                (asked->modifiers() &
                 (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0) {
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QString menuCaption(const QString& key, const QString& italian) {
    return TranslateString(QStringLiteral("frmmain"), QStringLiteral("menu"), key, italian);
}

// The window whose rebuild the configuration model calls after a run or a change.
MainWindow* refreshedWindow = nullptr;

// Description "Timeout" with number 5 gives "Timeout (5)".
QString errorText(const CorvaneError& error) {
    return error.description + QStringLiteral(" (") + QString::number(error.number) + u')';
}

QString failedText() {
    return TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                           QStringLiteral("strresp2"), QStringLiteral("Operazione fallita!"));
}

// The status text while a run goes on: the kind of run and what it runs.
QString runStatusText(const RunCommand& command) {
    const QString running =
        TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                        QStringLiteral("strrunning"), QStringLiteral("Sincronizzazione in corso"));
    // A command named "Clienti" shows as the running text followed by ": Clienti"; without a name
    // the colon is left out too.
    return command.name.isEmpty() ? running : running + QStringLiteral(": ") + command.name;
}

// Shows and logs a failed rebuild of tree or menus; `where` names the rebuild in the log.
void reportRebuildFailure(const QString& where, const CorvaneError& error) {
    // The operator sees source, description and number; the name of the rebuild that failed goes
    // to the log alone.
    ShowMessage(error.source + QStringLiteral(" - ") + errorText(error), 16);
    WriteLog(error.source + QStringLiteral(" - ") + where + u':' + errorText(error));
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      commands_(MainCommands()),
      fontiDati_(new FontiDatiWindow),
      treeDock_(new QDockWidget(this)),
      log_(new frmVisualizzaLog(this)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(InteractiveCaption());
    resize(900, 600);
    treeDock_->setObjectName(QStringLiteral("dockFontiDati"));
    treeDock_->setWindowTitle(FontiDatiWindow::caption());
    // The dock widget becomes the parent of the tree window, which was created without one, and so
    // takes over its deletion.
    treeDock_->setWidget(fontiDati_);
    addDockWidget(Qt::LeftDockWidgetArea, treeDock_);
    log_->applyCaption();
    addDockWidget(Qt::BottomDockWidgetArea, log_);
    // Must exist before updateFocusCycle, which sets its targets without a null check.
    treeFocus_ = new CtrlTabFocus(*fontiDati_->tree());

    // Handlers are registered before buildMenus runs, which enables an item only if its command
    // already has one. The lambdas may still name entries of actions_ that do not exist yet,
    // because they look them up when the command runs.
    commands_.enable(QStringLiteral("kAggiorna"), [this] { refreshAllLists(); });
    commands_.enable(QStringLiteral("kEliminaRemota"), [] { DeleteRemoteConnection(); });
    commands_.enable(QStringLiteral("kVisualizza"), [this] {
        treeDock_->setVisible(actions_.at(QStringLiteral("kVisualizza"))->isChecked());
    });
    // This close happens inside dispatch, so commandRunning_ is set. When the operator confirms,
    // closeEvent ignores the event and sets closeAfterCommand_; once the handler returns, dispatch
    // calls close again, and that second call unloads the window.
    commands_.enable(QStringLiteral("kChiudi"), [this] { close(); });
    commands_.enable(QStringLiteral("kVisualizzaLog"), [this] {
        log_->setVisible(actions_.at(QStringLiteral("kVisualizzaLog"))->isChecked());
    });
    commands_.enable(QStringLiteral("kSalva"), [this] { SaveLog(LogFileDialog(this)); });
    commands_.enable(QStringLiteral("kSvuotaLog"), [] { ClearLog(); });
    // Delete in the log runs the same command, through the dispatcher and its refusals.
    connect(log_, &frmVisualizzaLog::clearRequested, this,
            [this] { uiMenuClick(QStringLiteral("kSvuotaLog")); });
    commands_.enable(QStringLiteral("kEliminaS"), [this] { deleteFromTree(DeleteSelectedSync); });
    commands_.enable(QStringLiteral("kEliminaF"), [this] { deleteFromTree(DeleteSelectedFonte); });
    commands_.enable(QStringLiteral("kEliminaG"), [this] { deleteFromTree(DeleteSelectedGruppo); });
    commands_.enable(QStringLiteral("kItalian"),
                     [this] { ChangeLanguage(QStringLiteral("italian")); });
    commands_.enable(QStringLiteral("kEnglish"),
                     [this] { ChangeLanguage(QStringLiteral("english")); });
    commands_.enable(QStringLiteral("kLogin"), [this] {
        // Going on without a login changes nothing the set-up would fit the menus to.
        if (ShowLogin() && !gblnLoginLater) {
            // Calls the set-up directly because this handler already runs inside dispatch; reLogin
            // would dispatch a second command and be refused as busy.
            runLoginSetup();
        }
    });
    commands_.enable(QStringLiteral("kWithTxt"), [this] {
        // The item has ticked or unticked itself before its command runs.
        gblnUseTxtFiles = actions_.at(QStringLiteral("kWithTxt"))->isChecked();
        for (const QString& key : TextFileModuleKeys()) {
            actions_.at(key)->setVisible(gblnUseTxtFiles);
        }
        AggiornaElenco();
    });
    buildMenus();
    buildTreePopup();
    updateFocusCycle();
    InstallMainWindowCommands(*this);

    refreshedWindow = this;
    // The callback holds this window's pointer, so the destructor has to withdraw it unless
    // another window has replaced it.
    SetConfigurationTreeRefresh([this] {
        AggiornaElenco();
        AggiornaElencoZK();
    });
    applyCaptions();
    // rebuildSyncMenu does not test these two flags itself, unlike AggiornaElenco, so the test is
    // made here before the direct call.
    if (gblnAppRunning && !gblnSilentMode) {
        // The model was loaded by the start-up a moment ago: only tree and menus are built.
        rebuildSyncMenu(false);
        AggiornaElencoZK();
        refreshFolderMenu();
    }
}

void MainWindow::attachOperatorInterface() {
    // A second call keeps the interface already attached.
    if (!operatorUi_) {
        operatorUi_ = std::make_unique<ShellUiWidgets>(*log_, *statusBar(), this);
    }
}

MainWindow::~MainWindow() {
    // The log goes back to the interface the window replaced before its widgets go.
    operatorUi_.reset();
    // A newer window may have taken the rebuild over already.
    if (refreshedWindow == this) {
        // An empty function replaces the callback that captured this window; left in place, it
        // would call into a destroyed object.
        refreshedWindow = nullptr;
        SetConfigurationTreeRefresh({});
    }
}

void MainWindow::buildMenus() {
    auto* toolbar = addToolBar(QString());
    toolbar->setObjectName(QStringLiteral("tlbMain"));
    // A small layout language drives the loop: "-" adds a separator, "sub:" opens a submenu, "end"
    // returns to the top menu, and other entries are command keys. Submenus hang from the top menu
    // itself, so they nest one level deep and a second "sub:" starts a sibling even without an
    // "end".
    for (const MenuLayout& layout : MainMenuLayout()) {
        QMenu* menu = menuBar()->addMenu(menuCaption(layout.key, layout.caption));
        menu->setObjectName(layout.key);
        menus_[layout.key] = menu;
        QMenu* target = menu;
        for (const QString& item : layout.items) {
            if (item == QStringLiteral("-")) {
                target->addSeparator();
            } else if (item.startsWith(QStringLiteral("sub:"))) {
                // Four characters are the length of "sub:". For "sub:kAltro" the key is "kAltro",
                // and dropping its first letter gives the Italian caption "Altro".
                const QString key = item.mid(4);
                target = menu->addMenu(menuCaption(key, key.mid(1)));
                target->setObjectName(key);
                menus_[key] = target;
            } else if (item == QStringLiteral("end")) {
                target = menu;
            } else {
                // Each key of the layout needs an entry in the command table, since the entry is
                // used without a null check.
                const CommandEntry* entry = commands_.find(item);
                QAction* action = target->addAction(menuCaption(item, entry->caption));
                action->setObjectName(item);
                action->setEnabled(static_cast<bool>(entry->handler));
                // The item is bound to the key and not to the handler, so a handler given later by
                // enableCommand is found at the click.
                connect(action, &QAction::triggered, this, [this, item] { uiMenuClick(item); });
                actions_[item] = action;
            }
        }
    }
    // Handlers hang on triggered, which a click emits and setChecked does not. The tick can
    // therefore follow the dock's visibility without running the command again.
    QAction* view = actions_.at(QStringLiteral("kVisualizza"));
    view->setCheckable(true);
    view->setChecked(true);
    // The tree closed by its own button only hides; the view command loses its tick.
    connect(treeDock_->toggleViewAction(), &QAction::toggled, view, &QAction::setChecked);
    QAction* viewLog = actions_.at(QStringLiteral("kVisualizzaLog"));
    viewLog->setCheckable(true);
    viewLog->setChecked(true);
    // Closing the log only hides it: the command's check mark follows.
    connect(log_, &frmVisualizzaLog::closedByUser, viewLog,
            [viewLog] { viewLog->setChecked(false); });
    // The creation commands of groups and data sources carry the pictures their menus have.
    actions_.at(QStringLiteral("kNewGruppo"))->setIcon(MenuPicture(1));
    actions_.at(QStringLiteral("kNewFonte"))->setIcon(MenuPicture(2));
    // The toolbar shows the same action objects as the menus, so enabling, ticks, icons and
    // handlers are shared.
    toolbar->addAction(actions_.at(QStringLiteral("kAggiorna")));
    toolbar->addAction(view);

    actions_.at(QStringLiteral("kWithTxt"))->setCheckable(true);
}

void MainWindow::offerBeforeLogin() {
    // Mixes keys from several lists, which menuItem resolves whether they name a command or a
    // whole menu.
    QStringList hidden = LoginCommandKeys() + TextFileModuleKeys();
    hidden.append(QStringLiteral("kIva"));
    for (const QString& key : hidden) {
        menuItem(key)->setVisible(false);
    }
    actions_.at(QStringLiteral("kLogin"))->setVisible(true);
}

QAction* MainWindow::menuItem(const QString& key) const {
    // Commands are searched before menus, so a key present in both gives the command's item. A key
    // in neither makes the lookup in menus_ throw std::out_of_range.
    if (const auto action = actions_.find(key); action != actions_.end()) {
        return action->second;
    }
    return menus_.at(key)->menuAction();
}

bool MainWindow::reLogin() {
    bool completed = false;
    // The capture by reference holds because dispatch runs the command before it returns. The
    // result stays false when the dispatcher refuses, and also when the set-up throws, since
    // dispatch catches the error and reports it.
    dispatch([this, &completed] { completed = runLoginSetup(); });
    return completed;
}

bool MainWindow::runLoginSetup() {
    // The docked windows are offered again, also one the operator closed.
    treeDock_->show();
    log_->show();
    actions_.at(QStringLiteral("kVisualizza"))->setChecked(true);
    actions_.at(QStringLiteral("kVisualizzaLog"))->setChecked(true);
    LoginSetup setup;
    // The set-up starts from the model kind known so far.
    setup.blnUSETXTMODEL = blnUSETXTMODEL;
    const bool completed = ReLogin(setup);
    // Applied even when a step failed, so that what was read before the failure still reaches the
    // menus; applyLoginSetup checks for itself which parts are valid.
    applyLoginSetup(setup);
    return completed;
}

void MainWindow::applyLoginSetup(const LoginSetup& setup) {
    // The two parts are independent: a set-up may have read the model kind and then failed, in
    // which case the module items are fitted but the login item and the login commands keep their
    // visibility.
    if (setup.modelKindRead) {
        blnUSETXTMODEL = setup.blnUSETXTMODEL;
        QAction* withTxt = actions_.at(QStringLiteral("kWithTxt"));
        // Setting the tick in code does not emit triggered, so the handler of kWithTxt does not
        // run and gblnUseTxtFiles keeps its value.
        withTxt->setChecked(blnUSETXTMODEL);
        withTxt->setVisible(false);
        menus_.at(QStringLiteral("kBussines"))->setTitle(eBusinessCaption());
        actions_.at(QStringLiteral("kOther"))->setVisible(setup.listsOther);
        actions_.at(QStringLiteral("kIva"))->setVisible(setup.listsIva);
    }
    if (setup.completed) {
        for (const QString& key : LoginCommandKeys()) {
            menuItem(key)->setVisible(true);
        }
        actions_.at(QStringLiteral("kLogin"))->setVisible(false);
    }
}

void MainWindow::buildTreePopup() {
    treePopup_ = new QMenu(this);
    treePopup_->setObjectName(QStringLiteral("mnuDelete"));
    // Each pair holds the item's object name, by which treePopup picks the one to show, and the
    // command key that its click dispatches.
    const std::pair<const char*, const char*> items[] = {
        {"mnuDelS", "kEliminaS"}, {"mnuDelF", "kEliminaF"}, {"mnuDelG", "kEliminaG"}};
    for (const auto& [name, key] : items) {
        const QString command = QString::fromUtf8(key);
        QAction* action =
            treePopup_->addAction(menuCaption(command, commands_.find(command)->caption));
        action->setObjectName(QString::fromUtf8(name));
        connect(action, &QAction::triggered, this, [this, command] { uiMenuClick(command); });
    }
    treePopup_->findChild<QAction*>(QStringLiteral("mnuDelS"))
        ->setText(FontiDatiWindow::deleteSyncCaption());
    QTreeWidget* tree = fontiDati_->tree();
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter is a child of the tree and is deleted with it.
    tree->installEventFilter(new PlainMenuKeyOnly(tree));
    // The pop-up is for the selected node, whichever node is under the mouse.
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& at) {
        if (QMenu* popup = treePopup()) {
            // For a scroll area such as the tree the position comes in viewport coordinates, so
            // the viewport does the mapping; mapping from the tree itself would be off by its
            // frame and header.
            popup->popup(tree->viewport()->mapToGlobal(at));
        }
    });
    connect(tree, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* node) { openEditor(node); });
}

QMenu* MainWindow::treePopup() {
    const QTreeWidgetItem* node = fontiDati_->tree()->currentItem();
    const int picture = node == nullptr ? 0 : node->data(0, kTreeNodePictureRole).toInt();
    // The node's picture number decides its kind: 5 to 7 is a sync, 4 a data source, 2 or 3 a
    // group. Picture 6 gives "mnuDelS"; 0, 1 or a number above 7, like no selection at all, gives
    // an empty name and so no pop-up.
    const QString shown = picture >= 5 && picture <= 7   ? QStringLiteral("mnuDelS")
                          : picture == 4                 ? QStringLiteral("mnuDelF")
                          : picture == 2 || picture == 3 ? QStringLiteral("mnuDelG")
                                                         : QString();
    if (shown.isEmpty()) {
        return nullptr;
    }
    for (QAction* action : treePopup_->actions()) {
        action->setVisible(action->objectName() == shown);
    }
    // The caption is asked for again at each showing, so a change since the last one is taken up.
    treePopup_->findChild<QAction*>(QStringLiteral("mnuDelS"))
        ->setText(FontiDatiWindow::deleteSyncCaption());
    return treePopup_;
}

bool MainWindow::openEditor(QTreeWidgetItem* node) {
    // Tested here as well as in dispatch, so that a double-click during a run is dropped quietly
    // instead of writing the busy text to log and status bar.
    if (node == nullptr || !gblnSyncIdle) {
        return false;
    }
    const QString tag = node->data(0, Qt::UserRole).toString();
    const QString key = EditorCommandOf(tag);
    if (key.isEmpty()) {
        return false;
    }
    // A sync deleted after the tree was filled leaves nothing to edit: its node opens
    // nothing, and says nothing, until the next rebuild takes it away.
    const bool sync = tag == tree_tag::kSync || tag == tree_tag::kECommerceSync ||
                      tag == tree_tag::kZkSync || tag == tree_tag::kZkTextSync;
    try {
        // Only the tags of syncs are looked up by the node's text; groups and data sources go
        // straight to their command. A CorvaneError from the lookup falls through to the command
        // as well.
        if (sync && !TreeSyncExists(node->text(0))) {
            return false;
        }
    } catch (const CorvaneError&) {
        // An unreadable configuration is the editor's to report when it loads the sync.
    }
    return uiMenuClick(key);
}

void MainWindow::enableCommand(const QString& key, std::function<void()> handler) {
    commands_.enable(key, std::move(handler));
    // A command without a menu item just gets its handler. The item is enabled after the handler
    // is in place, so a click on it finds something to run.
    if (const auto action = actions_.find(key); action != actions_.end()) {
        action->second->setEnabled(true);
    }
}

void MainWindow::addDockedList(DockedList which, QWidget* list, std::function<void()> refresh) {
    // Adding the same list again replaces its widget and refresh function. The widget is held by a
    // QPointer, which turns null when the widget is destroyed elsewhere.
    docked_[which] = {list, std::move(refresh)};
    updateFocusCycle();
}

void MainWindow::updateFocusCycle() {
    const auto listOf = [this](DockedList which) -> QWidget* {
        const auto found = docked_.find(which);
        return found == docked_.end() ? nullptr : found->second.list.data();
    };
    QWidget* folders = listOf(DockedList::Folders);
    QWidget* profiles = listOf(DockedList::Profiles);
    QWidget* tree = fontiDati_->tree();
    QWidget* log = log_->eleLog;
    // Each control gets the others in cyclic order after itself: tree, folders, profiles, log, and
    // back to the tree. A list not docked yet is passed as null in its place, which is the state
    // at the constructor's first call.
    log_->setFocusTargets({tree, folders, profiles});
    treeFocus_->setTargets({folders, profiles, log});
}

void MainWindow::refreshAllLists() {
    AggiornaElenco();
    AggiornaElencoZK();
    for (const DockedList which : {DockedList::Folders, DockedList::Profiles}) {
        const auto found = docked_.find(which);
        // A docked folder list relists its own run menu, so refreshFolderMenu stands in only while
        // no such refresh exists. Profiles without a refresh are skipped.
        if (found != docked_.end() && found->second.refresh) {
            found->second.refresh();
        } else if (which == DockedList::Folders) {
            refreshFolderMenu();
        }
    }
}

void MainWindow::deleteFromTree(bool (*remove)(const QTreeWidgetItem*)) {
    // The selected node may be null, and the delete function is handed it as it is. Tree and menus
    // are rebuilt only when that function returns true.
    if (remove(fontiDati_->tree()->currentItem())) {
        AggiornaElenco();
        AggiornaElencoZK();
    }
}

QMenu* MainWindow::menuOf(const QString& key) const {
    return menus_.at(key);
}

bool MainWindow::dispatch(const std::function<void()>& command) {
    // Either flag refuses: commandRunning_ covers a command started by this window, gblnSyncIdle a
    // run in progress however it was started. The refused command is not queued.
    if (commandRunning_ || !gblnSyncIdle) {
        const QString refusal = TranslateString(
            QStringLiteral("frmmain"), QStringLiteral("vars"), QStringLiteral("strbusy"),
            QStringLiteral("Un'altra operazione è in corso: il comando non è stato avviato."));
        WriteLog(refusal);
        SetStatusBar(refusal, 2);
        return false;
    }
    commandRunning_ = true;
    // Clears the flag on each way out, including an exception that neither handler below catches;
    // otherwise one failure would leave later commands refused.
    struct Release {
        bool& running;
        ~Release() { running = false; }
    } release{commandRunning_};
    try {
        command();
    } catch (const CorvaneError& error) {
        // The flag is still set while the message is shown, so clicks that arrive meanwhile are
        // refused. A failed command still makes dispatch return true: the result says that the
        // command was started, not that it succeeded.
        ShowMessage(QStringLiteral("uiMenù_Click:") + error.description, 16);
        WriteLog(error.source + QStringLiteral(" - uiMenù_Click:") + errorText(error), true);
    } catch (const std::exception& error) {
        ShowMessage(QStringLiteral("uiMenù_Click:") + QString::fromUtf8(error.what()), 16);
        WriteLog(QStringLiteral("uiMenù_Click:") + QString::fromUtf8(error.what()), true);
    }
    // closeEvent cleared gblnAppRunning when it set this flag, so the close below passes over its
    // question block and goes on to the unloading.
    if (closeAfterCommand_) {
        closeAfterCommand_ = false;
        commandRunning_ = false;
        // The run has stopped, so the question is not asked again.
        close();
    }
    return true;
}

bool MainWindow::uiMenuClick(const QString& key) {
    const CommandEntry* entry = commands_.find(key);
    if (entry == nullptr || !entry->handler) {
        return false;
    }
    // Dropped before dispatch, so a second language click during a switch leaves no busy message.
    if (changingLanguage_ &&
        (key == QStringLiteral("kItalian") || key == QStringLiteral("kEnglish"))) {
        return false;
    }
    // Runs a copy, so the function stays alive even if the command gives its own key a new handler
    // while it runs.
    const std::function<void()> handler = entry->handler;
    return dispatch(handler);
}

bool MainWindow::runCommand(const RunCommand& command) {
    // The command is copied because the menu item that supplied it may be cleared by a rebuild
    // before the run is over.
    return dispatch([this, command] {
        // The bar names this run from its start: what an earlier run left there never
        // stays behind a later one.
        SetStatusBar(runStatusText(command), 1);
        // Read after the start text is written, so that this write does not count. If the counter
        // is 12 here and still 12 after the run, the outcome is written below; at 13 the run has
        // put its own text there, and it stays.
        const quint64 writtenBefore = StatusBarWrites();
        bool succeeded = false;
        try {
            succeeded = RunSyncCommand(command);
        } catch (...) {
            // The bar gets the failure text first; the rethrown exception then reaches dispatch,
            // which shows and logs it. The folder menu is not refreshed in that case.
            SetStatusBar(failedText(), 2);
            throw;
        }
        // A run that says nothing of its end on the bar (a data-transfer profile) gets its
        // outcome written there.
        if (StatusBarWrites() == writtenBefore) {
            SetStatusBar(succeeded ? QString() : failedText(), succeeded ? 0 : 2);
        }
        if (command.kind == RunKind::FolderSync) {
            refreshFolderMenu();
        }
    });
}

void MainWindow::AggiornaElenco() {
    if (!gblnAppRunning || gblnSilentMode) {
        return;
    }
    rebuildSyncMenu(true);
}

void MainWindow::rebuildSyncMenu(bool reloadModel, bool rebuildTree) {
    QMenu& menu = *menuOf(QStringLiteral("kGrSincronizza"));
    // Cleared before anything is read, so a failed rebuild leaves the menu without its earlier run
    // items instead of offering outdated ones.
    ClearRunMenu(menu);
    try {
        if (rebuildTree) {
            fontiDati_->rebuildTop();
        }
        FillSyncMenu(menu, MenuSyncs(false), false,
                     [this](const RunCommand& command) { runCommand(command); });
        // Pairs the last runs with menu commands by group number; a group number without a
        // matching key is passed over. The text handed on is the item's current one, which may
        // already carry a suffix from an earlier rebuild.
        for (const auto& [groupNr, lastRun] : ECommerceLastRuns()) {
            for (const auto& [value, key] : ECommerceGroupKeys()) {
                if (groupNr == value) {
                    QAction* action = actions_.at(key);
                    action->setText(WithLastRunSuffix(action->text(), lastRun));
                }
            }
        }
        if (reloadModel) {
            // The new model is built completely before the old one is released, so an exception in
            // its constructor leaves the previous model in use. An error in the steps above skips
            // the reload.
            gobjGruppi = std::make_unique<Gruppi>();
        }
    } catch (const CorvaneError& error) {
        reportRebuildFailure(QStringLiteral("AggiornaElenco"), error);
    } catch (const std::exception& error) {
        // Other exceptions carry no source or number of their own, so they are wrapped to go
        // through the same report.
        reportRebuildFailure(
            QStringLiteral("AggiornaElenco"),
            CorvaneError(QStringLiteral("Gruppi"), QString::fromUtf8(error.what())));
    }
}

void MainWindow::AggiornaElencoZK() {
    if (!gblnAppRunning || gblnSilentMode) {
        return;
    }
    QMenu& menu = *menuOf(QStringLiteral("kZK"));
    // Same order as in rebuildSyncMenu: a failure while filling leaves the menu without the old
    // run items.
    ClearRunMenu(menu);
    try {
        FillSyncMenu(menu, MenuSyncs(true), true,
                     [this](const RunCommand& command) { runCommand(command); });
    } catch (const CorvaneError& error) {
        reportRebuildFailure(QStringLiteral("AggiornaElencoZK"), error);
    }
}

void MainWindow::refreshFolderMenu() {
    if (!gblnAppRunning || gblnSilentMode) {
        return;
    }
    QMenu& menu = *menuOf(QStringLiteral("kDirs"));
    ClearRunMenu(menu);
    try {
        FillFolderMenu(menu, FolderSyncRuns(),
                       [this](const RunCommand& command) { runCommand(command); });
    } catch (const CorvaneError& error) {
        // Failures of this rebuild stand in the log under "refreshList", not under the method's
        // name.
        reportRebuildFailure(QStringLiteral("refreshList"), error);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // With gblnAppRunning already false, as after a confirmed close during a command, the question
    // is skipped and the window unloads at once.
    if (gblnAppRunning) {
        const QString question =
            gblnSyncIdle
                ? TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                                  QStringLiteral("strmsg1"),
                                  QStringLiteral("Siete sicuri voi desiderate uscire?"))
                : TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                                  QStringLiteral("strmsg2"),
                                  QStringLiteral("I dati possono essere persi se arrestate il "
                                                 "processo di sincronizzazione.\r\n\r\nSiete "
                                                 "sicuri voi desiderate annullare il processo di "
                                                 "sincronizzazione?"));
        // A refusal changes no state, so the run or the session goes on as before.
        if (!AskYesNo(question, kQuestionNoByDefault)) {
            event->ignore();
            return;
        }
        if (commandRunning_) {
            // The close arrived through the events a running command lets through: ending
            // the program here would close the connections under it. The run is told to
            // stop (it looks at the flag between its steps) and the window closes when the
            // command is over.
            gblnAppRunning = false;
            closeAfterCommand_ = true;
            event->ignore();
            return;
        }
    }
    // The log and the language are saved while the window and its log still exist, before
    // EndProgram is called.
    UnloadMainWindow(false);
    event->accept();
    EndProgram();
}

void UnloadMainWindow(bool silentInstance) {
    // An unattended instance saves without looking at the log text; the interactive one saves only
    // when the setting asks for it and the log is not empty.
    if (silentInstance || (gblnSaveSyncLogs && !shellUi().logText().isEmpty())) {
        SaveLogToFile();
    }
    platform::saveSetting(AppTitle(), QStringLiteral("Startup"), QStringLiteral("Language"),
                          gstrLanguage);
    // Trimming serves the test alone: a profile of blanks starts nothing, while a profile with
    // surrounding blanks is passed on unchanged.
    if (silentInstance && gstrRunType == QStringLiteral("s") && !gstrProfile.trimmed().isEmpty()) {
        RunEsegProgram(gstrProfile);
    }
}
