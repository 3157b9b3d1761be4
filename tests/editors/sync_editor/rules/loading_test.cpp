/*
 * Checks what the sync editor does when setSpecifica cannot load a sync: the source's database
 * does not open, or no sync has the given name. In the first case a message is shown and a
 * CorvaneError reaches the caller; in the second there is a message only and the window stays
 * empty.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include "corvane/editors/frm_specifica.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/lookups_model.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/lookups.h"
#include "tests/editors/sync_editor/editor_fixture.h"
#include "tests/support/articoli_sync.h"
#include "tests/support/scratch.h"

namespace {

// Installs the lookups model for the length of a test and puts back the one that was there. The
// shared groups are released first, while the model they were used with is still installed.
class SyncEditorLoading : public EditorTextsTest {
  protected:
    void SetUp() override {
        EditorTextsTest::SetUp();
        previous_ = InstallConfigurationModel(&LookupsModel());
    }
    void TearDown() override {
        gobjGruppi.reset();
        InstallConfigurationModel(previous_);
        EditorTextsTest::TearDown();
    }
    ConfigurationModel* previous_ = nullptr;
};

// The source's password never shows in the refusal, and the opener learns of it.
TEST_F(SyncEditorLoading, ASourceThatDoesNotAnswerIsReportedAndRaised) {
    // The path leads into a folder this test does not create, so the source cannot open. The
    // password is in the connection string so that the message can be searched for it.
    createArticoliSync(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                       scratchPath(QStringLiteral("manca/negozio.db")) +
                       QStringLiteral(";Jet OLEDB:Database Password=segreta"));
    frmSpecifica editor;
    try {
        editor.setSpecifica(QStringLiteral("Articoli"));
        ADD_FAILURE() << "no error raised";
    } catch (const CorvaneError& error) {
        EXPECT_EQ(error.number, 1);
        EXPECT_EQ(error.source, QStringLiteral("Let Specifica"));
    }
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Connessione database invalida:")));
    EXPECT_FALSE(ui.messages[0].contains(QStringLiteral("segreta")))
        << ui.messages[0].toStdString();
    EXPECT_EQ(ui.styles[0], 16);
}

TEST_F(SyncEditorLoading, ASyncWithoutSourceLeavesTheWindowEmpty) {
    createArticoliSync(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                       scratchPath(QStringLiteral("negozio.db")));
    frmSpecifica editor;
    editor.setSpecifica(QStringLiteral("Nessuna"));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0],
              QStringLiteral("Non è stato possibile identificare la fonte di appartenenza."));
    EXPECT_EQ(editor.Specifica(), QString());
    EXPECT_FALSE(editor.findChild<QPushButton*>(QStringLiteral("cmdElimina"))->isEnabled());
}

}  // namespace
