/*
 * Operates the options window through its named controls and checks what ends up in the database,
 * in the stored settings and in the program's globals. Options take different paths: date formats
 * and programs are saved per sync by their own buttons, the program-wide switches are stored when
 * the window is left, and the store tab asks the server before it saves. Message boxes are
 * collected in ui.messages, so their texts and number are part of what is checked. Tests that
 * switch the language put it back, since it is global.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/tools/options_window.h"
#include "corvane/tools/program_options.h"
#include "corvane/tools/sql_store_settings.h"
#include "corvane/tools/sync_options.h"
#include "platform/settings/settings.h"
#include "tests/support/controls.h"
#include "tests/support/screens.h"
#include "tests/tools/windows/tools_fixture.h"

namespace {

using namespace corvane::tools;

// The fallback text tells a key that was never written from one stored as empty.
QString startup(const char* key) {
    return platform::getSetting(AppTitle(), QStringLiteral("Startup"), QString::fromLatin1(key),
                                QStringLiteral("<missing>"));
}

// Adds nothing to the shared fixture beyond a suite name.
class OptionsWindowTest : public ToolsWindows {};

TEST_F(OptionsWindowTest, EveryOptionChangedIsThereWhenTheWindowOpensAgain) {
    addSync(QStringLiteral("Articoli"));
    // The quote in the name would break an SQL statement that did not double it, so this sync is
    // the one whose options are changed.
    addSync(QStringLiteral("L'ordine"));
    exec(QStringLiteral("Update PRG_Specifiche set IsZIDuru = 1 where ID_Oggetto = 'Articoli'"));
    {
        OptionsWindow window;
        saveScreen(window, QStringLiteral("frmOptions"), QStringLiteral("it"));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Opzioni"));
        auto& syncs = control<QTreeWidget>(window, "lvwSpec");
        // Must stop here when the count is wrong, because topLevelItem(1) would then be null.
        ASSERT_EQ(syncs.topLevelItemCount(), 2);
        // the sync whose name holds a quote gets its own format
        syncs.setCurrentItem(syncs.topLevelItem(1));
        // The format holds quotes of its own, so the value as well as the sync's name has to be
        // escaped on its way into the table.
        control<QLineEdit>(window, "txtFormat").setText(QStringLiteral("dd/mm/yyyy 'h'"));
        control<QPushButton>(window, "cmdSalva").click();
        auto& programs = control<QTreeWidget>(window, "lvwSpec2");
        programs.setCurrentItem(programs.topLevelItem(1));
        // Two rules for blanks: a program with text keeps its outer blanks, while a field of
        // nothing but blanks, as the next line types, is stored as Null.
        control<QLineEdit>(window, "txtFormat2").setText(QStringLiteral(" /usr/bin/after it "));
        control<QLineEdit>(window, "txtFormat22").setText(QStringLiteral("   "));
        control<QCheckBox>(window, "chkAttesa").setChecked(true);
        control<QPushButton>(window, "cmdSalva2").click();

        control<QCheckBox>(window, "chkSaveVelmorLogs").setChecked(true);
        control<QCheckBox>(window, "chkViewSQLVelmor").setChecked(true);
        control<QCheckBox>(window, "chkViewSQLScheduler").setChecked(true);
        // This is the check that brings up the restart notice; it comes after the two saves, which
        // is why the notice is the last prompt.
        control<QCheckBox>(window, "chkBus9").setChecked(true);
        // Unlike the program path, this code is trimmed: "  DITTA1 " is stored as "DITTA1".
        control<QLineEdit>(window, "txtCodice").setText(QStringLiteral("  DITTA1 "));
        control<QComboBox>(window, "cboSize").setCurrentText(QStringLiteral("512"));
        // Cancel stores the program-wide options all the same
        control<QPushButton>(window, "cmdAnnulla").click();
    }
    // the restart notice once, for the one check; the two saves reported
    QStringList prompts;
    for (const auto& message : ui.messages) {
        prompts << message.prompt;
    }
    // The exact list also proves that leaving the window and setting the other switches bring up
    // no message.
    EXPECT_EQ(prompts, (QStringList{"Salvataggio finito con successo!", "Salvataggio riuscito!",
                                    "Devi riavviare l'applicazione per rendere effettive le "
                                    "modifiche!"}));

    EXPECT_EQ(startup("SaveVelmorLogs"), "1");
    EXPECT_EQ(startup("ViewStatementVelmor"), "1");
    EXPECT_EQ(startup("ViewStatementScheduler"), "1");
    EXPECT_EQ(startup("Bus9"), "1");
    EXPECT_EQ(startup("Bus9Ditta"), "DITTA1");
    // The globals follow at once, so the switches work in the running program as well as after the
    // next start.
    EXPECT_TRUE(gblnSaveSyncLogs && gblnViewStatementSync && gblnBus9);
    EXPECT_EQ(gstrBus9Ditta, "DITTA1");
    // The size replaces what was there; a second row would make it unclear which one counts.
    EXPECT_EQ(single("Select count(*) from PRG_UpDw_Daroder").toInt(), 1);
    EXPECT_EQ(single("Select prg_Size from PRG_UpDw_Daroder").toInt(), 512);
    // 2097152 is 2048 times 1024, the block size from before. The 512 just stored does not reach
    // the running program through this window.
    EXPECT_EQ(glngTransferBlock, 2097152) << "reread only by the menu command";
    EXPECT_EQ(single("Select DateType from Prg_MainOptions where ID_Oggetto = 'L''ordine'"),
              QVariant("dd/mm/yyyy 'h'"));
    EXPECT_EQ(single("Select Eseg from PRG_Eseguibile where ID_Oggetto = 'L''ordine'"),
              QVariant(" /usr/bin/after it "));
    EXPECT_TRUE(
        single("Select DopoEseg from PRG_Eseguibile where ID_Oggetto = 'L''ordine'").isNull());
    EXPECT_EQ(single("Select WaitTo from PRG_Eseguibile where ID_Oggetto = 'L''ordine'").toInt(),
              1);

    // Emptied so that the next check sees only what the second window says while it loads.
    ui.messages.clear();
    gstrLanguage = QStringLiteral("english");
    // A second window has nothing but the stored values to show, which makes this the real test
    // that they were saved and are read back.
    OptionsWindow again;
    EXPECT_TRUE(ui.messages.isEmpty()) << "loading with Bus9 set shows no notice";
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Options"));
    auto& syncs = control<QTreeWidget>(again, "lvwSpec");
    syncs.setCurrentItem(syncs.topLevelItem(1));
    EXPECT_EQ(control<QLineEdit>(again, "txtFormat").text(), "dd/mm/yyyy 'h'");
    // Moving to the sync without a row must clear the field; otherwise the format of the sync
    // selected before would seem to belong to this one.
    syncs.setCurrentItem(syncs.topLevelItem(0));
    EXPECT_EQ(control<QLineEdit>(again, "txtFormat").text(), "") << "no row: empty";
    EXPECT_TRUE(control<QCheckBox>(again, "chkSaveVelmorLogs").isChecked());
    EXPECT_TRUE(control<QCheckBox>(again, "chkBus9").isChecked());
    EXPECT_EQ(control<QLineEdit>(again, "txtCodice").text(), "DITTA1");
    EXPECT_EQ(control<QComboBox>(again, "cboSize").currentText(), "512");
    EXPECT_EQ(control<QTabWidget>(again, "SSTab1").tabText(0), "Date format:");
    EXPECT_EQ(control<QPushButton>(again, "cmdSalva2").text(), "&Save / Update");
    saveScreen(again, QStringLiteral("frmOptions"), QStringLiteral("en"));
    // Put back for the tests that follow.
    gstrLanguage = QStringLiteral("italian");
}

TEST_F(OptionsWindowTest, StoredSwitchesAndPartSizesReadAsTheWindowShowsThem) {
    // A stored value is on unless it is "0", so "yes" and even an empty text count as on. The last
    // two rows differ only in `missing`: a key that does not exist is off.
    const struct {
        const char* stored;
        bool missing;
        bool on;
    } switches[] = {{"0", false, false},
                    {"1", false, true},
                    {"yes", false, true},
                    {"", false, true},
                    {"", true, false}};
    for (const auto& s : switches) {
        EXPECT_EQ(StoredSwitchIsOn(QString::fromLatin1(s.stored), s.missing), s.on) << s.stored;
    }
    // An empty `rows` means that no row is inserted. That case, 0 and 4096 come out as 2048, while
    // 1024 is shown as stored.
    const struct {
        const char* rows;
        const char* shown;
    } sizes[] = {{"", "2048"}, {"0", "2048"}, {"1024", "1024"}, {"4096", "2048"}};
    for (const auto& s : sizes) {
        // Each case starts from an empty table, so no size from the round before is read.
        exec(QStringLiteral("Delete from PRG_UpDw_Daroder"));
        if (*s.rows != '\0') {
            exec(QStringLiteral("Insert into PRG_UpDw_Daroder (prg_Size) values (%1)").arg(s.rows));
        }
        EXPECT_EQ(LoadProgramOptions().partSizeKb, QString::fromLatin1(s.shown)) << s.rows;
    }
}

TEST_F(OptionsWindowTest, AFailedSaveKeepsTheRowsThatWereThereAndSaysSo) {
    addSync(QStringLiteral("Articoli"));
    addSync(QStringLiteral("Clienti"));
    QString error;
    // Gives Articoli a row in each table, so there is something to lose when the later saves fail.
    // Clienti gets none, which matters at the end.
    ASSERT_TRUE(
        SaveDateFormat(QStringLiteral("Articoli"), false, QStringLiteral("yyyy-mm-dd"), error));
    ASSERT_TRUE(
        SaveSyncPrograms(QStringLiteral("Articoli"), {QStringLiteral("after"), {}, false}, error));
    // the inserts are refused after their deletes ran
    exec(
        QStringLiteral("CREATE TRIGGER refuse_format BEFORE INSERT ON Prg_MainOptions BEGIN "
                       "SELECT RAISE(ABORT, 'refused'); END"));
    exec(
        QStringLiteral("CREATE TRIGGER refuse_program BEFORE INSERT ON PRG_Eseguibile BEGIN "
                       "SELECT RAISE(ABORT, 'refused'); END"));
    // A save deletes the old row and then inserts the new one. With the insert refused by the
    // trigger, the delete has to be undone as well, or the sync would lose the format it had.
    EXPECT_FALSE(SaveDateFormat(QStringLiteral("Articoli"), false, QStringLiteral("dd"), error));
    // The same for the save to every sync, where the name is left empty and the flag is true.
    EXPECT_FALSE(SaveDateFormat({}, true, QStringLiteral("dd"), error));
    EXPECT_FALSE(
        SaveSyncPrograms(QStringLiteral("Articoli"), {QStringLiteral("x"), {}, true}, error));
    // Both earlier values are still there after three refused saves.
    EXPECT_EQ(LoadDateFormat(QStringLiteral("Articoli")), QString("yyyy-mm-dd"));
    EXPECT_EQ(LoadSyncPrograms(QStringLiteral("Articoli")).after, "after");

    // the window reports the failure instead of success
    OptionsWindow window;
    // The triggers are still in place, so both buttons run into the same refusal through the
    // window.
    control<QPushButton>(window, "cmdSalva2").click();
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_EQ(ui.messages.last().prompt, "Salvataggio falito!");
    control<QPushButton>(window, "cmdSalva").click();
    EXPECT_NE(ui.messages.last().prompt, "Salvataggio finito con successo!");
    // Removed so that the last save, which should succeed, can insert again.
    exec(QStringLiteral("Drop trigger refuse_format"));
    exec(QStringLiteral("Drop trigger refuse_program"));
    // every sync, those without a row included, gets the format
    ASSERT_TRUE(SaveDateFormat({}, true, QStringLiteral("dd.mm.yyyy"), error));
    // One row for Articoli, replaced, and one for Clienti, which had none before.
    EXPECT_EQ(single("Select count(*) from Prg_MainOptions where DateType = 'dd.mm.yyyy'").toInt(),
              2);
}

TEST_F(OptionsWindowTest, TheStoreTabShowsTheStoredSettingsKeepsTheWindowOnARefusedLogin) {
    QString error;
    // The comma form is SQL Server's host and port. Nothing is expected to listen on port 1 of the
    // loop-back interface, so connecting fails without a real server.
    ASSERT_TRUE(
        StoreSqlStoreSettings({"127.0.0.1,1", "sa", "segreto", "vendite", "/srv/scambio"}, error));
    // Building the window already tries the stored server, which is where the message checked next
    // comes from.
    OptionsWindow window;
    // the stored server cannot be reached: said once, the stored catalog still shown
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages.first().prompt, "I cannot connect to the server!");
    EXPECT_TRUE(control<QCheckBox>(window, "chkUseSQL").isChecked());
    EXPECT_EQ(control<QLineEdit>(window, "txtServer").text(), "127.0.0.1,1");
    EXPECT_EQ(control<QLineEdit>(window, "txtSharedPath").text(), "/srv/scambio");
    // The list of databases could not be fetched, but the stored name must stay, or a later save
    // would lose it.
    EXPECT_EQ(control<QComboBox>(window, "cboDatabase").currentText(), "vendite");
    auto& password = control<QLineEdit>(window, "txtPassword");
    EXPECT_EQ(password.echoMode(), QLineEdit::Password);
    EXPECT_EQ(password.text(), "segreto");
    // The buttons stay enabled after the failed connection, so the settings can still be corrected
    // or cleared.
    EXPECT_TRUE(control<QPushButton>(window, "cmdSave").isEnabled());
    EXPECT_TRUE(control<QPushButton>(window, "cmdDelete").isEnabled());
    EXPECT_TRUE(control<QPushButton>(window, "cmdImport").isEnabled());
    control<QTabWidget>(window, "SSTab1").setCurrentIndex(4);
    saveScreen(window, QStringLiteral("frmOptions_sql"), QStringLiteral("it"));

    // another login typed, refused by the server: nothing stored, the window stays
    window.show();
    control<QLineEdit>(window, "txtUser").setText(QStringLiteral("altro"));
    control<QLineEdit>(window, "txtSharedPath").clear();
    ui.messages.clear();
    control<QPushButton>(window, "cmdSave").click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages.first().prompt, "I cannot connect to the server!");
    EXPECT_TRUE(window.isVisible());
    // The typed "altro" did not replace the stored user, so the login is tried before anything is
    // written.
    EXPECT_EQ(single("Select prg_user from PRG_SQL").toString(), "sa");
    // the move of the syncs saves first: refused the same way, it opens nothing
    ui.messages.clear();
    // If the move went ahead with a refused login, it would work on settings that were never
    // stored.
    control<QPushButton>(window, "cmdImport").click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages.first().prompt, "I cannot connect to the server!");
    EXPECT_TRUE(window.isVisible());
    // entering the list of databases asks the server again, keeping the typed catalog
    ui.messages.clear();
    // The event is sent straight to the combo box, so the test does not depend on the window
    // system giving it the focus. sendEvent returns after it has been handled, so the message is
    // there for the next check.
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(&control<QComboBox>(window, "cboDatabase"), &focusIn);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages.first().prompt, "I cannot connect to the server!");
    EXPECT_EQ(control<QComboBox>(window, "cboDatabase").currentText(), "vendite");

    // clearing deletes the row at once and empties and disables the fields
    control<QPushButton>(window, "cmdDelete").click();
    // Gone without pressing save: the clear button acts on the table directly.
    EXPECT_EQ(single("Select count(*) from PRG_SQL").toInt(), 0);
    EXPECT_FALSE(control<QCheckBox>(window, "chkUseSQL").isChecked());
    for (const char* box : {"txtServer", "txtUser", "txtPassword", "txtSharedPath"}) {
        EXPECT_TRUE(control<QLineEdit>(window, box).text().isEmpty()) << box;
        EXPECT_FALSE(control<QLineEdit>(window, box).isEnabled()) << box;
    }
    // Both the list and the editable text are emptied; the text alone could still hold the old
    // catalog.
    EXPECT_EQ(control<QComboBox>(window, "cboDatabase").count(), 0);
    EXPECT_EQ(control<QComboBox>(window, "cboDatabase").currentText(), "");
    EXPECT_FALSE(control<QPushButton>(window, "cmdSave").isEnabled());

    // unchecking the box clears a stored row too; saving all empty clears and closes
    ASSERT_TRUE(StoreSqlStoreSettings({"srv", "sa", "", "vendite", ""}, error));
    // The box was left unchecked by the clear button, and setting it to the state it has would
    // signal nothing. It is checked first so that unchecking it is a real change.
    control<QCheckBox>(window, "chkUseSQL").setChecked(true);
    control<QCheckBox>(window, "chkUseSQL").setChecked(false);
    EXPECT_EQ(single("Select count(*) from PRG_SQL").toInt(), 0);
    ASSERT_TRUE(StoreSqlStoreSettings({"srv", "sa", "", "vendite", ""}, error));
    // Enables the fields again, which the clear button had disabled.
    control<QCheckBox>(window, "chkUseSQL").setChecked(true);
    control<QLineEdit>(window, "txtSharedPath").setText(QStringLiteral("/tmp"));
    // click() does nothing on a disabled button, and the checks below would then fail without
    // showing why.
    ASSERT_TRUE(control<QPushButton>(window, "cmdSave").isEnabled());
    control<QPushButton>(window, "cmdSave").click();
    // The server field is still empty, so this save deletes the row stored above without asking a
    // server, and the window closes as after a normal save.
    EXPECT_EQ(single("Select count(*) from PRG_SQL").toInt(), 0);
    EXPECT_FALSE(window.isVisible());

    gstrLanguage = QStringLiteral("english");
    // With no stored row left, this window comes up with the store tab empty; its texts are taken
    // from the language set just before.
    OptionsWindow english;
    control<QTabWidget>(english, "SSTab1").setCurrentIndex(4);
    EXPECT_EQ(control<QPushButton>(english, "cmdDelete").text(), "&Clear");
    saveScreen(english, QStringLiteral("frmOptions_sql"), QStringLiteral("en"));
    gstrLanguage = QStringLiteral("italian");
}

}  // namespace
