#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "corvane/shell/command_table.h"
#include "corvane/shell/relogin.h"
#include "corvane/shell/run_commands.h"

class CtrlTabFocus;
class FontiDatiWindow;
class ShellUiWidgets;
class frmVisualizzaLog;
class QAction;
class QDockWidget;
class QMenu;
class QTreeWidgetItem;

namespace platform::instances {
class Entry;
}

// The caption of an unattended run's hidden main window, the record other instances read:
// the instance key followed by the run slot (a folder run, which holds none: the key, two
// blanks and "20"), TAB, the run type as written, TAB, the profile.
QString SilentCaption(const QString& instanceKey, int slot, const QString& runType,
                      const QString& profile);

// The caption of the interactive main window: "Corvane " and the version.
QString InteractiveCaption();

// The interactive main window (form frmMain): the configuration tree docked at its side,
// the menu bar and toolbar whose commands all go through one dispatcher, the closing
// question and the unload path.
class MainWindow : public QMainWindow {
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The dispatcher: runs the command of the key to its end. False when the key is no
    // command, when its window is not built yet, or when it is refused because a run or
    // another command is going on. A failure of the command is shown and logged here.
    bool uiMenuClick(const QString& key);
    // Runs an item of the synchronise menus under the same rules.
    bool runCommand(const RunCommand& command);

    // Rebuilds the top of the tree, the database-sync menu, the last runs of the e-commerce
    // commands, and reloads the configuration model.
    void AggiornaElenco();
    // Rebuilds the ZK-sync menu.
    void AggiornaElencoZK();
    // Rebuilds the folder-sync menu.
    void refreshFolderMenu();

    // The interactive program's way to the operator: from now on the log goes to the log
    // window, the status texts to the status bar, the wait window and the message boxes in
    // front of this window. Start-up calls it once the window exists.
    void attachOperatorInterface();
    // The tree's pop-up for its selected node, made ready: the delete item of the node's kind
    // (sync, data source or group) alone is visible. nullptr when the node has none.
    QMenu* treePopup();
    // Opens the editor of a tree node through its command (double-click or Enter). False
    // while a run is going on, for a node without an editor, for a sync no longer in the
    // configuration, or when the editor is not built yet.
    bool openEditor(QTreeWidgetItem* node);

    // The set-up after a web login (at start-up and after the login command): the docked
    // windows shown, tree and menus rebuilt, the site's change report, web databases and
    // e-commerce model read, the menus fitted to them. Runs as a command, so nothing else
    // starts while its web requests let events through. False when a step failed.
    bool reLogin();
    // Leaves out of the menus what a session offers only once logged in (the commands that
    // need a login, the e-commerce modules of the text files and of VAT) and offers the
    // login item. The interactive start-up calls it before it shows the window.
    void offerBeforeLogin();
    // Fits the menus to what a login set-up found: the kind of the site's model (the text
    // files item and the e-commerce menu's caption), its "other" and "iva" modules, and,
    // once every step ran, the commands that need a login shown and the login item hidden.
    void applyLoginSetup(const LoginSetup& setup);

    // Switches the interface language ("italian" or "english"): keeps it in the settings,
    // ticks its View item and gives every caption of the window, the tree, the menus, the
    // status bar and Qt's own texts the new language at once.
    void ChangeLanguage(const QString& language);

    // The e-commerce model declared by the site is read from text files: the e-business
    // synchronise item names no database module then.
    bool blnUSETXTMODEL = false;

    // Gives a command its handler and enables its menu item when it has one: the window a
    // command opens enables it once that window is built.
    void enableCommand(const QString& key, std::function<void()> handler);

    // The lists docked beside the tree by the subsystems that own them (the folder syncs,
    // the data-transfer profiles): `list` is the control Ctrl+Tab moves the focus to,
    // `refresh` relists them with their run menu (the refresh command calls it).
    enum class DockedList { Folders, Profiles };
    void addDockedList(DockedList which, QWidget* list, std::function<void()> refresh);

    const CommandTable& commands() const { return commands_; }
    // The menu item of a command or the item that opens a menu, by key.
    QAction* menuItem(const QString& key) const;
    FontiDatiWindow* treeWindow() const { return fontiDati_; }
    frmVisualizzaLog* logWindow() const { return log_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenus();
    void buildTreePopup();
    bool runLoginSetup();
    // The caption of the e-commerce module menu: the model's kind and module.
    QString eBusinessCaption() const;
    // Gives every caption shown so far the current language.
    void applyCaptions();
    void deleteFromTree(bool (*remove)(const QTreeWidgetItem*));
    void rebuildSyncMenu(bool reloadModel, bool rebuildTree = true);
    bool dispatch(const std::function<void()>& command);
    QMenu* menuOf(const QString& key) const;
    // Rebuilds the four lists, in this order: tree and database-sync menus, ZK-sync menus,
    // folder syncs, data-transfer profiles.
    void refreshAllLists();
    // Ctrl+Tab in the log and in the tree goes on to the docked lists shown.
    void updateFocusCycle();

    CommandTable commands_;
    std::map<QString, QMenu*> menus_;
    std::map<QString, QAction*> actions_;
    FontiDatiWindow* fontiDati_;
    QDockWidget* treeDock_;
    frmVisualizzaLog* log_;
    std::unique_ptr<ShellUiWidgets> operatorUi_;
    QMenu* treePopup_ = nullptr;
    CtrlTabFocus* treeFocus_ = nullptr;
    struct Docked {
        QPointer<QWidget> list;
        std::function<void()> refresh;
    };
    std::map<DockedList, Docked> docked_;
    // A command is running: a click that arrives meanwhile (a repaint during a web request
    // or a run lets events through) is refused.
    bool commandRunning_ = false;
    // A language switch is under way: the language items are dropped meanwhile.
    bool changingLanguage_ = false;
    // The operator chose to close during a command: the window closes once it is over.
    bool closeAfterCommand_ = false;
};

// What the main window's unload does in both instances: the log saved when configured (in
// unattended runs always, to the dated log file), the language kept in the settings, the
// after-sync program of an "s" job, the configuration database closed.
void UnloadMainWindow(bool silentInstance);
