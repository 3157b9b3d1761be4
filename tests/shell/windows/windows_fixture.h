#pragma once

#include <QMainWindow>
#include <QStatusBar>

#include "corvane/shared/globals.h"
#include "corvane/shell/log_window.h"
#include "corvane/shell/shell_ui_widgets.h"
#include "tests/shell/shell_fixture.h"

// A configuration database for the captions, the Italian language, an interactive run.
class ShellWindowsTest : public ConfigurationTest {
  protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        gstrLanguage = QStringLiteral("italian");
        gblnSilentMode = false;
    }
    void TearDown() override {
        gstrLanguage = QStringLiteral("italian");
        gblnSilentMode = false;
        ConfigurationTest::TearDown();
    }
};

// What the main window gives the shared services: the log docked in it, its status bar,
// and the widgets' interface installed while it lives.
struct ShellWindowStandIn {
    ShellWindowStandIn()
        : log(new frmVisualizzaLog(&window)), ui(*log, *window.statusBar(), &window) {
        window.addDockWidget(Qt::BottomDockWidgetArea, log);
        window.resize(640, 360);
    }

    QMainWindow window;
    frmVisualizzaLog* log;  // owned by the window
    ShellUiWidgets ui;
};
