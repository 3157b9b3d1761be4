/*
 * Lets a web test drive the client with no window and no real waiting. A test creates a
 * WebSession, which points the client's globals at a server, installs the recorders and replaces
 * the sleep; it then calls the client and reads what was recorded from the session's public
 * members. The globals and the sleep hook are shared by the whole process, so two sessions must
 * not overlap: the first to end would remove the hook of the other.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>

#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/web/web_ui.h"
#include "platform/clock/clock.h"

// What a web test sets up around the client: the session globals, an operator that
// records what the program shows and answers its questions from a script, and a clock
// whose 5-second waits are recorded instead of slept.
class RecordingShellUi final : public ShellUi {
  public:
    // The log is one text that the client can read back, so these calls change it in place, while
    // pictures, status texts and messages are kept as lists in the order they came.
    QString logText() const override { return log; }
    void setLogText(const QString& text) override { log = text; }
    void prependLogText(const QString& text) override { log.prepend(text); }
    void appendLogText(const QString& text) override { log.append(text); }
    void setStatusPicture(int picture) override { pictures.append(picture); }
    void setStatusText(const QString& text) override { statusTexts.append(text); }
    void showMessage(const QString& prompt, int style, const QString& title) override {
        messages.append(prompt);
        styles.append(style);
        titles.append(title);
    }
    // The wait display and event processing do nothing and leave no record, so a test cannot check
    // for them.
    void showWait() override {}
    void hideWait() override {}
    void processEvents() override {}

    QString log;
    QList<int> pictures;
    QStringList statusTexts;
    QStringList messages;
    QList<int> styles;
    QStringList titles;
};

class RecordingMenu final : public corvane::web::MainMenu {
  public:
    void setItemCaption(const QString& key, const QString& caption) override {
        captions[key] = caption;
    }
    void setItemVisible(const QString& key, bool visible) override { visible_[key] = visible; }
    // A key whose visibility was never set reads as hidden.
    bool isVisible(const QString& key) const { return visible_.value(key, false); }

    QMap<QString, QString> captions;

  private:
    QMap<QString, bool> visible_;
};

class RecordingWebUi final : public corvane::web::WebUi {
  public:
    // The question is recorded before an answer is looked for, so an unexpected one still shows up
    // in the list. With no answer left the reply is No, which keeps a "try again?" question from
    // repeating for ever.
    bool askYesNo(const QString& prompt, const QString& title) override {
        questions.append(prompt);
        questionTitles.append(title);
        if (answers.empty()) {
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool askYesNoNoByDefault(const QString& prompt, const QString& title) override {
        noByDefault.append(prompt);
        // Goes through askYesNo, so the prompt lands in both lists and uses up one scripted
        // answer.
        return askYesNo(prompt, title);
    }
    corvane::web::MainMenu* mainMenu() override { return &menu; }

    // Taken from the front, one for each question: {true, false} says yes to the first and no to
    // the second.
    std::deque<bool> answers;
    QStringList questions;
    QStringList noByDefault;  // the questions asked with No as their default
    QStringList questionTitles;
    RecordingMenu menu;
};

// One test's session: installed on construction, everything restored on destruction.
class WebSession {
  public:
    explicit WebSession(const QString& address, const QString& account = QStringLiteral("demo"),
                        const QString& password = QStringLiteral("demo"))
        : shell_(shellUi), web_(webUi) {
        gstrWebAddress = address;
        gstrWebAccount = account;
        gstrWebPasswd = password;
        glngWebDatabase = 1;
        gblnAppRunning = true;
        gblnSilentMode = false;
        gblnTrace = false;
        glngTransferBlock = 2097152;
        platform::clock::setSleepForTesting([this](std::chrono::milliseconds wait) {
            // Recorded before the callback runs, so onWait gets 1 at the first wait and can
            // already read its length in waits.
            waits.append(static_cast<int>(wait.count()));
            if (onWait) {
                onWait(static_cast<int>(waits.size()));
            }
        });
    }
    ~WebSession() {
        // The hook holds this object's address, so it is removed here, while waits and onWait
        // still exist.
        platform::clock::setSleepForTesting({});
        gblnAppRunning = false;
        gblnSilentMode = false;
    }
    // A copy would not be known to the sleep hook, and its destructor would remove the hook and
    // clear the running flag under the first session.
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    RecordingShellUi shellUi;
    RecordingWebUi webUi;
    // The length of each wait in milliseconds, in order.
    QList<int> waits;
    // Called after each recorded wait with the number of waits so far.
    std::function<void(int)> onWait;

  private:
    // Declared after the recorders they refer to: members are destroyed in reverse order, so both
    // recorders are uninstalled before they cease to exist.
    ScopedShellUi shell_;
    corvane::web::ScopedWebUi web_;
};
