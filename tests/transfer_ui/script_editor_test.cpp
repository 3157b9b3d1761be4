#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "corvane/shared/text_colouring.h"
#include "corvane/transfer_ui/default_values.h"
#include "tests/support/controls.h"
#include "tests/support/modal_window.h"
#include "tests/support/scratch.h"
#include "tests/support/screens.h"
#include "tests/transfer_ui/script_editor_fixture.h"

namespace {

// Follows one script in each direction from the lists to the table. The editor names fields by the
// side of the profile they belong to, while the stored text names them by the direction of the
// copy. For a script back the two swap: SourceField("Prezzo") is stored as
// DTSDestination("Prezzo").
TEST_F(ScriptEditorTest, AScriptWrittenFromTheListsIsStoredInTheTaskNamesOfItsDirection) {
    {
        ScriptEditorWindow window(host);
        window.ChooseStoredPane();
        window.SetData();
        // Nothing is stored yet, so the window opens on the general script; this click switches to
        // the user script, which starts as an empty function named after the destination field.
        click(window, "optUserScript");
        EXPECT_EQ(script(window).toPlainText(), QStringLiteral("Function Price()\n\nEnd Function"));
        caretToLine(window, 1);
        choose(window, "lvwDestTransf", QStringLiteral("Price"));
        type(window, QStringLiteral(" = "));
        choose(window, "lvwFunctions", QStringLiteral("Round"));
        EXPECT_EQ(script(window).toPlainText(),
                  QStringLiteral("Function Price()\nDestinationField(\"Price\") = Round( "
                                 "<<expression>> , <<numdecimalplaces>> )\nEnd Function"));
        // The placeholders give way to a text that still lacks the source field. The caret then
        // goes right before the `*`, so the list entry lands there and gives
        // Round(SourceField("Prezzo")* 1.2, 2).
        script(window).setPlainText(QStringLiteral(
            "Function Price()\nDestinationField(\"Price\") = Round(* 1.2, 2)\nEnd Function"));
        QTextCursor cursor = script(window).textCursor();
        cursor.setPosition(static_cast<int>(script(window).toPlainText().indexOf(u'*')));
        script(window).setTextCursor(cursor);
        choose(window, "lvwSourceTransf", QStringLiteral("Prezzo"));
        click(window, "cmdSaveScript");
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
        EXPECT_FALSE(window.scriptChanged());

        // Back to the source: the other names, no table and no field.
        window.NodeClick(node(window, QStringLiteral("1_Price")));
        // The node key with the prefix 1_ stands for the script back of the same mapping, whose
        // function gets the suffix _Back.
        EXPECT_EQ(script(window).toPlainText(),
                  QStringLiteral("Function Price_Back()\n\nEnd Function"));
        caretToLine(window, 1);
        type(window, QStringLiteral("SourceField(\"Prezzo\") = DestinationField(\"Price\") / 1.2"));
        click(window, "cmdSaveScript");
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
        EXPECT_TRUE(saveScreen(window, QStringLiteral("frmScript_script"), QStringLiteral("it")));
    }
    // The editor's line feeds are stored as CR LF. Ids follow the order of saving, and the script
    // back, with tra_ForDest 0, leaves the table and field columns empty.
    EXPECT_EQ(
        transformations(QStringLiteral("tra_Id, tra_ScriptSource, tra_ForDest, "
                                       "tra_ScriptFunction, tra_Using, tra_Table, tra_FieldName")),
        (QStringList{
            QStringLiteral("1|Function Price()\r\nDTSDestination(\"Price\") = "
                           "Round(DTSSource(\"Prezzo\")* 1.2, 2)\r\nEnd "
                           "Function|1|Price|2|Prezzi|Price"),
            QStringLiteral("2|Function Price_Back()\r\nDTSDestination(\"Prezzo\") = "
                           "DTSSource(\"Price\") / 1.2\r\nEnd Function|0|Price_Back|2||")}));
    EXPECT_EQ(host.rows[1].idTransfDest, 1);
    EXPECT_EQ(host.rows[1].idTransf, 2);
    EXPECT_TRUE(host.rows[1].transf);

    // Opened again, the stored script shows in the editor's names, in its own pane.
    gstrLanguage = QStringLiteral("english");
    ScriptEditorWindow window(host);
    window.ChooseStoredPane();
    window.SetData();
    EXPECT_TRUE(control<QRadioButton>(window, "optUserScript").isChecked());
    // isVisibleTo is asked because this window has not been shown at this point, so isVisible
    // would be false for its children.
    EXPECT_TRUE(control<QFrame>(window, "fmUserScript").isVisibleTo(&window));
    EXPECT_EQ(script(window).toPlainText(),
              QStringLiteral("Function Price()\nDestinationField(\"Price\") = "
                             "Round(SourceField(\"Prezzo\")* 1.2, 2)\nEnd Function"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Transformations"));
    EXPECT_TRUE(saveScreen(window, QStringLiteral("frmScript_script"), QStringLiteral("en")));
}

// Both scripts are refused and leave the table empty: the first by the rule that a line must
// assign to the node's own field, the second by the syntax check.
TEST_F(ScriptEditorTest, AScriptThatBreaksTheRulesOrTheSyntaxIsNotStored) {
    ScriptEditorWindow window(host);
    window.SetData();
    // The expected messages are prefixes, since the syntax message goes on with the place of the
    // error. In the first case PriceList begins with the right name, yet it does not count as an
    // assignment to Price.
    const struct {
        const char* text;
        QStringList messages;
    } cases[] = {
        {"Function Price()\nDestinationField(\"PriceList\") = 1\nEnd Function",
         {QStringLiteral(
             "Lo script deve contenere la seguente riga:\nDestinationField(\"Price\") = ")}},
        {"Function Price()\nDestinationField(\"Price\") = (1 +\nEnd Function",
         {QStringLiteral("VBScript - Errore di sintassi:"), QStringLiteral("Salvataggio falito!")}},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        script(window).setPlainText(QString::fromUtf8(c.text));
        click(window, "cmdSaveScript");
        ASSERT_EQ(ui.messages.size(), c.messages.size()) << c.text;
        for (int i = 0; i < c.messages.size(); ++i) {
            EXPECT_TRUE(ui.messages[i].startsWith(c.messages[i])) << ui.messages[i].toStdString();
        }
        EXPECT_TRUE(window.scriptChanged());
    }
    // The list still holds the messages of the last case, whose open bracket stands on the second
    // line of the script.
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("Line: 2")));
    EXPECT_TRUE(transformations(QStringLiteral("tra_Id")).isEmpty());
    EXPECT_EQ(host.rows[1].idTransfDest, 0);

    // The check button tells the same without storing.
    ui.messages.clear();
    // The box still holds the broken script, so the check reports it. One message comes and not
    // two, as there is no failed saving to tell of.
    click(window, "cmdCheck");
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("Column: ")));
    script(window).setPlainText(
        QStringLiteral("Function Price()\nDestinationField(\"Price\") = 1\nEnd Function"));
    click(window, "cmdCheck");
    EXPECT_EQ(ui.messages.last(), QStringLiteral("Nessun errore trovato!"));
    EXPECT_TRUE(transformations(QStringLiteral("tra_Id")).isEmpty());
}

// Each entry is inserted twice, by Enter and by a double click, into the same starting text. The
// resulting text, the caret behind the insertion and the focus back in the script box must agree
// for both.
TEST_F(ScriptEditorTest, EnterInAListInsertsItsEntryAndPressesNoButton) {
    ScriptEditorWindow window(host);
    window.SetData();
    window.show();
    // Any file dialog Enter might open is recorded and closed at once.
    QStringList modals;
    // A modal dialog would hold the test inside its own event loop. The timer still fires there,
    // so it can note the dialog's name and close it.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&modals] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modals.append(modal->objectName());
            static_cast<QDialog*>(modal)->reject();
        }
    });
    watch.start(20);
    const QString start = QStringLiteral("Function Price()\n\nEnd Function");
    const struct {
        const char* list;
        const char* entry;
        const char* inserted;
    } cases[] = {
        {"lvwFunctions", "Loop", "Loop"},
        {"lvwFunctions", "Abs", "Abs( <<number>> )"},
        {"lvwDestTransf", "Cost", "DestinationField(\"Cost\")"},
        {"lvwSourceTransf", "Sconto", "SourceField(\"Sconto\")"},
    };
    for (const auto& c : cases) {
        auto& list = control<QListWidget>(window, c.list);
        const QString inserted = QString::fromUtf8(c.inserted);
        const QString expected = QStringLiteral("Function Price()\n%1\nEnd Function").arg(inserted);
        for (const bool doubleClick : {false, true}) {
            script(window).setPlainText(start);
            caretToLine(window, 1);
            list.setCurrentItem(
                list.findItems(QString::fromUtf8(c.entry), Qt::MatchExactly).first());
            list.setFocus();
            if (doubleClick) {
                // An item view gets its mouse events on the viewport, so the item's centre is
                // taken in viewport coordinates and the events go there.
                const QPointF at = list.visualItemRect(list.currentItem()).center();
                for (const QEvent::Type type :
                     {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                      QEvent::MouseButtonDblClick}) {
                    QMouseEvent mouse(
                        type, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
                    QApplication::sendEvent(list.viewport(), &mouse);
                }
            } else {
                QTest::keyClick(&list, Qt::Key_Return);
            }
            EXPECT_EQ(script(window).toPlainText(), expected) << c.entry << doubleClick;
            EXPECT_EQ(script(window).textCursor().position(), 17 + inserted.size()) << c.entry;
            EXPECT_EQ(window.focusWidget(), &script(window)) << c.entry;
        }
        // With nothing selected, Enter inserts nothing.
        script(window).setPlainText(start);
        // Clearing the selection leaves the current item in place, so this shows that Enter goes
        // by the selection.
        list.clearSelection();
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Enter);
        EXPECT_EQ(script(window).toPlainText(), start) << c.list;
    }
    // Enter in the script box is a line break.
    script(window).setPlainText(start);
    caretToLine(window, 1);
    script(window).setFocus();
    QTest::keyClick(&script(window), Qt::Key_Return);
    EXPECT_EQ(script(window).toPlainText(), QStringLiteral("Function Price()\n\n\nEnd Function"));
    QApplication::processEvents();
    EXPECT_TRUE(modals.isEmpty()) << modals.join(u',').toStdString();
    // In a QDialog, Enter presses the default button or an auto-default one, so no button may be
    // either.
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->autoDefault() || button->isDefault())
            << button->objectName().toStdString();
    }
}

// Here `answers` picks the path: empty means No, which drops the text, while true means save
// first, and a save that is refused stops the move to the other node.
TEST_F(ScriptEditorTest, LeavingAChangedScriptAsksWhetherToStoreIt) {
    ScriptEditorWindow window(host);
    window.SetData();
    // A change of letter case alone is no change.
    script(window).setPlainText(QStringLiteral("FUNCTION PRICE()\n\nEND FUNCTION"));
    window.NodeClick(node(window, QStringLiteral("Cost")));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(script(window).toPlainText(), QStringLiteral("Function Cost()\n\nEnd Function"));

    // No drops the change, also when the shown node is clicked again.
    type(window, QStringLiteral("' note"));
    window.NodeClick(node(window, QStringLiteral("Cost")));
    EXPECT_EQ(questions, QStringList{QStringLiteral("Si desidera salvare il script?")});
    EXPECT_EQ(script(window).toPlainText(), QStringLiteral("Function Cost()\n\nEnd Function"));

    // Yes with a script the rules refuse keeps the text and its node.
    type(window, QStringLiteral("' note"));
    answers = {true};
    window.NodeClick(node(window, QStringLiteral("Price")));
    EXPECT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(script(window).toPlainText().contains(QStringLiteral("' note")));
    EXPECT_EQ(control<QTreeWidget>(window, "tvwScripts").currentItem()->text(0),
              QStringLiteral("Cost"));

    // Yes with a sound script stores it and goes on.
    script(window).setPlainText(
        QStringLiteral("Function Cost()\nDestinationField(\"Cost\") = 0\nEnd Function"));
    answers = {true};
    window.NodeClick(node(window, QStringLiteral("Price")));
    EXPECT_EQ(transformations(QStringLiteral("tra_FieldName, tra_Using")),
              QStringList{QStringLiteral("Cost|2")});
    EXPECT_EQ(host.rows[2].idTransfDest, 1);
    EXPECT_EQ(script(window).toPlainText(), QStringLiteral("Function Price()\n\nEnd Function"));

    // Closing with a changed script asks too; Cancel drops it without a question.
    type(window, QStringLiteral("' note"));
    // Cleared so that the count below covers closing alone; `answers` is used up by now, so the
    // question gets No.
    questions.clear();
    window.show();
    window.close();
    EXPECT_EQ(questions.size(), 1);
}

// With lines selected, Tab and Backspace work on whole lines; without a selection Backspace
// deletes one character as usual.
TEST_F(ScriptEditorTest, KeysIndentAndOutdentTheSelectedLines) {
    ScriptEditorWindow window(host);
    window.SetData();
    QPlainTextEdit& box = script(window);
    box.setPlainText(QStringLiteral("Function Price()\nx = 1\ny = 2\nEnd Function"));
    QTextCursor cursor = box.textCursor();
    // Offset 18 is right after x and 24 right after y, so both lines are only partly selected and
    // still move as a whole.
    cursor.setPosition(18);
    cursor.setPosition(24, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
    key(box, Qt::Key_Tab);
    EXPECT_EQ(box.toPlainText(),
              QStringLiteral("Function Price()\n\tx = 1\n\ty = 2\nEnd Function"));
    // This relies on the selection being kept after Tab; otherwise Backspace would take out a
    // single character.
    key(box, Qt::Key_Backspace);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("Function Price()\nx = 1\ny = 2\nEnd Function"));
    cursor = box.textCursor();
    // Setting the position without KeepAnchor drops the selection, so the next Backspace removes
    // just the x before the caret.
    cursor.setPosition(18);
    box.setTextCursor(cursor);
    key(box, Qt::Key_Backspace);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("Function Price()\n = 1\ny = 2\nEnd Function"));
}

// One save writes two transformations, one for each of the two general scripts chosen.
// tra_GeneralFunction holds the chosen name, and tra_Using is 0, where a script of the operator's
// own has 2.
TEST_F(ScriptEditorTest, AGeneralScriptIsStoredForEachDirectionAndChosenAgainWhenReopened) {
    {
        ScriptEditorWindow window(host);
        window.ChooseStoredPane();
        window.SetData();
        EXPECT_TRUE(control<QFrame>(window, "fmGeneralScript").isVisibleTo(&window));
        EXPECT_EQ(control<QLabel>(window, "lblDestField").text(), QStringLiteral("Price"));
        EXPECT_EQ(control<QComboBox>(window, "cboSourceTable").currentText(),
                  QStringLiteral("Listino"));
        // The mapping names Prezzo; another field is chosen to show that the script reads the one
        // in the box, as the DTSSource("Sconto") checked below proves.
        control<QComboBox>(window, "cboSourceField").setCurrentText(QStringLiteral("Sconto"));
        EXPECT_EQ(control<QLabel>(window, "lblSType").text(), QStringLiteral("Numeric"));
        control<QComboBox>(window, "cboGenScripts")
            .setCurrentText(QStringLiteral("String to Numeric"));
        control<QComboBox>(window, "cboGenScriptsToSource")
            .setCurrentText(QStringLiteral("Numeric to string"));
        EXPECT_TRUE(saveScreen(window, QStringLiteral("frmScript_general"), QStringLiteral("it")));
        click(window, "cmdSave");
        EXPECT_FALSE(window.isVisible());
    }
    const QStringList stored =
        transformations(QStringLiteral("tra_ForDest, tra_ScriptFunction, tra_Using, "
                                       "tra_GeneralFunction, tra_Table, tra_FieldName"));
    EXPECT_EQ(stored, (QStringList{QStringLiteral("1|Price|0|String to Numeric|Prezzi|Price"),
                                   QStringLiteral("0|Price_Back|0|Numeric to string||")}));
    const QStringList scripts = transformations(QStringLiteral("tra_ScriptSource"));
    ASSERT_EQ(scripts.size(), 2);
    EXPECT_TRUE(
        scripts[0].startsWith(QStringLiteral("Dim aaPrice\r\nFunction Price()\r\n    if "
                                             "Not IsNumeric(DTSSource(\"Sconto\")) then")))
        << scripts[0].toStdString();
    EXPECT_EQ(host.rows[1].idTransfDest, 1);
    EXPECT_EQ(host.rows[1].idTransf, 2);

    host.rows[1].source = QStringLiteral("Sconto");
    gstrLanguage = QStringLiteral("english");
    ScriptEditorWindow window(host);
    window.ChooseStoredPane();
    window.SetData();
    EXPECT_TRUE(control<QRadioButton>(window, "optUseExistingScripts").isChecked());
    EXPECT_EQ(control<QComboBox>(window, "cboGenScripts").currentText(),
              QStringLiteral("String to Numeric"));
    EXPECT_EQ(control<QComboBox>(window, "cboGenScriptsToSource").currentText(),
              QStringLiteral("Numeric to string"));
    EXPECT_EQ(control<QComboBox>(window, "cboSourceField").currentText(), QStringLiteral("Sconto"));
    EXPECT_EQ(control<QPushButton>(window, "cmdSave").text(), QStringLiteral("&Save / Exit"));
    EXPECT_TRUE(saveScreen(window, QStringLiteral("frmScript_general"), QStringLiteral("en")));
}

TEST_F(ScriptEditorTest, DefaultValuesAreStoredAsLiteralsOfFieldsNotFedOtherwise) {
    // A profile that carries nothing back gets no default values for its source, so the frame of
    // the source side is expected to be hidden.
    host.back = false;
    ScriptEditorWindow window(host);
    window.SetData();
    click(window, "optDefaultvalue");
    EXPECT_FALSE(control<QFrame>(window, "fmSource_1").isVisibleTo(&window));
    auto& fields = control<QTreeWidget>(window, "lvwDest");
    const auto select = [&fields](const QString& name) {
        fields.setCurrentItem(fields.findItems(name, Qt::MatchExactly).first());
    };
    auto& value = control<QLineEdit>(window, "txtDDef");

    select(QStringLiteral("Sconto"));
    // A decimal comma is accepted and stored as a point: 12,5 becomes 12.5.
    value.setText(QStringLiteral("12,5"));
    click(window, "cmdSaveDest");
    // This text is not saved; moving to Cost and back must bring up the stored value again.
    value.setText(QStringLiteral("abc"));
    select(QStringLiteral("Cost"));
    select(QStringLiteral("Sconto"));
    EXPECT_EQ(value.text(), QStringLiteral("12.5"));

    // A mapped field, or a value that is no number, is refused and stores nothing.
    select(QStringLiteral("Price"));
    value.setText(QStringLiteral("3"));
    click(window, "cmdSaveDest");
    select(QStringLiteral("Cost"));
    value.setText(QStringLiteral("tre"));
    click(window, "cmdSaveDest");
    EXPECT_EQ(ui.messages,
              (QStringList{QStringLiteral("Hai già impostato la sincronizzazione di questo campo. "
                                          "Prima cancellare/cambiare le impostazioni esistenti!"),
                           QStringLiteral("Dati invalidi !")}));
    EXPECT_TRUE(value.text().isEmpty());

    platform::ado::Recordset rst;
    ASSERT_TRUE(rst.Open(QStringLiteral("Select def_Id, def_IdConn, def_FldName, def_TableName, "
                                        "def_Value, def_ToDest from App_DefaultValues"),
                         *gcnnSyncDB));
    ASSERT_FALSE(rst.Eof());
    QStringList row;
    for (int i = 0; i < rst.FieldCount(); ++i) {
        row.append(rst.Value(i).toString());
    }
    EXPECT_EQ(row.join(u'|'), QStringLiteral("7|2|Sconto|Prezzi|12.5|S"));
    rst.MoveNext();
    EXPECT_TRUE(rst.Eof());
    rst.Close();
    EXPECT_TRUE(saveScreen(window, QStringLiteral("frmScript_defaults"), QStringLiteral("it")));

    select(QStringLiteral("Sconto"));
    click(window, "cmdDelDest");
    EXPECT_TRUE(value.text().isEmpty());
    // Both are set before the second window is built, so it comes up with the source side and in
    // English.
    host.back = true;
    gstrLanguage = QStringLiteral("english");
    ScriptEditorWindow english(host);
    english.SetData();
    click(english, "optDefaultvalue");
    EXPECT_EQ(control<QTreeWidget>(english, "lvwSource").headerItem()->text(1),
              QStringLiteral("Type"));
    EXPECT_TRUE(saveScreen(english, QStringLiteral("frmScript_defaults"), QStringLiteral("en")));
}

// Transformations 1 and 2 belong to the mapping Price, 3 to no relation. Filling the window
// deletes 3 and must leave 2, though its direction is switched off at the moment.
TEST_F(ScriptEditorTest, OpeningKeepsEveryTransformationARelationStillRefersTo) {
    for (int id : {1, 2, 3}) {
        ASSERT_TRUE(gcnnSyncDB->Execute(
            QStringLiteral("Insert into App_Transformations (tra_Profile, tra_Id, tra_ForDest) "
                           "values (7, %1, %2)")
                .arg(id)
                .arg(id == 2 ? 0 : 1)));
    }
    host.rows[1].idTransfDest = 1;
    host.rows[1].idTransf = 2;
    host.back = false;  // for now: the operator may turn the profile two-way again
    ScriptEditorWindow window(host);
    window.SetData();
    EXPECT_EQ(transformations(QStringLiteral("tra_Id")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(ScriptEditorTest, TheWizardOpensTheEditorOnThePaneOfTheStoredTransformation) {
    // Registers the editor as what OpenScriptEditor opens; the registration is global and is taken
    // back at the end of the test.
    InstallScriptEditor();
    ASSERT_TRUE(gcnnSyncDB->Execute(
        QStringLiteral("Insert into App_Transformations (tra_Profile, tra_Id, tra_ForDest, "
                       "tra_Using, tra_ScriptSource) values (7, 4, 1, 2, 'Function Price()')")));
    host.rows[1].idTransfDest = 4;
    // Starts as false, so the test also fails when the window does not appear.
    bool userPane = false;
    // Has to be set up before the editor opens, as OpenScriptEditor returns once the modal window
    // has closed; the click on cmdAnnullas closes it.
    WhenModalShown(QStringLiteral("frmScript"), [&userPane](QWidget& window) {
        userPane = control<QRadioButton>(window, "optUserScript").isChecked() &&
                   script(window).toPlainText() == QStringLiteral("Function Price()");
        click(window, "cmdAnnullas");
    });
    EXPECT_TRUE(OpenScriptEditor(nullptr, host));
    EXPECT_TRUE(userPane);
    SetScriptEditorOpener({});
}

}  // namespace

namespace {

// Sends a left-button event to the widget itself at height 5, with x counted from its left edge.
// Passing LeftButton in `buttons` makes a move a drag, NoButton a plain move.
void mouse(QWidget& target, QEvent::Type type, int x, Qt::MouseButtons buttons) {
    const QPointF at(x, 5);
    QMouseEvent event(type, at, target.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

// The pointer is an override cursor of the whole application, so a window that set it must take it
// off, both when the mouse moves on to the script box and when the window is destroyed.
TEST_F(ScriptEditorTest, TheBarsShareThePaneAndThePointerIsGivenBack) {
    {
        ScriptEditorWindow window(host);
        window.SetData();
        window.show();
        auto& left = control<QFrame>(window, "fmleft");
        auto& box = script(window);
        const int boxBefore = box.x();
        // Drags far past the left edge, so the bar stops at its lower limit of 1200 twips turned
        // into pixels.
        mouse(left, QEvent::MouseMove, -500, Qt::LeftButton);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
        EXPECT_EQ(left.x(), 1200 / kTwipsPerPixel);
        EXPECT_EQ(box.x(), boxBefore);  // the box follows on release only
        mouse(left, QEvent::MouseButtonRelease, 0, Qt::NoButton);
        EXPECT_EQ(box.x(), left.x() + left.width());
        EXPECT_EQ(control<QTreeWidget>(window, "tvwScripts").width(), left.x() - 5);

        // Over the script box the pointer is the usual one again.
        mouse(left, QEvent::MouseMove, 1, Qt::NoButton);
        mouse(*box.viewport(), QEvent::MouseMove, 10, Qt::NoButton);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Sets the pointer again on purpose: the window is destroyed with it in force, and the
        // check after the block shows that it is gone.
        mouse(left, QEvent::MouseMove, 1, Qt::NoButton);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);

        // The script box has the script colouring.
        EXPECT_NE(box.document()->findChild<ScriptHighlighter*>(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace

namespace {

// A source field counts as fed when a relation has it as its source or when a stored script back
// assigns to it; names are compared without regard to case.
TEST_F(ScriptEditorTest, ASourceFieldIsFedByARelationOrByAScriptBack) {
    // The first script assigns to Sconto, in other letter case, and just reads Cost. The second
    // runs towards the destination, so its assignment to Codice2 feeds no source field.
    ASSERT_TRUE(gcnnSyncDB->Execute(QStringLiteral(
        "Insert into App_Transformations (tra_Profile, tra_Id, tra_ForDest, tra_ScriptSource) "
        "values (7, 1, 0, 'Function Cost_Back()' || char(13, 10) || 'x = DTSSource(\"Cost\")' || "
        "char(13, 10) || 'dtsdestination(\"Sconto\") = x' || char(13, 10) || 'End Function'), "
        "(7, 2, 1, 'DTSDestination(\"Codice2\") = 1')")));
    const struct {
        const char* field;
        bool fed;
    } cases[] = {{"Prezzo", true},   {"SCONTO", true}, {"Codice", true},
                 {"Codice2", false}, {"Cost", false},  {"Listino", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(SourceFieldIsFed(7, host.rows, QString::fromLatin1(c.field)), c.fed) << c.field;
    }
    EXPECT_TRUE(DestinationFieldIsFed(host.rows, QStringLiteral("price")));
    EXPECT_FALSE(DestinationFieldIsFed(host.rows, QStringLiteral("Cost")));
    // An id in the relation is enough: no transformation 3 is stored, and the function is given
    // nothing but the rows and the name.
    host.rows[2].idTransfDest = 3;
    EXPECT_TRUE(DestinationFieldIsFed(host.rows, QStringLiteral("Cost")));
}

}  // namespace

namespace {

// Saves, empties the box and loads again: the file holds CR LF and UTF-8, the box gets plain line
// feeds back.
TEST_F(ScriptEditorTest, AScriptGoesToATextFileAndComesBack) {
    ScriptEditorWindow window(host);
    window.SetData();
    window.show();
    const QString path = scratchPath(QStringLiteral("price.txt"));
    // A file left from an earlier run must not make the check pass.
    QFile::remove(path);
    const QString text =
        QStringLiteral("Function Price()\nDestinationField(\"Price\") = 1\nEnd Function");
    script(window).setPlainText(text);
    QList<bool> asked;  // true: asked for a file to save to
    // Takes the place of the file dialogs; it returns the same path for saving and for loading,
    // and notes which was asked.
    window.setTextFileChooser([&](bool save) {
        asked.append(save);
        return path;
    });
    click(window, "cmdSSave");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QString(text).replace(u'\n', QStringLiteral("\r\n")).toUtf8());

    script(window).clear();
    click(window, "cmdRLoad");
    EXPECT_EQ(script(window).toPlainText(), text);
    // A loaded text is not stored in the configuration yet, so it counts as changed.
    EXPECT_TRUE(window.scriptChanged());
    EXPECT_EQ(asked, (QList<bool>{true, false}));
}

}  // namespace
