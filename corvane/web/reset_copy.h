#pragma once

#include <QString>
#include <optional>

// A reset that deletes a sync's web rows keeps what its question counted in a web table of
// its own, its copy, beside the sync's web table until the reset is through. The program
// knows the copy as its own by its name, which holds a blank (the name of a sync's web table
// never does), and by the comment it gives it: a table of that name without the comment is
// never dropped nor filled.

// The copy's name for the reset of `table`: "SyncResetContati " and the table's name, or a
// digest of that name where the whole would pass the web's limit.
QString ResetCopyName(const QString& table);

// The name an earlier version gave its copy: "SyncResetContati_" and the table's name (or
// the same digest). A sync's web table may bear it.
QString EarlierResetCopyName(const QString& table);

// The statement that makes the copy of `table`, holding the rows `select` reads.
QString MakeResetCopyStatement(const QString& table, const QString& select);

// Whether a web table that is not the program's copy holds the copy's name of `table` on
// the current web database (glngWebDatabase); nullopt, with the site's reason in `error`,
// when the site did not tell.
std::optional<bool> ResetCopyNameTaken(const QString& table, QString* error);

// Drops the copy of `table` on web database `webDatabase`, where there is one and it is the
// program's own; a table of its name that is not is left alone. False, with the reason in
// `error`, when the site did not say that none of the program's is left.
bool DropResetCopy(short webDatabase, const QString& table, QString* error);

// The log's line for a copy of `table`'s reset on web database `webDatabase` that the site
// did not drop, and why.
QString ResetCopyLeftText(short webDatabase, const QString& table, const QString& reason);
