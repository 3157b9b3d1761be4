#pragma once

#include <QString>
#include <functional>
#include <utility>
#include <vector>

class MainWindow;

// The e-commerce module commands of the main window (articles, clients, prices … other;
// the orders item is the order import). A command does no sync work itself: it hands the
// module's word and its item's whole caption, last run included, to the e-commerce syncs,
// which run the module from a database source or, while the text-files item is ticked,
// from text files.

// Runs the syncs of a module. Gets copies: what it does to them never reaches the menu.
using ModuleSync = std::function<bool(QString& module, QString& caption)>;

// The module commands' keys with their module words.
std::vector<std::pair<QString, QString>> ModuleCommands();

// Gives every module command of `window` its handler; the e-commerce syncs call it from
// their main-window installer (window_commands.h) with their two ways of running a module.
void EnableModuleCommands(MainWindow& window, ModuleSync fromDatabase, ModuleSync fromTextFiles);
