#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <memory>

#include "corvane/model/gruppi.h"
#include "corvane/shared/globals.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"
#include "tests/shell/shell_fixture.h"

namespace {

// A caption as the operator reads it: without its access key's mark and the dots of an item
// that opens a window.
QString readCaption(QString text) {
    text.remove(u'&');
    text = text.trimmed();
    for (const QString& dots : {QStringLiteral("…"), QStringLiteral("...")}) {
        if (text.endsWith(dots)) {
            text.chop(dots.size());
        }
    }
    return text.trimmed();
}

// The main window's menus, each as "Title" and each item as "Title / Item", hidden ones too.
QSet<QString> menuPaths(const QMenuBar& bar) {
    QSet<QString> paths;
    for (const QAction* top : bar.actions()) {
        if (top->menu() == nullptr) {
            continue;
        }
        const QString title = readCaption(top->text());
        paths.insert(title);
        for (const QAction* item : top->menu()->actions()) {
            paths.insert(title + QStringLiteral(" / ") + readCaption(item->text()));
        }
    }
    return paths;
}

// What the README sends the user to: a menu ("runs from the menu "Sync Cartelle"", with its
// English name in brackets after it) or a menu's item ("Progetto / Nuova Sync …").
QStringList readmeMenus() {
    QFile file(qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/README.md"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // A name may run over a line end and the next line's indentation.
    const QString text =
        QString::fromUtf8(file.readAll()).replace(QRegularExpression(QStringLiteral("\\s+")), " ");
    QStringList named;
    for (const QString& pattern :
         {QStringLiteral("(?:from|menu) (?:the menu )?\"([^\"]+)\"(?: \\(\"([^\"]+)\" in "
                         "English\\))?"),
          QStringLiteral("\"([A-Z][A-Za-z]+ / [^\"]+)\"")}) {
        auto matches = QRegularExpression(pattern).globalMatch(text);
        while (matches.hasNext()) {
            const auto match = matches.next();
            for (int group = 1; group <= match.lastCapturedIndex(); ++group) {
                if (!match.captured(group).isEmpty()) {
                    named.append(readCaption(match.captured(group)));
                }
            }
        }
    }
    return named;
}

class ReadmeMenus : public ConfigurationTest {
  protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        gblnAppRunning = true;
        gblnSilentMode = false;
        gobjGruppi = std::make_unique<Gruppi>();
    }
    void TearDown() override {
        gobjGruppi.reset();
        gblnAppRunning = false;
        gstrLanguage = QStringLiteral("italian");
        ConfigurationTest::TearDown();
    }
};

// Every menu the README names is one the main window has, in Italian or in English.
TEST_F(ReadmeMenus, EveryMenuTheReadmeNamesIsInTheMainWindow) {
    QSet<QString> menus;
    for (const QString& language : {QStringLiteral("italian"), QStringLiteral("english")}) {
        gstrLanguage = language;
        MainWindow window;
        menus += menuPaths(*window.menuBar());
    }
    const QStringList named = readmeMenus();
    EXPECT_GE(named.size(), 10) << "the README's menus are found";
    for (const QString& menu : named) {
        EXPECT_TRUE(menus.contains(menu)) << menu.toStdString();
    }
}

}  // namespace
