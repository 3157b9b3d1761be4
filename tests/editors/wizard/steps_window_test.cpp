/*
 * Checks the captions of the steps window and the way its button closes it, one interface language
 * at a time. Each case sets the global gstrLanguage before the window is built, because the texts
 * are compared with no later call to refresh them. The first test reads the widgets of a window
 * that is never shown; the second opens it through ShowStepsWindow and inspects it from a
 * callback.
 */
#include <QLabel>
#include <QPushButton>

#include "corvane/editors/steps_window.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/support/screens.h"

namespace {

using StepsWindow = EditorsTest;

// A caption of blanks alone counts as none, so "   " gives "A&vanti", while " E&xit" is taken over
// with its leading blank.
TEST_F(StepsWindow, ShowsTheStepsInTheLanguageWithTheOpenersButtonCaption) {
    const struct {
        const char* language;
        const char* buttonCaption;
        const char* title;
        const char* button;
        const char* step4;
    } cases[] = {
        {"italian", "", "Manuale", "A&vanti",
         "Scegliere i campi che compongono la chiave primaria"},
        {"italian", "   ", "Manuale", "A&vanti",
         "Scegliere i campi che compongono la chiave primaria"},
        {"english", " E&xit", "Manual", " E&xit",
         "Choose the field(s) that will compose the primary key"},
        // No rows for the language: the design's texts.
        {"german", "", "Manuale", "&Avanti", "Scegliere i campi che compongono la chiave primaria"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        gstrLanguage = QString::fromLatin1(c.language);
        frmSpecifiche window(QString::fromLatin1(c.buttonCaption));
        EXPECT_EQ(window.windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(window.cmdAvanti->text(), QString::fromLatin1(c.button));
        EXPECT_EQ(window.lblStep[3]->text(), QString::fromLatin1(c.step4));
        EXPECT_EQ(window.stepNumbers[0]->text(), QStringLiteral("Step1: "));
    }
}

TEST_F(StepsWindow, FromTheMenuItsButtonClosesIt) {
    const struct {
        const char* language;
        const char* form;
        const char* button;
    } cases[] = {{"italian", "it", "C&hiudi"}, {"english", "en", "E&xit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        gstrLanguage = QString::fromLatin1(c.language);
        bool shown = false;
        // Has to be registered before ShowStepsWindow; the flag proves it ran, since otherwise its
        // expectations would be skipped unnoticed.
        whenModal([&](QWidget* modal) {
            shown = true;
            auto* button = modal->findChild<QPushButton*>(QStringLiteral("cmdAvanti"));
            EXPECT_EQ(button->text(), QString::fromLatin1(c.button));
            EXPECT_TRUE(
                saveScreen(*modal, QStringLiteral("frmSpecifiche"), QString::fromLatin1(c.form)));
            button->click();
        });
        ShowStepsWindow(nullptr);
        EXPECT_TRUE(shown);
    }
}

}  // namespace
