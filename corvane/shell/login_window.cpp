/*
 * Runs the web login, from the typed address and account to the stored rows and the session
 * globals. ShowLogin fills the window and runs it; OK goes through ConfirmWebLogin, which checks
 * the address, asks the site and only then calls StoreWebLogin. The window edits gstrWebAddress
 * directly while it is open, so done() has to put the old address back when Aborted is still true.
 * The address tag decides whether a change of address is announced by a warning first.
 */
#include "corvane/shell/login_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

#include "corvane/shared/globals.h"
#include "corvane/shared/scrambler.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/startup.h"
#include "platform/ado/connection.h"
#include "platform/settings/settings.h"

#ifdef CORVANE_HAVE_WEB
#include "corvane/web/remote_login.h"
#include "platform/jet/write_transaction.h"
#endif

namespace {

const QString kTagM = QStringLiteral("M");

// The hourglass for the life of the object.
class WaitCursor {
  public:
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore; the
    // destructor gives it on every way out of the block.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take off one that somebody else had set.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QString caption(const QString& object, const QString& italian) {
    return TranslateString(QStringLiteral("frmlogin"), object, QStringLiteral("caption"), italian);
}

// Keys that type into a line edit (or take text out of it).
bool editsText(const QKeyEvent* key) {
    // These two carry no printable text, so the test below would miss them.
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
        return true;
    }
    // Shift is let through: Shift+A types a letter, while Ctrl+C or Alt+A does not count as
    // typing.
    return !key->text().isEmpty() && key->text().at(0).isPrint() &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace

SiteCheck DefaultSiteCheck() {
#ifdef CORVANE_HAVE_WEB
    return [](const QString& account, const QString& passwd, long db) {
        return Remote_Check(account, passwd, db);
    };
#else
    // Without the web client the check refuses each account, so ConfirmWebLogin ends in Refused
    // and stores nothing.
    return [](const QString&, const QString&, long) { return false; };
#endif
}

bool IsWebAddress(const QString& address) {
    return address.trimmed().startsWith(QStringLiteral("http"), Qt::CaseInsensitive);
}

bool StoreWebLogin(const QString& address, const QString& account, const QString& passwd,
                   QString* error) {
    if (!gcnnLocale || !gcnnLocale->IsOpen()) {
        *error = QStringLiteral("The configuration database is not open.");
        return false;
    }
    QSqlDatabase db = gcnnLocale->Database();
    // The write transaction begins before the first delete, so that a failure at any later row can
    // bring back the rows already replaced.
    if (QSqlError failure; !platform::jet::beginWriteTransaction(db, &failure)) {
        *error = failure.text();
        return false;
    }
    QSqlQuery query(db);
    // The table holds more than the login (the schedule's numbering among others): only the
    // login's own rows are replaced.
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("ConRem"), address},
        {QStringLiteral("Conto"), account},
        {QStringLiteral("Pass"), EncodeDecodeText(passwd, true)}};
    bool ok = true;
    for (const auto& [id, value] : rows) {
        // Delete and insert work alike whether the row was missing, present or there more than
        // once; afterwards exactly one is left for this id.
        ok = query.prepare(QStringLiteral("delete from PRG_parametri where ID_Proprietà = ?"));
        if (ok) {
            query.addBindValue(id);
            ok = query.exec();
        }
        if (ok) {
            // No columns are named, so the table must have exactly two, the id first and the value
            // second.
            ok = query.prepare(QStringLiteral("insert into PRG_parametri values (?, ?)"));
        }
        if (ok) {
            query.addBindValue(id);
            query.addBindValue(value);
            ok = query.exec();
        }
        if (!ok) {
            // Stopping at once keeps the failed statement's error in the query, where it is read
            // below.
            break;
        }
    }
    if (!ok) {
        *error = query.lastError().text();
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        // A failed commit can leave the transaction open; the rollback ends it, so the connection
        // can be used for the next one.
        db.rollback();
        return false;
    }
    return true;
}

LoginOutcome ConfirmWebLogin(const QString& typedAccount, const QString& passwd,
                             const SiteCheck& check, QString* error) {
    // The session globals are set before any check, so they keep these values when the address is
    // invalid or the site refuses.
    gstrWebAddress = gstrWebAddress.trimmed();
    gstrWebAccount = typedAccount.trimmed();
    glngWebDatabase = 1;
    if (!IsWebAddress(gstrWebAddress)) {
        return LoginOutcome::InvalidAddress;
    }
    {
        WaitCursor wait;
        if (!check(typedAccount, passwd, 1)) {
            return LoginOutcome::Refused;
        }
        // StoreWebLogin writes its reason without testing the pointer, while error may be null
        // here, so a local string takes it first.
        QString reason;
        if (!StoreWebLogin(gstrWebAddress, gstrWebAccount, passwd, &reason)) {
            if (error != nullptr) {
                *error = reason;
            }
            return LoginOutcome::NotStored;
        }
    }
    // A successful login cancels an earlier choice to log in later.
    gblnLoginLater = false;
    return LoginOutcome::LoggedIn;
}

frmLogin::frmLogin(QWidget* parent, SiteCheck check) : QDialog(parent), check_(std::move(check)) {
    setObjectName(QStringLiteral("frmLogin"));
    setModal(true);
    edWebPage = new QLineEdit(this);
    edAccount = new QLineEdit(this);
    edPasswd = new QLineEdit(this);
    edPasswd->setEchoMode(QLineEdit::Password);
    cbDB = new QComboBox(this);
    cbDB->addItems({QStringLiteral("Kestrane"), QStringLiteral("Corvane")});
    chkShowAtStartup = new QCheckBox(this);
    btnOK = new QPushButton(this);
    btnCancel = new QPushButton(this);
    cmdDoNotLogin = new QPushButton(this);
    lbAccount_ = new QLabel(this);
    lbPasswd_ = new QLabel(this);
    label1_ = new QLabel(this);
    label2_ = new QLabel(QStringLiteral("WEB page:"), this);
    const std::pair<QWidget*, const char*> names[] = {{edWebPage, "edWebPage"},
                                                      {edAccount, "edAccount"},
                                                      {edPasswd, "edPasswd"},
                                                      {cbDB, "cbDB"},
                                                      {chkShowAtStartup, "chkShowAtStartup"},
                                                      {btnOK, "btnOK"},
                                                      {btnCancel, "btnCancel"},
                                                      {cmdDoNotLogin, "cmdDoNotLogin"},
                                                      {lbAccount_, "lbAccount"},
                                                      {lbPasswd_, "lbPasswd"},
                                                      {label1_, "Label1"},
                                                      {label2_, "Label2"}};
    for (const auto& [widget, name] : names) {
        widget->setObjectName(QString::fromLatin1(name));
    }
    // A whole site address stays readable.
    edWebPage->setMinimumWidth(260);

    auto* fields = new QGridLayout;
    fields->addWidget(label2_, 0, 0);
    fields->addWidget(edWebPage, 0, 1);
    fields->addWidget(lbAccount_, 1, 0);
    fields->addWidget(edAccount, 1, 1);
    fields->addWidget(lbPasswd_, 2, 0);
    fields->addWidget(edPasswd, 2, 1);
    fields->addWidget(label1_, 3, 0);
    fields->addWidget(cbDB, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addWidget(cmdDoNotLogin);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(chkShowAtStartup);
    layout->addLayout(buttons);

    // With a default button QDialog would click it on Enter; here Enter belongs to eventFilter,
    // which moves the focus and decides when to run OK.
    for (QPushButton* button : {btnOK, btnCancel, cmdDoNotLogin}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    for (QLineEdit* edit : {edWebPage, edAccount, edPasswd}) {
        edit->installEventFilter(this);
    }
    // Keys that a child leaves unhandled travel up to the dialog, so this filter also sees an
    // Enter that did not come from a line edit.
    installEventFilter(this);

    Aborted = true;
    applyCaptions();
    // With no stored setting the default "s" leaves the box checked.
    chkShowAtStartup->setChecked(platform::getSetting(AppTitle(), QStringLiteral("Startup"),
                                                      QStringLiteral("login"),
                                                      QStringLiteral("s")) == QStringLiteral("s"));
    // A window shown without fill() still has an address to restore; fill() replaces it.
    addressAtOpen_ = gstrWebAddress;

    connect(edWebPage, &QLineEdit::textChanged, this, &frmLogin::onAddressChanged);
    connect(btnOK, &QPushButton::clicked, this, &frmLogin::onOk);
    connect(cmdDoNotLogin, &QPushButton::clicked, this, &frmLogin::onLoginLater);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmLogin::applyCaptions() {
    setWindowTitle(
        caption(QStringLiteral("frmlogin"), QStringLiteral("Sync Corvane - WEB autenticato")));
    lbAccount_->setText(caption(QStringLiteral("lbaccount"), QStringLiteral("Cliente:")));
    lbPasswd_->setText(caption(QStringLiteral("lbpasswd"), QStringLiteral("Parola d'accesso:")));
    label1_->setText(caption(QStringLiteral("label1"), QStringLiteral("Fonte dati:")));
    btnOK->setText(caption(QStringLiteral("btnok"), QStringLiteral("&Inizio")));
    btnCancel->setText(caption(QStringLiteral("btncancel"), QStringLiteral("&Annulla")));
    cmdDoNotLogin->setText(
        caption(QStringLiteral("cmddonotlogin"), QStringLiteral("&Login più tardi")));
    chkShowAtStartup->setText(
        caption(QStringLiteral("chkshowatstartup"),
                QStringLiteral("&Mostra questa finestra all'inizio esecuzione programma")));
}

void frmLogin::fill(const QString& address, const QString& account) {
    // setText emits textChanged at once and so runs onAddressChanged, which would show the warning
    // if the tag were not set first. Clearing it afterwards makes the operator's first edit warn.
    addressTag_ = kTagM;
    edWebPage->setText(address);
    addressTag_.clear();
    edAccount->setText(account);
    addressAtOpen_ = address;
}

void frmLogin::onAddressChanged(const QString& text) {
    if (addressTag_ != kTagM) {
        // The tag is set before the message, so the warning comes once until fill() clears it. A
        // typed key gets here from eventFilter before the text changes; a change by mouse, such as
        // a paste from the menu, gets here through textChanged, after it.
        addressTag_ = kTagM;
        ShowMessage(TranslateString(QStringLiteral("frmlogin"), QStringLiteral("vars"),
                                    QStringLiteral("strmsg1"),
                                    QStringLiteral("La modifica del Web page può distrugg i "
                                                   "vostri dati.")),
                    64);
    }
    // The global follows each edit because ConfirmWebLogin reads the address from it and not from
    // the field.
    gstrWebAddress = text;
}

bool frmLogin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            // Selected once the focus has settled, so the click that gave it does not undo it.
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // The field is noted before the focus moves on, since focusWidget() would then give the
        // next one. Enter in the account therefore only moves on, while Enter in the password or
        // the address also runs OK.
        QWidget* from = focusWidget();
        focusNextChild();
        if (from == edPasswd || from == edWebPage) {
            onOk();
        }
        return true;
    }
    if (watched == edWebPage && editsText(key)) {
        if (edWebPage->text().isEmpty()) {
            addressTag_ = kTagM;
        } else if (addressTag_ != kTagM) {
            // The warning comes before anything is typed; the key itself is dropped.
            onAddressChanged(edWebPage->text());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The focus goes to what is still to be entered: the account when it is blank, otherwise the
    // password.
    QLineEdit* first = edAccount->text().trimmed().isEmpty() ? edAccount : edPasswd;
    // The line edit is the timer's context, so the call is dropped if the window is destroyed
    // first.
    QTimer::singleShot(0, first, [first] { SelectAllText(first); });
}

void frmLogin::onOk() {
    QString error;
    switch (ConfirmWebLogin(edAccount->text(), edPasswd->text(), check_, &error)) {
        case LoginOutcome::InvalidAddress:
            ShowMessage(QStringLiteral("Indirizzo non valido di WEB"), 16);
            edWebPage->setFocus();
            return;
        // The site check has already told the operator why, so the window just stays open for
        // another try.
        case LoginOutcome::Refused:
            return;
        case LoginOutcome::NotStored:
            ShowMessage(QStringLiteral("frmLogin - ") + error, 16);
            // Aborted is still true here, so a login that could not be stored is not handed on as
            // a successful one.
            EndProgram();
            return;
        case LoginOutcome::LoggedIn:
            break;
    }
    // This must come before accept(), which leads to done(), where a true Aborted would undo the
    // address.
    Aborted = false;
    Account = edAccount->text();
    Passwd = edPasswd->text();
    DB = cbDB->currentIndex();
    accept();
}

// Neither the address nor the account is checked here and nothing is stored; Passwd stays empty,
// so ShowLogin leaves the session without a password.
void frmLogin::onLoginLater() {
    Account = edAccount->text();
    gblnLoginLater = true;
    Aborted = false;
    accept();
}

// OK, log-in-later, Cancel, Escape and the title bar's close button all end here, so the start-up
// check box is saved even when the login is cancelled.
void frmLogin::done(int result) {
    if (Aborted) {
        gstrWebAddress = addressAtOpen_;
    }
    platform::saveSetting(
        AppTitle(), QStringLiteral("Startup"), QStringLiteral("login"),
        chkShowAtStartup->isChecked() ? QStringLiteral("s") : QStringLiteral("n"));
    QDialog::done(result);
}

bool ShowLogin() {
    gstrWebPasswd.clear();
    frmLogin window;
    window.fill(gstrWebAddress, gstrWebAccount);
    // The window may be the only one open at start-up: closing it must not end the program.
    const bool quitOnClose = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    window.exec();
    QApplication::setQuitOnLastWindowClosed(quitOnClose);
    if (window.Aborted) {
        return false;
    }
    // The results are copied out while the window still exists, because it is a local object and
    // its members go with it.
    gstrWebAccount = window.Account.trimmed();
    gstrWebPasswd = window.Passwd;
    glngWebDatabase = 1;
    return true;
}
