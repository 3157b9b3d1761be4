#pragma once

#include <QString>

// A transformation script is one function per field and direction. In the editor a field of
// the destination table is written DestinationField("name") and a field of the source table
// SourceField("name"), whatever the direction; the stored text uses the names of the
// transfer task that runs it (DTSSource for the row it reads, DTSDestination for the row it
// writes), and the task that carries data back reads the destination and writes the source.

// The name of the function of a field: every character that cannot stand in a name made
// "_" (so "Unit Price" gives Unit_Price), with "_Back" for the direction back to the source.
QString ScriptFunctionName(const QString& field, bool forward);

// The editor's text for a field without a script: the function's first line, an empty line
// and its last line.
QString ScriptSkeleton(const QString& field, bool forward);

// The editor's text in stored naming, and back. Only the opening of a reference is
// replaced (the name, its parenthesis and its double quote), without regard to letter case.
QString ToStoredNaming(const QString& editorText, bool forward);
QString ToEditorNaming(const QString& storedText, bool forward);

// Line ends as the stored scripts have them (CR LF), and as the text boxes hold them (LF).
QString StoredLineEnds(const QString& text);
