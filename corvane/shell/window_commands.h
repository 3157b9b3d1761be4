#pragma once

#include <functional>

class MainWindow;

// The subsystems built after the shell own the windows behind many of the main window's
// commands. Each registers, once at program start, a function that gives those commands
// their handlers (MainWindow::enableCommand); every main window built afterwards runs them
// all, in the order they were added, once its menus exist.
using MainWindowCommandInstaller = std::function<void(MainWindow&)>;
void AddMainWindowCommands(MainWindowCommandInstaller installer);

// Runs every registered installer on the window (the main window's constructor does this).
void InstallMainWindowCommands(MainWindow& window);
