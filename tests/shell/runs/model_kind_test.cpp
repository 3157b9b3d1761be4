/*
 * Checks how the kind named in a site's model document steers the program after a login: whether
 * it works from a database or from text files, and which menus it offers. A test writes a document
 * into the account's models folder with publishModel() and then logs in, through ReLogin(),
 * through MainWindow or by running the program itself. The model's text and name are kept in
 * globals, so the tests that log in repeatedly clear them between cases, or an earlier document
 * could pass for the new one.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <optional>

#include "corvane/model/engine_services.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/lookups_model.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/scrambler.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/relogin.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/startup.h"
#include "corvane/web/web_globals.h"
#include "platform/appfolder/appfolder.h"
#include "platform/jet/database.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/articoli_sync.h"
#include "tests/support/modal_window.h"
#include "tests/support/scratch.h"
#include "tests/support/site_run.h"
#include "tests/web/web_session.h"

namespace {

const QString kModelAccount = QStringLiteral("shell_model");
const QString kModelPassword = QStringLiteral("model-pass");

// The fixture's model document, which names no kind, with `kind` as its `model`
// attribute when one is given.
QByteArray modelDocument(const std::optional<QString>& kind) {
    QFile fixture(qEnvironmentVariable("CORVANE_SOURCE_DIR") +
                  QStringLiteral("/tests/shell/runs/models/model_without_kind.xml"));
    EXPECT_TRUE(fixture.open(QIODevice::ReadOnly)) << fixture.fileName().toStdString();
    QByteArray text = fixture.readAll();
    // If the fixture already had the attribute, the insertion below would give the element two of
    // the same name, which is not well-formed XML.
    EXPECT_FALSE(text.contains("model=")) << "the fixture must name no kind";
    if (kind) {
        // With the kind " Text " the result reads DllClass="" model=" Text ". The value goes in
        // unescaped, so a kind must not contain quotes or markup characters.
        text.replace("DllClass=\"\"", "DllClass=\"\" model=\"" + kind->toUtf8() + '"');
    }
    return text;
}

// A site account whose web databases name the model "Ebusiness9" (as every account's do),
// served from the account's own models folder, and the web login of a configuration
// database made afresh.
class SiteModelKind : public ConfigurationTest {
  protected:
    void SetUp() override {
        address_ = siteRunFile(QStringLiteral("address"));
        if (address_.isEmpty()) {
            GTEST_SKIP() << "the reference site is not running";
        }
        ASSERT_EQ(createSiteAccount(kModelAccount, kModelPassword), QString());
        ConfigurationTest::SetUp();
        // The three values go through one arg() call, which fills the places in a single pass, so
        // a percent sign in the encoded password can't be taken for another place.
        exec({QStringLiteral("delete from PRG_Parametri"),
              QStringLiteral("insert into PRG_Parametri values ('ConRem', '%1'), ('Conto', '%2'), "
                             "('Pass', '%3')")
                  .arg(address_, kModelAccount, EncodeDecodeText(kModelPassword, true))});
        session_.emplace(address_, kModelAccount, kModelPassword);
        gblnSilentMode = true;
    }

    void TearDown() override {
        // Runs after a skipped SetUp too, when there is no session yet; resetting the empty
        // optional then does nothing.
        session_.reset();
        ConfigurationTest::TearDown();
    }

    void publishModel(const std::optional<QString>& kind) { publishModel(modelDocument(kind)); }

    void publishModel(const QByteArray& document) {
        const QString folder = qEnvironmentVariable("CORVANE_SITE_DIR") +
                               QStringLiteral("/accounts/") + kModelAccount +
                               QStringLiteral("/models");
        QDir().mkpath(folder);
        QFile model(folder + QStringLiteral("/Ebusiness9.xml"));
        // Truncated, so a shorter document leaves no tail of the one before. The file is flushed
        // and closed when the function returns, before the caller logs in.
        ASSERT_TRUE(model.open(QIODevice::WriteOnly | QIODevice::Truncate));
        model.write(document);
    }

    QString address_;
    std::optional<WebSession> session_;
};

// The flag starts as the opposite of the expected value, so a case passes only if ReLogin() sets
// it. " Text " shows that capitals and surrounding blanks don't matter: it counts as a text model,
// and the module name becomes GenericDatabase instead of the document's own.
TEST_F(SiteModelKind, SetUpAfterLoginTakesAModelWithoutKindAsADatabaseModel) {
    struct Case {
        const char* what;
        std::optional<QString> kind;
        bool textModel;
        QString moduleName;
    };
    const Case cases[] = {
        {"no model attribute", std::nullopt, false, QStringLiteral("NegozioSenzaTipo")},
        {"text model, capitals and blanks", QStringLiteral(" Text "), true,
         QStringLiteral("GenericDatabase")},
        {"database model", QStringLiteral("database"), false, QStringLiteral("NegozioSenzaTipo")},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(publishModel(c.kind));
        gstrEBusinessXml.clear();
        gstrEBusinessName.clear();
        LoginSetup setup;
        setup.blnUSETXTMODEL = !c.textModel;
        EXPECT_TRUE(ReLogin(setup)) << c.what << "\n" << session_->shellUi.log.toStdString();
        EXPECT_EQ(gstrEBusinessFromGetXml, "True") << c.what << ": read through the model script";
        EXPECT_FALSE(setup.blnUnloadMain) << c.what;
        EXPECT_EQ(setup.blnUSETXTMODEL, c.textModel) << c.what;
        EXPECT_EQ(gstrEBusinessName, c.moduleName) << c.what;
    }
}

TEST_F(SiteModelKind, TheMenusAfterALoginFollowTheKindAndModulesOfTheSitesModel) {
    // The opening tag is left unclosed, so that a case can add its model attribute, or none,
    // before the closing bracket.
    const QByteArray head =
        "<?xml version=\"1.0\"?><tables name=\"NegozioAltro\" "
        "DataXML=\"2026-02-01\" Version=\"\" DllName=\"\" DllClass=\"\"";
    const struct {
        const char* what;
        QByteArray model;
        bool textFiles;
        QString eBusiness;
        bool other;
        bool iva;
    } cases[] = {
        {"database model listing other tables",
         head + " model=\"database\"><table name=\"tbl_note\" grupname=\"other\"/></tables>", false,
         "Sincronizza utilizando come sorgente il database &NegozioAltro", true, false},
        // A text-file model lists its tables as ebusstable elements only.
        {"text model listing VAT",
         head + " model=\" TEXT \"><ebusstable name=\"tbl_iva\" module=\"iva\"/>"
                "<table name=\"tbl_note\" grupname=\"other\"/></tables>",
         true, "Sincronizza utilizando come sorgenti i file testo", false, true},
        {"model naming no kind, listing neither",
         head + "><table name=\"tbl_orders_heads\" grupname=\"orders\"/></tables>", false,
         "Sincronizza utilizando come sorgente il database &NegozioAltro", false, false},
    };
    gblnSilentMode = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(publishModel(c.model));
        gstrEBusinessXml.clear();
        gstrEBusinessName.clear();
        // A new window for each case, so that no menu state is carried over from the login before.
        MainWindow window;
        window.offerBeforeLogin();
        // An entry can be a plain action or a submenu, and a submenu's visibility is that of its
        // menuAction(). The key has to name one of the two.
        const auto shown = [&window](const char* key) {
            auto* action = window.findChild<QAction*>(QString::fromLatin1(key));
            auto* menu = window.findChild<QMenu*>(QString::fromLatin1(key));
            return action != nullptr ? action->isVisible() : menu->menuAction()->isVisible();
        };
        for (const QString& key : LoginCommandKeys()) {
            EXPECT_FALSE(shown(key.toLatin1().constData())) << key.toStdString() << " before";
        }
        EXPECT_TRUE(shown("kLogin"));

        // A command chosen while the set-up waits for the site does not start inside it.
        std::optional<bool> nestedStarted;
        // The zero timer fires once events are processed, which is while reLogin() waits. The
        // optional tells two outcomes apart: empty if the click never came, false if it came and
        // was turned down. Only the second passes.
        QTimer::singleShot(0, [&] { nestedStarted = window.uiMenuClick("kAggiorna"); });
        EXPECT_TRUE(window.reLogin()) << session_->shellUi.log.toStdString();
        EXPECT_EQ(nestedStarted, std::optional<bool>(false));
        EXPECT_EQ(window.blnUSETXTMODEL, c.textFiles);
        EXPECT_EQ(window.findChild<QAction*>("kWithTxt")->isChecked(), c.textFiles);
        // The entry stays hidden even for a text model; only its check mark follows the kind.
        EXPECT_FALSE(shown("kWithTxt"));
        EXPECT_EQ(window.findChild<QMenu*>("kBussines")->title(), c.eBusiness);
        EXPECT_EQ(shown("kOther"), c.other);
        EXPECT_EQ(shown("kIva"), c.iva);
        for (const QString& key : LoginCommandKeys()) {
            EXPECT_TRUE(shown(key.toLatin1().constData())) << key.toStdString() << " after";
        }
        EXPECT_FALSE(shown("kLogin"));
    }
}

// The address and account are set beforehand, so the password is all the dialog still needs. The
// handler is registered before the menu click because a modal dialog holds up the code that opened
// it.
TEST_F(SiteModelKind, LoggingInFromTheMenuOffersWhatNeedsALogin) {
    ASSERT_NO_FATAL_FAILURE(publishModel(QStringLiteral("database")));
    gblnSilentMode = false;
    gstrWebAddress = address_;
    gstrWebAccount = kModelAccount;
    MainWindow window;
    window.offerBeforeLogin();
    bool typed = false;
    // The operator types the password and logs in.
    WhenModalShown(QStringLiteral("frmLogin"), [&](QWidget& login) {
        typed = true;
        login.findChild<QLineEdit*>(QStringLiteral("edPasswd"))->setText(kModelPassword);
        login.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    EXPECT_TRUE(window.uiMenuClick(QStringLiteral("kLogin")));
    // Shows that the login went through the dialog and did not succeed without asking.
    EXPECT_TRUE(typed);
    EXPECT_FALSE(gblnLoginLater);
    EXPECT_FALSE(window.menuItem(QStringLiteral("kLogin"))->isVisible())
        << session_->shellUi.log.toStdString();
    for (const QString& key : LoginCommandKeys()) {
        EXPECT_TRUE(window.menuItem(key)->isVisible()) << key.toStdString();
    }
}

// Goes the whole way with a model that names no kind: a source with three rows, a sync defined on
// it in this process, and then the separate program running that sync as a job.
TEST_F(SiteModelKind, UnattendedJobRunsOnASiteWhoseModelNamesNoKind) {
    ASSERT_NO_FATAL_FAILURE(publishModel(std::nullopt));
    QString error;
    ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
    const QString source = scratchPath(QStringLiteral("model-kind-source.db"));
    QFile::remove(source);
    ASSERT_TRUE(platform::jet::createDatabase(source, &error)) << error.toStdString();
    {
        platform::jet::Database db = platform::jet::Database::open(source, &error);
        QSqlQuery query(db.connection());
        ASSERT_TRUE(query.exec(QStringLiteral(
            "CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(50), Prezzo double)")));
        ASSERT_TRUE(query.exec(
            QStringLiteral("INSERT INTO Articoli VALUES ('A1', 'Tè', 1.5), ('A2', 'Caffè', 2.25), "
                           "('A3', 'Orzo', 3)")));
    }
    // The lookups model is in place only while the sync is defined. The outcome is kept in a
    // variable and checked after the clean-up, because a failing ASSERT would return with the
    // model still installed. The index is added only if Verifica() succeeds.
    ConfigurationModel* previous = InstallConfigurationModel(&LookupsModel());
    Specifica& sync = createArticoliSync(LocalConnectionString(source));
    const bool ready = sync.Verifica(false) && sync.AggiungiIndice({QStringLiteral("Codice")});
    gobjGruppi.reset();
    InstallConfigurationModel(previous);
    ASSERT_TRUE(ready) << session_->shellUi.log.toStdString();
    // Lets go of the local databases before the program opens them from its own process.
    CloseLocalConnections();

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_HOME"), platform::appFolder());
    run.setProcessEnvironment(env);
    run.start(qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane"),
              {QStringLiteral("/Articoli/s")});
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_EQ(run.exitCode(), kExitOk) << run.readAllStandardError().toStdString();

    // The connections were closed for the run, so the count needs a new one. It has to match the
    // three source rows.
    ASSERT_TRUE(OpenLocaleConnection());
    EXPECT_EQ(value(QStringLiteral("select count(*) from [Articoli]")), QStringLiteral("3"))
        << "the job filled the local copy";
}

}  // namespace
