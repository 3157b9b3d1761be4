#pragma once

#include <QDialog>
#include <memory>

#include "corvane/tools/mail_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace corvane::tools {
class SmtpMailer;
}

// The mail settings window (form frmSMTPMail): how sync errors are mailed, with a test send.
// Loading fills it from PRG_Mail (the table is made when missing); "Salva / Esci" stores the
// row and the mail flags and closes; the close box stores nothing.
class MailWindow : public QDialog {
  public:
    explicit MailWindow(QWidget* parent = nullptr);
    ~MailWindow() override;

    // The settings as the fields show them.
    corvane::tools::MailSettings settings() const;
    // The test send with the fields' settings; true when the mail was accepted.
    bool sendTestMail();
    corvane::tools::SmtpMailer& mailer() { return *mailer_; }

  private:
    void load();
    void translateCaptions();
    void saveAndClose();

    std::unique_ptr<corvane::tools::SmtpMailer> mailer_;
    QLineEdit* txtEmailServer_;
    QLineEdit* txtRemotePort_;
    QLineEdit* txtFromEmailAddress_;
    QLineEdit* txtFromName_;
    QLineEdit* txtToEmailAddress_;
    QLineEdit* txtEmailSubject_;
    QPlainTextEdit* txtMessage_;
    QCheckBox* chkVelmor_;
    QCheckBox* chkScheduler_;
    QCheckBox* chkServer_;
    QLabel* StatusTxt_;
};

// The main window's Mail command: the window, modal, in front of `owner`.
void OpenMailWindow(QWidget* owner);

// The flags the window keeps for the scheduler program and the web server (nothing else in
// this program acts on them).
extern bool gblnMailScheduler;
extern bool gblnMailServer;
