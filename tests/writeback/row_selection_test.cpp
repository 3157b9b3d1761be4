/*
 * Checks the rules behind choosing which web rows to write back: the fallback texts, the 'Rem' and
 * 'Non' tick values, the window size and the unattended run. The operator's prompt is replaced by
 * a function that counts its calls and confirms, so a test can tell whether a question was asked.
 */
#include <gtest/gtest.h>

#include "corvane/shared/globals.h"
#include "corvane/writeback/row_selection.h"

namespace {

int promptCalls = 0;
bool confirmingPrompt(const QString&, const QString&) {
    ++promptCalls;
    return true;
}

TEST(RowSelectionRules, StatusTextsAndCaptionsFallBackToTheirDefaults) {
    EXPECT_EQ(rowStatusText("U"), "Aggiornato");
    EXPECT_EQ(rowStatusText("A"), "Aggiunto");
    EXPECT_EQ(rowStatusText("D"), "Cancellato");
    EXPECT_EQ(rowStatusText("X"), "X");
    EXPECT_EQ(selectColumnCaption(), "Selezionare");
    EXPECT_EQ(statusColumnCaption(), "Sul WEB è");
    EXPECT_EQ(frmBackCaption("cmdProcedi"), "&Sincronizza");
    EXPECT_EQ(frmBackCaption("frmback"), "Synchronize back to Server");
}

TEST(RowSelectionRules, TicksAndWindowSize) {
    EXPECT_EQ(tickAllStatement("[tmp_tmp_tmp_BACK]", true),
              "Update [tmp_tmp_tmp_BACK] Set SyncDove = 'Rem'");
    EXPECT_EQ(tickAllStatement("[tmp_tmp_tmp_BACK]", false),
              "Update [tmp_tmp_tmp_BACK] Set SyncDove = 'Non'");
    EXPECT_TRUE(isTicked(QString("Rem")));
    EXPECT_FALSE(isTicked(QString("Non")));
    EXPECT_EQ(syncDoveFor(false), "Non");
    // The width 100 is raised to 413 while the height 500 is kept; 800 by 600 comes back
    // unchanged.
    EXPECT_EQ(boundedWindowSize({100, 500}), QSize(413, 500));
    EXPECT_EQ(boundedWindowSize({800, 600}), QSize(800, 600));
}

TEST(RowSelectionRules, AnUnattendedRunNeverWaitsAndWritesNothingBack) {
    const RowSelectionPrompt previous = installRowSelectionPrompt(&confirmingPrompt);
    promptCalls = 0;
    // The installed prompt would confirm, so the false answer and the count of 0 come from silent
    // mode alone.
    gblnSilentMode = true;
    EXPECT_FALSE(AskRowSelection("Articoli", "Articoli"));
    EXPECT_FALSE(gblnWriteBackConfirmed);
    EXPECT_EQ(promptCalls, 0);
    gblnSilentMode = false;
    EXPECT_TRUE(AskRowSelection("Articoli", "Articoli"));
    EXPECT_TRUE(gblnWriteBackConfirmed);
    EXPECT_EQ(promptCalls, 1);
    installRowSelectionPrompt(previous);
}

}  // namespace
