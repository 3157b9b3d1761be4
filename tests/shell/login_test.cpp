/*
 * Tests the web login on two levels: ConfirmWebLogin, which checks the address, asks the site and
 * stores the login, and the frmLogin window that leads to it. The site is a callback from the
 * fixture that records each question in calls and answers as the test says. Each test starts from
 * the same stored login, three rows of PRG_Parametri, so that a login left alone can be told from
 * one written anew. The code under test also reads and writes session globals such as
 * gstrWebAddress and gblnLoginLater, which the tests set before they act.
 */
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "corvane/shared/scrambler.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/login_window.h"
#include "corvane/shell/shell_globals.h"
#include "platform/settings/settings.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/screens.h"

namespace {

struct SiteCall {
    QString account;
    QString passwd;
    long db = -1;
};

class WebLogin : public ConfigurationTest {
  protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        // The password row holds the text scrambled by EncodeDecodeText with true; tests that look
        // at it go back through the same function with false.
        exec({QStringLiteral("delete from PRG_Parametri"),
              QStringLiteral("insert into PRG_Parametri values ('ConRem', 'http://old.example')"),
              QStringLiteral("insert into PRG_Parametri values ('Conto', 'old')"),
              QStringLiteral("insert into PRG_Parametri values ('Pass', '%1')")
                  .arg(EncodeDecodeText(QStringLiteral("oldpass"), true))});
        calls.clear();
        // Starts at 0, so that the 1 expected after an accepted login can only come from the login
        // itself.
        glngWebDatabase = 0;
    }

    // The callback records the question before it answers, so a refused login is counted too. It
    // keeps a pointer to the fixture and must not be called after the test is over.
    SiteCheck site(bool accepts) {
        return [this, accepts](const QString& account, const QString& passwd, long db) {
            calls.append({account, passwd, db});
            return accepts;
        };
    }

    QString stored(const QString& id) {
        return value(
            QStringLiteral("select Valore from PRG_Parametri where ID_Proprietà = '%1'").arg(id));
    }

    QList<SiteCall> calls;
};

TEST_F(WebLogin, AcceptedLoginIsStoredTrimmedWithTheScrambledPassword) {
    // Address, account and password each hold a single quote, which would end an SQL text early if
    // it were stored without care. The prefix in capitals is accepted and keeps its letter case.
    gstrWebAddress = QStringLiteral("  HTTP://shop.example/o'neil ");
    gblnLoginLater = true;
    EXPECT_EQ(ConfirmWebLogin(QStringLiteral("  d'emo "), QStringLiteral("p w'd"), site(true)),
              LoginOutcome::LoggedIn);
    ASSERT_EQ(calls.size(), 1);
    // The site is asked with the account as typed, on web database 1.
    EXPECT_EQ(calls[0].account, QStringLiteral("  d'emo "));
    EXPECT_EQ(calls[0].passwd, QStringLiteral("p w'd"));
    EXPECT_EQ(calls[0].db, 1);
    EXPECT_EQ(gstrWebAddress, QStringLiteral("HTTP://shop.example/o'neil"));
    EXPECT_EQ(gstrWebAccount, QStringLiteral("d'emo"));
    EXPECT_EQ(glngWebDatabase, 1);
    EXPECT_FALSE(gblnLoginLater);
    // Still three rows: the new login replaces the old one instead of being added beside it.
    EXPECT_EQ(value(QStringLiteral("select count(*) from PRG_Parametri")), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("ConRem")), QStringLiteral("HTTP://shop.example/o'neil"));
    EXPECT_EQ(stored(QStringLiteral("Conto")), QStringLiteral("d'emo"));
    // The first check shows that the password is not stored as typed, the second that it can be
    // got back from what is stored.
    EXPECT_NE(stored(QStringLiteral("Pass")), QStringLiteral("p w'd"));
    EXPECT_EQ(EncodeDecodeText(stored(QStringLiteral("Pass")), false), QStringLiteral("p w'd"));
}

// The first two addresses hold "http" somewhere but do not start with it, so a plain search for
// the word would let them through. Their 0 site calls show that the address is checked before the
// site is asked; the refused login has a good address and costs one call.
TEST_F(WebLogin, AddressWithoutTheHttpPrefixOrRefusedLoginStoresNothing) {
    const struct {
        const char* address;
        bool siteAccepts;
        LoginOutcome outcome;
        int siteCalls;
    } cases[] = {
        {"shop.example/http", true, LoginOutcome::InvalidAddress, 0},
        {"ftp://http.example", true, LoginOutcome::InvalidAddress, 0},
        {"", true, LoginOutcome::InvalidAddress, 0},
        {"https://shop.example", false, LoginOutcome::Refused, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        calls.clear();
        gstrWebAddress = QString::fromUtf8(c.address);
        EXPECT_EQ(
            ConfirmWebLogin(QStringLiteral("demo"), QStringLiteral("demo"), site(c.siteAccepts)),
            c.outcome);
        EXPECT_EQ(calls.size(), c.siteCalls);
        EXPECT_EQ(stored(QStringLiteral("ConRem")), QStringLiteral("http://old.example"));
        EXPECT_EQ(stored(QStringLiteral("Conto")), QStringLiteral("old"));
    }
}

// In SQLite raise(abort) undoes only the statement that fired it. The delete and the two inserts
// before it come back only if the whole change is one transaction that is rolled back, and the old
// address and account show that it was.
TEST_F(WebLogin, LoginThatCannotBeStoredKeepsTheOldOne) {
    // The third row is refused after the old rows were deleted and two new ones written.
    exec(
        {QStringLiteral("create trigger refuse_pass before insert on PRG_Parametri when "
                        "new.[ID_Proprietà] = 'Pass' begin select raise(abort, 'disk full'); "
                        "end")});
    gstrWebAddress = QStringLiteral("http://new.example");
    QString error;
    EXPECT_EQ(ConfirmWebLogin(QStringLiteral("new"), QStringLiteral("x"), site(true), &error),
              LoginOutcome::NotStored);
    EXPECT_TRUE(error.contains(QStringLiteral("disk full"))) << error.toStdString();
    EXPECT_EQ(stored(QStringLiteral("ConRem")), QStringLiteral("http://old.example"));
    EXPECT_EQ(stored(QStringLiteral("Conto")), QStringLiteral("old"));
    EXPECT_EQ(EncodeDecodeText(stored(QStringLiteral("Pass")), false), QStringLiteral("oldpass"));
}

// Hands the key press straight to the widget and returns once it is handled, so the window need be
// neither shown nor focused.
void type(QWidget* widget, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

TEST_F(WebLogin, WindowWarnsOnceBeforeAFilledAddressChangesAndCancelRestoresIt) {
    gstrWebAddress = QStringLiteral("http://old.example");
    frmLogin window(nullptr, site(true));
    window.fill(gstrWebAddress, QStringLiteral("old"));
    EXPECT_TRUE(ui.messages.isEmpty());

    // The first key in a filled address is swallowed by the warning.
    type(window.edWebPage, Qt::Key_X, QStringLiteral("x"));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.styles.value(0), 64);
    EXPECT_EQ(window.edWebPage->text(), QStringLiteral("http://old.example"));
    // Later keys are typed, without a second warning, and the session follows the field.
    window.edWebPage->setCursorPosition(window.edWebPage->text().size());
    type(window.edWebPage, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(window.edWebPage->text(), QStringLiteral("http://old.examplex"));
    EXPECT_EQ(gstrWebAddress, QStringLiteral("http://old.examplex"));
    EXPECT_EQ(ui.messages.size(), 1);

    window.chkShowAtStartup->setChecked(false);
    window.reject();
    EXPECT_TRUE(window.Aborted);
    EXPECT_EQ(gstrWebAddress, QStringLiteral("http://old.example"));
    EXPECT_EQ(
        platform::getSetting(AppTitle(), QStringLiteral("Startup"), QStringLiteral("login"), {}),
        QStringLiteral("n"));
}

// With no address stored there is nothing to lose, so even the first key goes into the field.
TEST_F(WebLogin, WindowTypingAFirstAddressNeedsNoWarning) {
    gstrWebAddress.clear();
    frmLogin window(nullptr, site(true));
    window.fill(QString(), QString());
    type(window.edWebPage, Qt::Key_H, QStringLiteral("h"));
    type(window.edWebPage, Qt::Key_T, QStringLiteral("t"));
    EXPECT_EQ(window.edWebPage->text(), QStringLiteral("ht"));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(WebLogin, WindowOkLogsInAndLoginLaterChecksNothing) {
    gstrWebAddress = QStringLiteral("http://shop.example");
    {
        frmLogin window(nullptr, site(true));
        window.fill(gstrWebAddress, QString());
        window.edAccount->setText(QStringLiteral(" demo "));
        window.edPasswd->setText(QStringLiteral("secret"));
        window.chkShowAtStartup->setChecked(true);
        window.btnOK->click();
        EXPECT_FALSE(window.Aborted);
        // The window hands on the account as typed, with its blanks, while the stored one is
        // trimmed to "demo".
        EXPECT_EQ(window.Account, QStringLiteral(" demo "));
        EXPECT_EQ(window.Passwd, QStringLiteral("secret"));
        EXPECT_EQ(stored(QStringLiteral("Conto")), QStringLiteral("demo"));
        EXPECT_EQ(platform::getSetting(AppTitle(), QStringLiteral("Startup"),
                                       QStringLiteral("login"), {}),
                  QStringLiteral("s"));
    }
    {
        // The second block goes on from the login the first one stored. "demo" still being there
        // at its end, with no site call, shows that putting the login off neither asks nor writes
        // anything.
        calls.clear();
        frmLogin window(nullptr, site(true));
        window.fill(gstrWebAddress, QStringLiteral("later"));
        window.edPasswd->setText(QStringLiteral("ignored"));
        window.cmdDoNotLogin->click();
        EXPECT_FALSE(window.Aborted);
        EXPECT_TRUE(gblnLoginLater);
        EXPECT_EQ(window.Account, QStringLiteral("later"));
        EXPECT_TRUE(window.Passwd.isEmpty());
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_EQ(stored(QStringLiteral("Conto")), QStringLiteral("demo"));
    }
}

TEST_F(WebLogin, WindowPictureInEachLanguage) {
    const struct {
        const char* language;
        const char* file;
        const char* start;
    } languages[] = {{"italian", "it", "&Inizio"}, {"english", "en", "&Start"}};
    for (const auto& l : languages) {
        // Set before the window is built, because the captions are expected in this language
        // without any later switch.
        gstrLanguage = QString::fromLatin1(l.language);
        frmLogin window(nullptr, site(true));
        window.fill(QStringLiteral("https://negozio.example"), QStringLiteral("demo"));
        EXPECT_EQ(window.objectName(), QStringLiteral("frmLogin"));
        EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("btnOK")), window.btnOK);
        EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("edWebPage")), window.edWebPage);
        EXPECT_EQ(window.btnOK->text(), QString::fromUtf8(l.start));
        EXPECT_TRUE(saveScreen(window, QStringLiteral("frmLogin"), QString::fromLatin1(l.file)));
    }
    // The global outlives the test, so Italian is put back for the tests that follow.
    gstrLanguage = QStringLiteral("italian");
}

}  // namespace
