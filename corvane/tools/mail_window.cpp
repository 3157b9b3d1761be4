/*
 * Builds the mail settings dialog, fills it from the configuration database and carries the fields
 * to a test mail or back to the database. The constructor makes the widgets, loads the stored row
 * and then puts translated captions over the Italian ones. Both the test send and the save take
 * their values through settings(), so the test uses what is on screen, saved or not. Failures to
 * load or save are shown as messages, while the outcome of a test appears in the status label.
 */
#include "corvane/tools/mail_window.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/tools/form_captions.h"
#include "corvane/tools/mail_report.h"
#include "corvane/tools/smtp_mailer.h"
#include "platform/ado/connection.h"

// Both flags are set from the check boxes in saveAndClose; loading the window does not touch them.
bool gblnMailScheduler = false;
bool gblnMailServer = false;

using namespace corvane::tools;

namespace {

// Returns the widget with its own type, so that making, naming and storing it fit into one
// expression, even in the constructor's initializer list.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The lengths passed in equal the varchar widths of PRG_Mail: 100 for server, sender and
// recipients, 10 for the port, 50 for the sender's name, 200 for the subject. Raising one here
// needs a wider column too. The message goes to a memo column and has no limit here.
QLineEdit* field(const char* name, int maxLength) {
    auto* edit = named(new QLineEdit, name);
    edit->setMaxLength(maxLength);
    return edit;
}

}  // namespace

// The widgets start without a parent; adding them to the layouts hands them to the group boxes and
// the dialog, which then delete them. The raw pointers in the members therefore own nothing.
MailWindow::MailWindow(QWidget* parent)
    : QDialog(parent),
      mailer_(std::make_unique<SmtpMailer>()),
      txtEmailServer_(field("txtEmailServer", 100)),
      txtRemotePort_(field("txtRemotePort", 10)),
      txtFromEmailAddress_(field("txtFromEmailAddress", 100)),
      txtFromName_(field("txtFromName", 50)),
      txtToEmailAddress_(field("txtToEmailAddress", 100)),
      txtEmailSubject_(field("txtEmailSubject", 200)),
      txtMessage_(named(new QPlainTextEdit, "txtMessage")),
      chkVelmor_(named(new QCheckBox, "chkVelmor")),
      chkScheduler_(named(new QCheckBox, "chkScheduler")),
      chkServer_(named(new QCheckBox, "chkServer")),
      StatusTxt_(named(new QLabel, "StatusTxt")) {
    setObjectName(QStringLiteral("frmSMTPMail"));
    setWindowTitle(QStringLiteral("Invia mail nel caso di errori di sincronizzazione"));
    // This value stays when load() returns early, for instance without a connection; otherwise the
    // stored port replaces it.
    txtRemotePort_->setText(QStringLiteral("25"));

    auto* fmServer = named(new QGroupBox(QStringLiteral("Impostazioni server")), "fmServer");
    auto* server = new QFormLayout(fmServer);
    server->addRow(named(new QLabel(QStringLiteral("Server SMTP")), "lblServer"), txtEmailServer_);
    server->addRow(named(new QLabel(QStringLiteral("Porto")), "lblPort"), txtRemotePort_);
    // The mailer speaks plain SMTP: no AUTH, no STARTTLS. The window says so where the server
    // is chosen.
    auto* lblNoLogin =
        named(new QLabel(QStringLiteral("La mail va solo a un server che la accetta senza login e "
                                        "senza TLS (di solito il server SMTP della rete locale, "
                                        "porto 25).")),
              "lblNoLogin");
    lblNoLogin->setWordWrap(true);
    server->addRow(lblNoLogin);
    auto* fmDetails = named(new QGroupBox(QStringLiteral("Impostazioni mail")), "fmDetails");
    auto* details = new QFormLayout(fmDetails);
    details->addRow(named(new QLabel(QStringLiteral("Da")), "lblFrom"), txtFromEmailAddress_);
    details->addRow(named(new QLabel(QStringLiteral("Dal nome")), "lblFromName"), txtFromName_);
    details->addRow(named(new QLabel(QStringLiteral("A")), "lblTo"), txtToEmailAddress_);
    details->addRow(named(new QLabel(QStringLiteral("Oggetto")), "lblSubject"), txtEmailSubject_);
    details->addRow(named(new QLabel(QStringLiteral("Messaggio")), "lblMessage"), txtMessage_);
    chkVelmor_->setText(
        QStringLiteral("Permetti all'applicazione &Corvane di inviare una mail nel "
                       "caso di errori nel processo di sincronizzazione"));
    chkScheduler_->setText(
        QStringLiteral("Permetti allo schedulatore dell'applicazione Corvane di "
                       "inviare una mail nel caso di errori nel &processo di "
                       "sincronizzazione"));
    chkServer_->setText(
        QStringLiteral("Permetti allo &web server di inviare una mail nel caso di "
                       "errori nel processo di sincronizzazione"));
    auto* CmdSendMail = named(new QPushButton(QStringLiteral("&Prova")), "CmdSendMail");
    auto* cmdEsci = named(new QPushButton(QStringLiteral("&Salva / Esci")), "cmdEsci");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(StatusTxt_, 1);
    buttons->addWidget(CmdSendMail);
    buttons->addWidget(cmdEsci);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fmServer);
    layout->addWidget(fmDetails);
    layout->addWidget(chkVelmor_);
    layout->addWidget(chkScheduler_);
    layout->addWidget(chkServer_);
    layout->addLayout(buttons);
    resize(560, 520);
    connect(CmdSendMail, &QPushButton::clicked, this, [this] { sendTestMail(); });
    connect(cmdEsci, &QPushButton::clicked, this, [this] { saveAndClose(); });
    // load() can return early on an error, so the captions are translated by a separate call and
    // appear in either case.
    load();
    translateCaptions();
}

// Defaulted here and not in the header, which only declares SmtpMailer: std::unique_ptr needs the
// complete type to delete the mailer.
MailWindow::~MailWindow() = default;

// Each early return leaves the fields as the constructor set them, and the window still opens.
void MailWindow::load() {
    if (!gcnnLocale) {
        return;
    }
    QString error;
    // Runs before the read, which fails without the table. A table just made has no row, so
    // `stored` keeps its defaults and the port shows 25.
    if (!CreateTableForMail(*gcnnLocale, error)) {
        ShowMessage(error, 16);
        return;
    }
    MailSettings stored;
    if (!LoadMailSettings(*gcnnLocale, stored)) {
        ShowMessage(gcnnLocale->LastError(), 16);
        return;
    }
    txtEmailServer_->setText(stored.server);
    txtRemotePort_->setText(stored.port);
    txtFromEmailAddress_->setText(stored.from);
    txtFromName_->setText(stored.fromName);
    txtToEmailAddress_->setText(stored.to);
    txtEmailSubject_->setText(stored.subject);
    txtMessage_->setPlainText(stored.message);
    chkVelmor_->setChecked(stored.mailOnSyncError);
    chkScheduler_->setChecked(stored.mailScheduler);
    chkServer_->setChecked(stored.mailServer);
}

void MailWindow::translateCaptions() {
    const QHash<QString, QString> captions = ReadFormCaptions(QStringLiteral("frmsmtpmail"));
    // The window title is looked up under the form's own name; without that entry the Italian
    // title stays.
    if (const auto own = captions.find(QStringLiteral("frmsmtpmail")); own != captions.end()) {
        setWindowTitle(*own);
    }
    ApplyFormCaptions(*this, captions);
}

// The texts are taken as typed, neither trimmed nor checked; an empty server or port goes on as an
// empty string.
MailSettings MailWindow::settings() const {
    MailSettings shown;
    shown.server = txtEmailServer_->text();
    shown.port = txtRemotePort_->text();
    shown.to = txtToEmailAddress_->text();
    shown.from = txtFromEmailAddress_->text();
    shown.fromName = txtFromName_->text();
    shown.subject = txtEmailSubject_->text();
    // toPlainText() parts lines with a bare LF, while SendMailReport joins its additions with CR
    // LF, so one message can hold both kinds of line end.
    shown.message = txtMessage_->toPlainText();
    shown.mailOnSyncError = chkVelmor_->isChecked();
    shown.mailScheduler = chkScheduler_->isChecked();
    shown.mailServer = chkServer_->isChecked();
    return shown;
}

bool MailWindow::sendTestMail() {
    QString status;
    // The empty text and std::nullopt switch off both additions in SendMailReport, so the test
    // mail holds just the configured message.
    const bool sent = SendMailReport(*mailer_, settings(), {}, std::nullopt, status);
    StatusTxt_->setText(status);
    return sent;
}

void MailWindow::saveAndClose() {
    const MailSettings shown = settings();
    // The running program gets the new flags before the row is written, and they stay set even if
    // the save then fails.
    gblnMailOnSyncError = shown.mailOnSyncError;
    gblnMailScheduler = shown.mailScheduler;
    gblnMailServer = shown.mailServer;
    QString error;
    // Without a connection nothing is written. A failed save shows its message first, and the
    // window closes in either case.
    if (gcnnLocale && !SaveMailSettings(*gcnnLocale, shown, error)) {
        ShowMessage(error, 16);
    }
    accept();
}

void OpenMailWindow(QWidget* owner) {
    MailWindow window(owner);
    window.exec();
}
