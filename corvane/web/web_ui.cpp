/*
 * Routes Yes/No questions to the installed interface, or to a built-in one that uses a message
 * box. The free functions check silent mode first, so an unattended run reaches neither. The
 * installed pointer is shared by the whole program and not owned here.
 */
#include "corvane/web/web_ui.h"

#include <QApplication>
#include <QMessageBox>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"

namespace corvane::web {
namespace {

class DefaultWebUi final : public WebUi {
  public:
    bool askYesNo(const QString& prompt, const QString& title) override {
        return ask(prompt, title, QMessageBox::Yes);
    }
    bool askYesNoNoByDefault(const QString& prompt, const QString& title) override {
        return ask(prompt, title, QMessageBox::No);
    }
    MainMenu* mainMenu() override { return nullptr; }

  private:
    static bool ask(const QString& prompt, const QString& title,
                    QMessageBox::StandardButton byDefault) {
        // A message box needs a QApplication; in a console program, or before the application
        // object exists, the answer is No.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            return false;
        }
        QMessageBox box(QMessageBox::Question, title, prompt, QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(byDefault);
        // Only a click on Yes counts as consent; closing the box does not.
        return box.exec() == QMessageBox::Yes;
    }
};

DefaultWebUi& defaultUi() {
    static DefaultWebUi ui;
    return ui;
}

// Returns a reference to the pointer, so that installWebUi can change what webUi reads.
WebUi*& installedUi() {
    static WebUi* ui = nullptr;
    return ui;
}

}  // namespace

WebUi& webUi() {
    WebUi* ui = installedUi();
    return ui != nullptr ? *ui : static_cast<WebUi&>(defaultUi());
}

// The previous interface is returned so that ScopedWebUi can put it back; nested scopes must
// therefore end in reverse order.
WebUi* installWebUi(WebUi* ui) {
    WebUi* previous = installedUi();
    installedUi() = ui;
    return previous;
}

bool AskYesNo(const QString& prompt, const QString& title) {
    // Checked at every call, so a change of the mode takes effect with the next question.
    if (gblnSilentMode) {
        WriteLog(title + QStringLiteral(": ") + prompt + QStringLiteral(" -> No"));
        return false;
    }
    return webUi().askYesNo(prompt, title);
}

bool AskYesNoNoByDefault(const QString& prompt, const QString& title) {
    if (gblnSilentMode) {
        WriteLog(title + QStringLiteral(": ") + prompt + QStringLiteral(" -> No"));
        return false;
    }
    return webUi().askYesNoNoByDefault(prompt, title);
}

}  // namespace corvane::web
