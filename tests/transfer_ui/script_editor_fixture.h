/*
 * Gives the script editor tests a profile to edit and the means to see what the editor did with
 * it. The host hands the editor a field mapping held in memory and writes transformations to the
 * global configuration database, so a test can compare the ids left in the mapping with the stored
 * rows. Messages and questions go to recorders, which keeps a test from waiting on a box. The
 * static helpers work on a window through child widgets found by object name. Set-up has to open
 * the databases first, because the host's writes go through gcnnSyncDB.
 */
#pragma once

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTreeWidget>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/transfer_ui/script_editor.h"
#include "corvane/transfer_ui/script_editor_host.h"
#include "platform/ado/recordset.h"
#include "tests/support/recording_ui.h"
#include "tests/support/template_databases.h"

// Stands in for the profile wizard: a profile 7 from the table Listino (fields Codice,
// Prezzo, Sconto) to the table Prezzi (Codice, Price, Cost, Sconto), mapping Codice to Codice
// and Prezzo to Price; the transformations go to the normal-sync database as the wizard
// stores them.
class StandInHost : public ScriptEditorHost {
  public:
    StandInHost() {
        const auto relation = [](const char* dest, const char* source) {
            ProfileRelationRow row;
            row.dest = QString::fromLatin1(dest);
            row.source = QString::fromLatin1(source);
            return row;
        };
        // Cost and Sconto start without a source, so a test can feed them by a script or a default
        // value.
        rows = {relation("Codice", "Codice"), relation("Price", "Prezzo"), relation("Cost", ""),
                relation("Sconto", "")};
        source = {{QStringLiteral("Codice"), QStringLiteral("String"), QStringLiteral("10")},
                  {QStringLiteral("Prezzo"), QStringLiteral("Numeric"), QStringLiteral("8")},
                  {QStringLiteral("Sconto"), QStringLiteral("Numeric"), QStringLiteral("8")}};
        destination = {{QStringLiteral("Codice"), QStringLiteral("String"), QStringLiteral("10")},
                       {QStringLiteral("Price"), QStringLiteral("Numeric"), QStringLiteral("8")},
                       {QStringLiteral("Cost"), QStringLiteral("Numeric"), QStringLiteral("8")},
                       {QStringLiteral("Sconto"), QStringLiteral("Numeric"), QStringLiteral("8")}};
    }

    bool carriesDataBack() const override { return back; }
    qint32 profileId() const override { return 7; }
    // Handed out by reference, so ids the editor writes into a row show up in `rows`, where the
    // tests read them.
    QList<ProfileRelationRow>& relations() override { return rows; }
    int currentRelation() const override { return current; }
    const QList<ProfileGridField>& sourceFields() const override { return source; }
    const QList<ProfileGridField>& destinationFields() const override { return destination; }
    ProfileSourceMode sourceMode() const override { return ProfileSourceMode::OneTable; }
    QStringList sourceTables() const override {
        return {QStringLiteral("Clienti"), QStringLiteral("Listino")};
    }
    QString sourceTable() const override { return QStringLiteral("Listino"); }
    QString destinationTable() const override { return QStringLiteral("Prezzi"); }
    qint32 sourceConnectionId() const override { return 1; }
    qint32 destinationConnectionId() const override { return 2; }

    // Stores a new transformation in two steps: a row with just its key, then updateTransformation
    // fills in the other columns. Returns 0 when that update fails.
    qint32 newTransformation(const TransformationValues& values) override {
        platform::ado::Recordset rst;
        EXPECT_TRUE(rst.Open(QStringLiteral("Select max(tra_Id) from App_Transformations "
                                            "where tra_Profile = 7"),
                             *gcnnSyncDB));
        // On an empty table max() gives null, which converts to 0, so the first id is 1; with ids
        // 1 and 2 stored the next is 3.
        const qint32 id = rst.Value(0).toInt() + 1;
        rst.Close();
        EXPECT_TRUE(gcnnSyncDB->Execute(
            QStringLiteral("Insert into App_Transformations (tra_Profile, tra_Id) values (7, %1)")
                .arg(id)));
        return updateTransformation(id, values) ? id : 0;
    }

    bool updateTransformation(qint32 id, const TransformationValues& values) override {
        // Each arg call fills the lowest-numbered marker left, so the calls have to stay in the
        // order of %1 to %8.
        return gcnnSyncDB->Execute(
            QStringLiteral("Update App_Transformations set tra_ScriptSource = %1, tra_ForDest = "
                           "%2, tra_ScriptFunction = %3, tra_Using = %4, tra_Table = %5, "
                           "tra_FieldName = %6, tra_GeneralFunction = %7 where tra_Profile = 7 "
                           "and tra_Id = %8")
                .arg(SqlText(values.script))
                .arg(values.forDest ? 1 : 0)
                .arg(SqlText(values.function))
                .arg(values.kind)
                .arg(SqlText(values.table), SqlText(values.field), SqlText(values.generalFunction))
                .arg(id));
    }

    // Tests clear this before building a window to get a profile that does not carry data back.
    bool back = true;
    // Index into `rows`: 1 is the mapping of Prezzo to Price.
    int current = 1;
    QList<ProfileRelationRow> rows;
    QList<ProfileGridField> source;
    QList<ProfileGridField> destination;
};

// A fresh configuration, the stand-in wizard on the mapping Price, every message and question
// recorded; questions are answered from `answers` (No when it is empty).
class ScriptEditorTest : public ::testing::Test, protected TemplateDatabases {
  protected:
    void SetUp() override {
        openConfigurationDatabases();
        previousUi_ = installShellUi(&ui);
        // The callback holds `this`, so it must be removed before the fixture is destroyed.
        // Answers are used up from the front: with {true}, the first question gets Yes and the
        // second No.
        SetQuestionBoxForTesting([this](const QString& prompt, int) {
            questions.append(prompt);
            return answers.isEmpty() ? false : answers.takeFirst();
        });
    }
    // These globals outlive a test, so a value not reset here would reach the next one, for
    // instance the language after a test that switched to English.
    void TearDown() override {
        SetQuestionBoxForTesting({});
        installShellUi(previousUi_);
        gcnnLocale.reset();
        gcnnSyncDB.reset();
        gstrLanguage = QStringLiteral("italian");
        gblnAppRunning = false;
    }

    // The rows of App_Transformations of the profile, "column=value" joined by "|", in id
    // order.
    static QStringList transformations(const QString& columns) {
        QStringList rows;
        platform::ado::Recordset rst;
        EXPECT_TRUE(rst.Open(QStringLiteral("Select ") + columns +
                                 QStringLiteral(" from App_Transformations where tra_Profile = "
                                                "7 order by tra_Id"),
                             *gcnnSyncDB));
        for (; !rst.Eof(); rst.MoveNext()) {
            QStringList values;
            for (int i = 0; i < rst.FieldCount(); ++i) {
                // A null is written out so that it can be told from an empty string, which leaves
                // nothing between the bars.
                values.append(rst.Value(i).isNull() ? QStringLiteral("<null>")
                                                    : rst.Value(i).toString());
            }
            rows.append(values.join(u'|'));
        }
        return rows;
    }

    // The node of the script tree with `key`.
    static QTreeWidgetItem* node(QWidget& window, const QString& key) {
        auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("tvwScripts"));
        // Walks the whole tree and compares the key kept in the item's user data, not the shown
        // text. A missing key is recorded as a failure without ending the test, and the caller
        // gets null.
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
            if ((*it)->data(0, Qt::UserRole).toString() == key) {
                return *it;
            }
        }
        ADD_FAILURE() << "no node " << key.toStdString();
        return nullptr;
    }

    static QPlainTextEdit& script(QWidget& window) {
        return *window.findChild<QPlainTextEdit*>(QStringLiteral("rtbScript"));
    }

    // Types at the caret, as the operator would.
    static void type(QWidget& window, const QString& text) {
        // textCursor() returns a copy, so the cursor is set back on the box for the caret to
        // follow. Selected text would be replaced.
        QTextCursor cursor = script(window).textCursor();
        cursor.insertText(text);
        script(window).setTextCursor(cursor);
    }

    static void key(QWidget& target, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&target, &press);
    }

    // Chooses the list's entry `text` with Enter.
    static void choose(QWidget& window, const char* list, const QString& text) {
        auto* widget = window.findChild<QListWidget*>(QString::fromLatin1(list));
        const auto found = widget->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        widget->setCurrentItem(found.first());
        key(*widget, Qt::Key_Return);
    }

    // Puts the caret at the start of line `line` (from 0) of the script box.
    static void caretToLine(QWidget& window, int line) {
        QTextCursor cursor = script(window).textCursor();
        cursor.setPosition(script(window).document()->findBlockByNumber(line).position());
        script(window).setTextCursor(cursor);
    }

    StandInHost host;
    RecordingUi ui;
    QStringList questions;
    QList<bool> answers;

  private:
    ShellUi* previousUi_ = nullptr;
};
