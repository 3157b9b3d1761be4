#pragma once

#include <QDateTime>
#include <QString>

// Every caption and message exists in Italian and English in the table TranslateStrings
// of the configuration database (gcnnLocale). Code asks for a text by its key with the
// Italian text as default; the current language is gstrLanguage.

// The text of (form, object, child) in the current language. Keys compare without regard
// to letter case. The default (or "" when the default is blank) whenever there is no row,
// the row's text is Null, or the look-up fails for any reason (no open configuration
// database among them, or a call from a thread other than the program's, which may not use
// its connection); a row with an empty text gives "". Never throws; one query per
// call, no cache, so a change of language shows at the next call.
QString TranslateString(const QString& strNameForm, const QString& strObjName,
                        const QString& strChildO, const QString& strDefault);

// A moment with its month's short name in the current language ("17-dic-2026 10:00",
// "17-Dec-2026 10:00"): the names follow the chosen language, not the program's locale,
// whose numbers and dates stay Italian.
QString MomentWithMonthName(const QDateTime& moment);

// The caption of an ADO data type number in the current language (one of the caption
// globals; gstrFieldNonUtlizzabile for a type the editors cannot handle).
QString GetTypeDescription(long lngType);

// Fills the caption globals from the rows ("modvariabili", "vars", <child>) of the current
// language. When none of them gets a text, every caption global takes its Italian default.
// Part of applying a language (the shell's ChangeLanguage calls it).
void ApplyCaptionGlobals();
