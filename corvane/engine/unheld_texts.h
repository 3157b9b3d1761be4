#pragma once

#include <QString>

// Texts of a source that the web's code page (Windows-1252) cannot hold whole: each such
// character travels as '?', so the web gets another text than the source has. The
// exploration names every such value in the log as it reads the source, and the run counts
// them for its end.

// Values named so in the current run; the run driver clears it when a sync starts.
extern qint64 glngTextsNotHeld;

// Logs the value `value` of `column` in the row of `key` ("k = v, ...") of the sync `sync`,
// with the text the web gets, and counts it.
void reportUnheldText(const QString& sync, const QString& key, const QString& column,
                      const QString& value);

// The run's closing line on such values, in the current language.
QString UnheldTextsSummary();
// The run's closing status when it had some, in the current language.
QString UnheldTextsWarning();
