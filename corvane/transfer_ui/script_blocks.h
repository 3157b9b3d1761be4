#pragma once

#include <QString>

// The text of the script box with its caret and selection, for the operations that change
// whole lines. Line ends are line feeds, as the box holds them.
struct ScriptSelection {
    QString text;
    int start = 0;   // characters before the caret or the selection
    int length = 0;  // characters selected
};

// One more TAB at the start of the caret's line, or of every line the selection touches;
// a selection that ends just after a line break leaves the next line alone. The caret keeps
// its place in its line; a selection afterwards covers the indented lines from the start of
// the first.
ScriptSelection IndentLines(const ScriptSelection& box);

// One TAB less at the start of the caret's line, or of every line of the selection that
// begins with one; lines without a TAB stay as they are.
ScriptSelection OutdentLines(const ScriptSelection& box);

// The box after `insert` was put in place of the selection (at the caret when nothing is
// selected), with the caret just after it.
ScriptSelection InsertAtCaret(const ScriptSelection& box, const QString& insert);
