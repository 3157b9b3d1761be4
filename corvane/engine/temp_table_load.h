#pragma once

#include <QSqlDatabase>
#include <QString>

#include "corvane/engine/key_check.h"
#include "corvane/engine/key_cleanup.h"
#include "corvane/engine/sync_table.h"

class UnheldTextNotes;

// The load of a text file (the source export, or a text-file source) into the step-A work
// table: the file's schema.ini section says how to read it; its fields go into the work
// table's columns of the same names (fields named "__gap..." fill gaps and are left out),
// all rows in one transaction. For a database source the status is '' and the rows are
// then made keyable: a Null text key becomes a blank, rows whose key stays Null or occurs
// more than once are logged and removed, and the work table gets a unique key index.

// textFolder holds the file and its schema.ini. "" on success, else the error text.
// `unheld`: for a database source, the values its export could only write with '?', which
// name a duplicate key as the source has it. For a text-file source it gets the values the
// web's code page cannot hold whole, which go into the work table as the web will hold them;
// rows of keys the web takes for one (these, or letter case, accents, trailing blanks) are
// left out and named, as for a database source.
QString loadTextFileIntoTemporaryTable(const SyncSettings& sync, const QSqlDatabase& store,
                                       const QString& textFolder, const QString& tableFile,
                                       const QString& schemaFile, const QString& workTable,
                                       UnheldTextNotes* unheld = nullptr);

// The rows of a database source, once in the work table, made keyable as above: Null text
// keys made blanks, unkeyable and duplicate rows logged and removed, the unique key index.
// `seen` is what the caller saw of the rows' keys: when it shows that the unique index
// alone finds every Null and duplicate key, and the index can be made, nothing else is
// searched. `longestTextKey`, when not -1, is the most bytes the caller saw in a text key
// value: keys that fit the web for sure are not searched for one too long. `unheld`, when
// given, holds the source's own texts of values the read could only give with '?': a
// duplicate key is named as the source has it. `sourceKeys`, when set, names rows left out for
// a duplicate key by the source's own keys (a whole number the table holds less exactly). ""
// on success, else the error text.
QString keySourceRowsInWorkTable(const SyncSettings& sync, const QSqlDatabase& store,
                                 const QString& workTable, KeysSeen seen = KeysSeen::Unknown,
                                 int longestTextKey = -1, const UnheldTextNotes* unheld = nullptr,
                                 const SourceKeyTexts& sourceKeys = {});

// The prefix of the fields that stand for gaps in a text file.
inline constexpr char kGapFieldPrefix[] = "__gap";
