/*
 * Drives the profile wizard and its script editor through their real controls, then checks what
 * was stored and what a run of the profile does to the destination database. The fixture prepares
 * a source and a destination, registers both as connections, and records messages instead of
 * showing them, so an empty message list means nothing was reported. Modal windows are handled by
 * callbacks registered before the action that opens them. The first test goes from wizard to
 * stored rows to moved data; the second checks the table lists and the suggested CREATE TABLE
 * statements.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/transfer_ui/profile_list_window.h"
#include "corvane/transfer_ui/profile_wizard.h"
#include "corvane/transfer_ui/script_editor.h"
#include "platform/ado/recordset.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/controls.h"
#include "tests/support/modal_window.h"
#include "tests/support/recording_ui.h"
#include "tests/transfer/profile_fixture.h"
#include "tests/transfer_ui/wizard_driver.h"

namespace {

// A two-way profile made through the wizard from a SQLite file (articoli) to a MariaDB
// database reached through ODBC (prodotti, other column names), then run as `corvane /NAME/n`.
class WizardEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        gblnSilentMode = false;
        gblnAppRunning = true;
        home_ = std::make_unique<ProfileHome>(QStringLiteral("wizard_end_to_end"));
        // Answers yes to each question without showing a box, which would otherwise wait for a
        // user. The callback holds this fixture's pointer, so TearDown has to remove it.
        SetQuestionBoxForTesting([this](const QString& prompt, int) {
            questions << prompt;
            return true;
        });
        const QString source = NewJetFile(QStringLiteral("wizard_end_to_end.db"));
        QString error;
        // An empty result means failure, with the reason in error. The ASSERT then ends SetUp and
        // the test body is skipped, though TearDown still runs.
        const QString odbc = createSourceDatabase(kSources[0], QStringLiteral("wizard"), &error);
        ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
        // The ODBC string is quoted as one property, so that semicolons inside it do not split the
        // outer connection string.
        const QString destination =
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
        ASSERT_TRUE(source_.Open(source));
        ASSERT_TRUE(destination_.Open(destination)) << destination_.LastError().toStdString();
        // The three columns here feed cod, descrizione and costo. The destination's two extra
        // columns have no counterpart: etichetta gets its value from a script and reparto from a
        // default.
        exec(source_,
             "CREATE TABLE articoli (codice varchar(10) NOT NULL PRIMARY KEY, "
             "nome varchar(50), prezzo double)");
        exec(source_, "INSERT INTO articoli VALUES ('A1', 'Vite', 1.5)");
        // The accented letters check that text outside ASCII survives the transfer and is
        // upper-cased by the script.
        exec(source_, "INSERT INTO articoli VALUES ('A2', 'Dado àè', 2.25)");
        exec(destination_,
             "CREATE TABLE prodotti (cod varchar(10) NOT NULL PRIMARY KEY, "
             "descrizione varchar(50), costo double, etichetta varchar(80), reparto varchar(20))");
        // The ids and quoting marks matter later: the stored default value refers to connection 2,
        // and the suggested statements quote names with brackets for the first connection and
        // backquotes for the second.
        home_->addConnection(1, source, QStringLiteral("["), QStringLiteral("]"));
        home_->addConnection(2, destination, QStringLiteral("`"), QStringLiteral("`"));
    }
    void TearDown() override {
        // Both hooks are emptied whether or not the test set them, so no callback into this
        // fixture outlives it.
        SetQuestionBoxForTesting({});
        SetScriptEditorOpener({});
        source_.Close();
        destination_.Close();
        home_.reset();
    }

    // Chooses the entry of an editor's list (its activation: Enter or a double click).
    static void ChooseEntry(QWidget& editor, const char* list, const QString& text) {
        auto& widget = control<QListWidget>(editor, list);
        const auto found = widget.findItems(text, Qt::MatchExactly);
        // Requires exactly one match. A failure here returns only from this helper, and the caller
        // goes on.
        ASSERT_EQ(found.size(), 1) << list << ": " << text.toStdString();
        widget.setCurrentItem(found.first());
        // The signal is emitted directly, with no mouse event behind it. The item is made current
        // first, so a handler that reads the current item finds the same one.
        emit widget.itemDoubleClicked(found.first());
    }
    // Types at the caret.
    static void Type(QPlainTextEdit& box, const QString& text) {
        // textCursor() returns a copy. Inserting moves that copy behind the new text, and setting
        // it back moves the box's own caret, which the next insertion starts from.
        QTextCursor caret = box.textCursor();
        caret.insertText(text);
        box.setTextCursor(caret);
    }
    // The rows of a query on SyncDB.mdb, "a|b" for each, one a line.
    static std::string SyncRows(const char* sql) {
        QStringList rows;
        platform::ado::Recordset rs;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(rs.Open(QString::fromLatin1(sql), *gcnnSyncDB)) << sql;
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList values;
            for (int i = 0; i < rs.FieldCount(); ++i) {
                values << rs.Value(i).toString();
            }
            rows << values.join(u'|');
        }
        return rows.join(u'\n').toStdString();
    }

    static void exec(platform::ado::Connection& c, const char* sql) {
        // Ends only this helper on failure; statements after the call still run, but the test is
        // marked as failed.
        ASSERT_TRUE(c.Execute(QString::fromUtf8(sql)))
            << sql << ": " << c.LastError().toStdString();
    }
    // The label's script written from the lists and the catalogue, and a default value for
    // the department, as the operator does in the editor.
    static void WriteInEditor(QWidget& editor) {
        // Builds one script line step by step, then stores a default value. Each step relies on
        // the caret left by the one before, so the order matters.
        click(editor, "optUserScript");
        auto& box = control<QPlainTextEdit>(editor, "rtbScript");
        QTextCursor caret = box.textCursor();
        // Blocks count from 0, so block 1 is the blank second line between the Function line and
        // End Function.
        caret.setPosition(box.document()->findBlockByNumber(1).position());
        box.setTextCursor(caret);
        ChooseEntry(editor, "lvwDestTransf", QStringLiteral("etichetta"));
        Type(box, QStringLiteral(" = "));
        ChooseEntry(editor, "lvwFunctions", QStringLiteral("UCase"));
        // The catalogue's placeholder is replaced by the source field chosen from the list.
        const QString text = box.toPlainText();
        caret = box.textCursor();
        caret.setPosition(static_cast<int>(text.indexOf(QStringLiteral("<<string>>"))));
        // The first setPosition drops any selection, and this one extends from there over
        // "<<string>>", 2 + 6 + 2 = 10 characters. The field chosen next replaces the selection.
        caret.setPosition(caret.position() + 10, QTextCursor::KeepAnchor);
        box.setTextCursor(caret);
        ChooseEntry(editor, "lvwSourceTransf", QStringLiteral("nome"));
        caret = box.textCursor();
        // After the replacement the caret is still inside the parentheses of UCase. Without this
        // move the rest of the expression would become part of its argument.
        caret.movePosition(QTextCursor::EndOfLine);
        box.setTextCursor(caret);
        Type(box, QStringLiteral(" & \"-\" & "));
        ChooseEntry(editor, "lvwSourceTransf", QStringLiteral("codice"));
        click(editor, "cmdSaveScript");

        click(editor, "optDefaultvalue");
        auto& fields = control<QTreeWidget>(editor, "lvwDest");
        // value(0) gives a null pointer when nothing matches, where first() would need a non-empty
        // list.
        fields.setCurrentItem(
            fields.findItems(QStringLiteral("reparto"), Qt::MatchExactly).value(0));
        control<QLineEdit>(editor, "txtDDef").setText(QStringLiteral("Ferramenta"));
        click(editor, "cmdSaveDest");
        // A "<" left in the script would mean a catalogue placeholder was never filled in.
        EXPECT_EQ(control<QPlainTextEdit>(editor, "rtbScript").toPlainText().count(u'<'), 0);
    }

    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection source_;
    platform::ado::Connection destination_;
    RecordingUi ui_;
    // Declared after ui_ because it is built from it; members are destroyed in reverse, so ui_
    // also outlives it.
    ScopedShellUi scopedUi_{ui_};
    QStringList questions;
};

TEST_F(WizardEndToEnd, AProfileMadeInTheWizardMovesTheRowsWithItsScriptApplied) {
    InstallScriptEditor();
    // Registered ahead of time because a modal window holds up the call that opens it until the
    // window closes. The callback therefore does the whole editing session and must end with the
    // window closed.
    WhenModalShown(QStringLiteral("frmScript"), [this](QWidget& editor) {
        WriteInEditor(editor);
        EXPECT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join(u'\n').toStdString();
        editor.close();
        // A script the editor would not store keeps it open: the test ends it.
        if (editor.isVisible()) {
            static_cast<QDialog&>(editor).done(QDialog::Rejected);
        }
    });
    {
        // The inner block destroys the wizard before the stored rows are read.
        ProfileWizard wizard;
        wizard.show();
        DriveToDestination(wizard, QStringLiteral("Listino"), 1, QStringLiteral("c1"),
                           QStringLiteral("articoli"), QStringLiteral("c2"),
                           QStringLiteral("prodotti"));
        click(wizard, "cmdAvanti3");
        // One row for each column of prodotti. The pairing below looks rows up by destination
        // name, so their order does not matter.
        ASSERT_EQ(control<QTableWidget>(wizard, "tdbgRel").rowCount(), 5)
            << ui_.messages.join(u'\n').toStdString();
        Pair(wizard, "cod", "codice");
        Pair(wizard, "descrizione", "nome");
        Pair(wizard, "costo", "prezzo");
        // Column 1 holds the transformation flag. This row is given no source field, since its
        // script names the fields it reads.
        control<QTableWidget>(wizard, "tdbgRel")
            .item(RelationRow(wizard, "etichetta"), 1)
            ->setCheckState(Qt::Checked);
        // Checked before finishing, so that a complaint about the pairing is not mistaken for one
        // about saving.
        ASSERT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join(u'\n').toStdString();
        click(wizard, "cmdFine");
        ASSERT_EQ(wizard.result(), QDialog::Accepted) << ui_.messages.join(u'\n').toStdString();
    }
    // The script typed with the editor's field names is stored under the DTS names, with CRLF line
    // ends.
    EXPECT_EQ(
        SyncRows("Select tra_ScriptSource, tra_ForDest, tra_ScriptFunction, tra_Using from "
                 "App_Transformations where tra_Profile = 1"),
        "Function etichetta()\r\nDTSDestination(\"etichetta\") = UCase( DTSSource(\"nome\") ) "
        "& \"-\" & DTSSource(\"codice\")\r\nEnd Function|1|etichetta|2");
    // The typed Ferramenta is stored as a quoted string literal, tied to connection 2 and its
    // table.
    EXPECT_EQ(SyncRows("Select def_IdConn, def_FldName, def_TableName, def_Value, def_ToDest from "
                       "App_DefaultValues where def_Id = 1"),
              "2|reparto|prodotti|'Ferramenta'|S");
    ProfileListWindow list;
    auto& profiles = control<QListWidget>(list, "lvwSyncs");
    ASSERT_EQ(profiles.count(), 1);
    EXPECT_EQ(profiles.item(0)->text(), QStringLiteral("Listino"));

    CloseLocalConnections();
    // Stops the test on a non-zero result and prints the logs, as comparing rows after a failed
    // run would say little.
    ASSERT_EQ(home_->runUnattended(QStringLiteral("Listino")), 0) << home_->logs().toStdString();
    // For A1 the script gives UCase("Vite"), a dash and the code: VITE-A1. The code is appended
    // outside UCase.
    EXPECT_EQ(Lines(destination_, QStringLiteral("SELECT cod, descrizione, costo, etichetta FROM "
                                                 "prodotti ORDER BY cod"))
                  .join(u'\n')
                  .toStdString(),
              "A1|Vite|1.5|VITE-A1\nA2|Dado àè|2.25|DADO ÀÈ-A2");
}

// The wizard's lists and new-table suggestion over the MariaDB data source: its own
// database's tables only, a statement typed for either side, and a table made meanwhile
// listed once the data source is chosen again.
TEST_F(WizardEndToEnd, AnOdbcDatabaseListsItsOwnTablesAndItsColumnsForANewTable) {
    const auto listed = [](QWidget& wizard, const char* list) {
        QStringList names;
        auto& combo = control<QComboBox>(wizard, list);
        for (int i = 0; i < combo.count(); ++i) {
            names << combo.itemText(i);
        }
        return names;
    };
    // The click returns only after the callback has copied the statement and dismissed the window,
    // so shown is filled by then. If no window appears it stays empty and the comparison fails.
    const auto suggestion = [](QWidget& wizard) {
        QString shown;
        WhenModalShown(QStringLiteral("frmQuery"), [&shown](QWidget& query) {
            shown = control<QTextEdit>(query, "rtbSQL").toPlainText();
            static_cast<QDialog&>(query).done(QDialog::Rejected);
        });
        click(wizard, "cmdCreate");
        return shown;
    };
    ProfileWizard wizard;
    wizard.show();
    control<QLineEdit>(wizard, "txtProfile").setText(QStringLiteral("Ritorno"));
    control<QComboBox>(wizard, "cboType").setCurrentIndex(1);
    click(wizard, "cmdAvanti1");
    // The MariaDB connection is the source this time, the reverse of the first test.
    Choose(wizard, "cboConns", QStringLiteral("c2"));
    EXPECT_EQ(listed(wizard, "cboSource1"), QStringList{QStringLiteral("prodotti")});
    Choose(wizard, "cboSource1", QStringLiteral("prodotti"));
    click(wizard, "cmdAvanti2");

    Choose(wizard, "cboConnD", QStringLiteral("c1"));
    // The window shows the statement's line break as one.
    EXPECT_EQ(suggestion(wizard).toStdString(),
              "Create table [prodotti] \n ( [cod] Text(10) not null,  [descrizione] Text(50) "
              "null,  [costo] double null,  [etichetta] Text(80) null,  [reparto] Text(20) null, "
              "PRIMARY KEY ([cod]) )");
    // MariaDB keeps its own types, each holding every value of its column.
    Choose(wizard, "cboConnD", QStringLiteral("c2"));
    EXPECT_EQ(
        suggestion(wizard).toStdString(),
        "Create table `prodotti` \n (`cod` VARCHAR(10) not null, `descrizione` VARCHAR(50) "
        "null, `costo` DOUBLE null, `etichetta` VARCHAR(80) null, `reparto` VARCHAR(20) null, "
        "PRIMARY KEY (`cod`) )");
    EXPECT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join(u'\n').toStdString();

    Choose(wizard, "cboDest1", QStringLiteral("prodotti"));
    // Created through the fixture's own connection, after the wizard has filled its list.
    exec(destination_, "CREATE TABLE listino (cod varchar(10) NOT NULL PRIMARY KEY)");
    auto& connections = control<QComboBox>(wizard, "cboConnD");
    // Choosing the same entry again leaves the index unchanged, so setCurrentIndex would signal
    // nothing. Emitting activated reproduces what a user's repeated choice sends.
    emit connections.activated(connections.currentIndex());
    // The comparison includes order, so the new table must come before prodotti.
    EXPECT_EQ(listed(wizard, "cboDest1"),
              QStringList({QStringLiteral("listino"), QStringLiteral("prodotti")}));
    // Refilling the list must not lose the table already chosen.
    EXPECT_EQ(control<QComboBox>(wizard, "cboDest1").currentText(), QStringLiteral("prodotti"));
    wizard.reject();
}

}  // namespace
