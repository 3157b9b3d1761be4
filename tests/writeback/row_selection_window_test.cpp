/*
 * Drives the row selection window over a real local selection table and checks what the operator's
 * clicks leave behind. The fixture opens the global connection gcnnLocale on a scratch database
 * and fills the table before a window is built; the tests then click buttons by object name and
 * read the stored ticks back with SQL. A second fixture uses the template databases to check the
 * window titles in two languages.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

#include "corvane/shared/globals.h"
#include "corvane/writeback/row_selection.h"
#include "corvane/writeback/row_selection_window.h"
#include "platform/ado/connection.h"
#include "platform/jet/database.h"
#include "tests/support/scratch.h"
#include "tests/support/screens.h"
#include "tests/support/template_databases.h"

namespace {

// The window over a selection table of three web rows.
class RowSelectionWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString path = scratchPath(QStringLiteral("selection.db"));
        // A database left by an earlier run would still hold the table, and the CREATE TABLE below
        // would then fail.
        QFile::remove(path);
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
        gcnnLocale = std::make_unique<platform::ado::Connection>();
        ASSERT_TRUE(gcnnLocale->Open(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path));
        exec("CREATE TABLE [" + selectionTableName() +
             "] (SyncDove text(3), SyncStatus text(1), Codice text(10) PRIMARY KEY)");
        exec("INSERT INTO [" + selectionTableName() +
             "] VALUES ('Rem', 'U', 'K1'), ('Rem', 'A', 'K2'), ('Rem', 'D', 'K3')");
    }
    void TearDown() override { gcnnLocale.reset(); }

    void exec(const QString& sql) {
        QSqlQuery q(gcnnLocale->Database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    QString ticks() {
        QSqlQuery q(gcnnLocale->Database());
        // Ordering by Codice ties each position in the joined text to a row: "Non,Rem,Non" means
        // that K2 alone is ticked.
        q.exec("SELECT SyncDove FROM [" + selectionTableName() + "] ORDER BY Codice");
        QStringList out;
        while (q.next()) {
            out.append(q.value(0).toString());
        }
        return out.join(u',');
    }
    static void click(QWidget& window, const char* name) {
        auto* button = window.findChild<QPushButton*>(QLatin1String(name));
        // A fatal assertion ends just this helper, which keeps the null button from being clicked;
        // the calling test goes on.
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
};

TEST_F(RowSelectionWindowTest, TheOperatorsTicksAreStoredAndOnlySynchronizeConfirms) {
    RowSelectionWindow window("Articoli", "Articoli");
    auto* grid = window.findChild<QTableView*>(QStringLiteral("TDBGrid1"));
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel* model = grid->model();
    ASSERT_EQ(model->rowCount(), 3);
    // Row 0 is K1: its stored status 'U' appears as text in column 1, while column 0 carries the
    // tick.
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), "Aggiornato");
    EXPECT_EQ(model->data(model->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    // Only the tick can change.
    EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);

    click(window, "cmdDeselect");
    EXPECT_EQ(ticks(), "Non,Non,Non");
    // K2 is ticked again through the model, as a click in the grid would do. The table is compared
    // after cmdProcedi, so the expected "Non,Rem,Non" covers both the earlier deselection and this
    // single tick.
    ASSERT_TRUE(model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(window.confirmed());
    click(window, "cmdProcedi");
    EXPECT_TRUE(window.confirmed());
    EXPECT_EQ(ticks(), "Non,Rem,Non");
}

TEST_F(RowSelectionWindowTest, CancelLeavesTheWriteBackUnconfirmed) {
    RowSelectionWindow window("Articoli", "Articoli");
    click(window, "cmdSelectAll");
    click(window, "cmdAnnulla");
    EXPECT_FALSE(window.confirmed());
    // Cancelling does not undo the ticks: the rows still read 'Rem', and confirmed() is what tells
    // the caller not to write back.
    EXPECT_EQ(ticks(), "Rem,Rem,Rem");
}

// The window takes its captions from the shipped translation rows, in the current language.
class RowSelectionWindowCaptions : public ::testing::Test, protected TemplateDatabases {};

TEST_F(RowSelectionWindowCaptions, EachLanguageHasItsOwnCaptions) {
    openConfigurationDatabases();
    ASSERT_TRUE(gcnnLocale->Execute("CREATE TABLE [" + selectionTableName() +
                                    "] (SyncDove text(3), SyncStatus text(1), Codice text(10) "
                                    "PRIMARY KEY)"));
    ASSERT_TRUE(gcnnLocale->Execute("INSERT INTO [" + selectionTableName() +
                                    "] VALUES ('Rem', 'U', 'K1'), ('Rem', 'A', 'K2')"));
    const struct {
        const char* language;
        const char* screen;
        const char* title;
    } cases[] = {{"italian", "it", "Sincronizza indietro sul server"},
                 {"english", "en", "Synchronize back to server"}};
    for (const auto& c : cases) {
        // The language must be set before the window is constructed, and each case builds a new
        // window for it.
        gstrLanguage = QString::fromLatin1(c.language);
        RowSelectionWindow window("Articoli", "Articoli");
        EXPECT_EQ(window.windowTitle(), QString::fromLatin1(c.title));
        EXPECT_TRUE(saveScreen(window, QStringLiteral("frmBack"), QString::fromLatin1(c.screen)));
    }
    // The language is a global, so it is put back to Italian to keep "english" from reaching later
    // tests in the same process.
    gstrLanguage = QStringLiteral("italian");
    gcnnLocale.reset();
    gcnnSyncDB.reset();
}

}  // namespace
