#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The web login: the rules of the login window's OK button (usable without a window), the
// window frmLogin itself, and ShowLogin, which fills it from the session and reads it back.

// The site's check of an account and password on a web database; it reports a refusal to
// the operator itself.
using SiteCheck = std::function<bool(const QString& account, const QString& passwd, long db)>;

// The check the program uses: Remote_Check of the web client.
SiteCheck DefaultSiteCheck();

// Whether an address, trimmed, begins with "http" (letter case ignored).
bool IsWebAddress(const QString& address);

// Replaces the stored web login of PRG_Parametri (ConRem, Conto and the scrambled Pass), and
// no other row of the table, in one transaction: either all three rows are the new ones or
// the old ones stay. False with the reason when it could not be written.
bool StoreWebLogin(const QString& address, const QString& account, const QString& passwd,
                   QString* error);

enum class LoginOutcome {
    LoggedIn,        // the site accepted the account and the login is stored
    InvalidAddress,  // the address does not begin with "http"
    Refused,         // the site check failed (it told the operator why)
    NotStored,       // the login could not be stored (`error` says why)
};

// The OK button without the window: trims gstrWebAddress, sets gstrWebAccount to the
// trimmed account and glngWebDatabase to 1, checks the address, asks the site with the
// account as typed on database 1 and, when it accepts, stores the login.
LoginOutcome ConfirmWebLogin(const QString& typedAccount, const QString& passwd,
                             const SiteCheck& check, QString* error = nullptr);

// The modal login window.
class frmLogin : public QDialog {
  public:
    explicit frmLogin(QWidget* parent = nullptr, SiteCheck check = DefaultSiteCheck());

    // Fills the address without the change warning, and the account.
    void fill(const QString& address, const QString& account);

    // Read by the caller after the window closed. Aborted stays true unless the operator
    // left with the OK or the log-in-later button.
    bool Aborted = true;
    QString Account;
    QString Passwd;
    int DB = 0;

    QLineEdit* edWebPage = nullptr;
    QLineEdit* edAccount = nullptr;
    QLineEdit* edPasswd = nullptr;
    QComboBox* cbDB = nullptr;
    QCheckBox* chkShowAtStartup = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* cmdDoNotLogin = nullptr;

    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void onAddressChanged(const QString& text);
    void onOk();
    void onLoginLater();
    void applyCaptions();

    SiteCheck check_;
    // "M": the address may change without the warning (it was empty, or the operator has
    // been warned already, or the program is filling it).
    QString addressTag_;
    // The session's address when the window opened: a cancelled window restores it, so an
    // edited address that was never checked is not used.
    QString addressAtOpen_;
    QLabel* lbAccount_ = nullptr;
    QLabel* lbPasswd_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
};

// The login window filled from the session. True when the operator logged in or chose to
// log in later (gstrWebAccount, gstrWebPasswd and glngWebDatabase then hold the login);
// false when the window was cancelled (the password stays cleared).
bool ShowLogin();
