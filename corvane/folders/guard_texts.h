#pragma once

#include <QString>

#include "corvane/folders/empty_side.h"

class Cartella;

// The texts of the lost-side guard: the question an interactive run asks, the failure a
// refused run reports, and the log line of a job whose option let the deletions through. Each
// opens with what the side lost, names how many items would go and the first of them, and says
// what each answer or way through does.
namespace corvane::folders {

enum class GuardCase {
    Empty,     // the side lists nothing
    OnlyNew,   // it lists items new to the record alone
    MostGone,  // it lost more than half of the recorded items
};

struct GuardCounts {
    qint64 taken = 0;
    qint64 recorded = 0;
    QString listedNames;  // the first items the side lists, as the texts show them
    QString takenNames;   // the first items that would go
    // The web lost them because another installation let through the loss of its local folder.
    bool lostElsewhere = false;
};

struct GuardTexts {
    QString question;
    QString refusal;
    QString allowed;
};

// `noted`: a Yes or the option notes the deletions on the site for the other installations.
GuardTexts FilledGuardTexts(const Cartella& cartella, EmptySide side, GuardCase guardCase,
                            const GuardCounts& counts, bool noted);

// Beside the question in the log, where the operator answered Yes.
QString OperatorConfirmedText();

// The log line of deletions let through whose note the site did not keep: %1 the web folder,
// %2 why.
QString LetThroughNotNotedText();

// The log line of deletions another installation's user let through, not asked again: %1 the
// web folder, %2 how many.
QString LetElsewhereText();

}  // namespace corvane::folders
