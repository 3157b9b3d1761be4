#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The commands of the main window's menu bar and toolbar: one table, key → handler. Every
// command has its entry; a command whose window is not built yet has an entry without a
// handler, and its menu item is shown disabled. Keys are unique and compared whole, with
// letter case: the run items of the synchronise menus are not in this table but carry
// what they run themselves (run_commands.h).

struct CommandEntry {
    QString key;
    // The Italian caption, the default of the translation row ("frmmain", "menu", key).
    QString caption;
    // Empty: the command is not available yet.
    std::function<void()> handler;
};

class CommandTable {
  public:
    // Adds the command; a key already in the table is a programming error (std::logic_error).
    void add(const QString& key, const QString& caption, std::function<void()> handler = {});
    // Gives an entry its handler (the window that owns it enables the command).
    void enable(const QString& key, std::function<void()> handler);
    // The entry of the key, nullptr when the key is not a command.
    const CommandEntry* find(const QString& key) const;
    const std::vector<CommandEntry>& entries() const { return entries_; }

  private:
    std::vector<CommandEntry> entries_;
};

// Every fixed command of the main window with its Italian caption, none enabled yet.
CommandTable MainCommands();

// The command that opens the editor of a configuration tree node of the tag (tree_tag),
// "" for a tag without an editor (the root, a placeholder).
QString EditorCommandOf(const QString& tag);

// The layout of the menu bar: each top-level menu's key, its Italian caption and its items
// in order ("-" a separator; a key starting "sub:" opens a sub-menu until "end"). The
// synchronise menus kDirs, kGrSincronizza, kZK and kNSync are filled at run time.
struct MenuLayout {
    QString key;
    QString caption;
    QStringList items;
};
std::vector<MenuLayout> MainMenuLayout();

// The fixed e-commerce commands whose captions carry the last run of their group of syncs:
// GroupNr value and menu key, in the order the values are tested.
std::vector<std::pair<QString, QString>> ECommerceGroupKeys();

// The items and menus offered only once the set-up after a web login has run, in the
// order that set-up shows them; hidden when the main window is created.
QStringList LoginCommandKeys();

// The e-commerce module items offered only while the module commands read text files.
QStringList TextFileModuleKeys();
