#pragma once

#include <QString>

// What the web client needs of the operator beyond the shared message box: a Yes/No
// question (the retry question after the seventh failed attempt, the question about an
// existing web table), and two items of the main window's menu bar. The main window
// implements WebUi and installs itself; until then a default stands in that asks with a
// plain message box in interactive runs and has no menu.
namespace corvane::web {

// Items of the main window's menu bar, addressed by key ("KCustom", "kBussines"). Keys
// compare without regard to letter case: the site's model item is asked for as "KCustom"
// while the menu defines "kCustom".
class MainMenu {
  public:
    virtual ~MainMenu() = default;
    virtual void setItemCaption(const QString& key, const QString& caption) = 0;
    virtual void setItemVisible(const QString& key, bool visible) = 0;
};

class WebUi {
  public:
    virtual ~WebUi() = default;

    // A question with the buttons Yes and No and the question icon; true for Yes.
    virtual bool askYesNo(const QString& prompt, const QString& title) = 0;
    // The same question where Yes drops data: No holds the focus.
    virtual bool askYesNoNoByDefault(const QString& prompt, const QString& title) {
        return askYesNo(prompt, title);
    }

    // The main window's menu bar, the window created if it does not exist yet; nullptr
    // where the program has no main window (tools, unattended runs before it loads).
    virtual MainMenu* mainMenu() = 0;
};

// The installed interface, else the default.
WebUi& webUi();
// Installs `ui` (not owned; it must outlive its installation) and returns the previous
// one (nullptr for the default). nullptr restores the default.
WebUi* installWebUi(WebUi* ui);

class ScopedWebUi {
  public:
    explicit ScopedWebUi(WebUi& ui) : previous_(installWebUi(&ui)) {}
    ~ScopedWebUi() { installWebUi(previous_); }
    ScopedWebUi(const ScopedWebUi&) = delete;
    ScopedWebUi& operator=(const ScopedWebUi&) = delete;

  private:
    WebUi* previous_;
};

// Asks through the installed interface, except in unattended runs: there nobody can
// answer, so the question is written to the log and answered No.
bool AskYesNo(const QString& prompt, const QString& title);
// The same, for a question where Yes drops data (No holds the focus).
bool AskYesNoNoByDefault(const QString& prompt, const QString& title);

}  // namespace corvane::web
