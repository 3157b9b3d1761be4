#pragma once

#include <QString>
#include <functional>

namespace platform::ado {
class Connection;
}

// Small questions about the configuration database (gcnnLocale) and about databases in
// general: may a name be given to a new sync, is a data source the management program's
// database, does a table exist, and the clean-up of connection-string texts.

// Whether `strName` may name a new sync on the web database numbered `intWebDatabase` (the
// caller turns the web database's name into its number). True when no sync has that name, a
// table of that name can be made in the configuration database and the name holds no "-".
// Otherwise False:
// - a sync of that name on another web database: says so (information) and sets
//   `blnContinue`;
// - a sync of that name on the same web database: asks whether to go on all the same (not
//   for "zk_contacts", which goes on without asking) and leaves the answer in `blnContinue`;
// - a name that cannot be a table name: says so (information); `blnContinue` keeps its value.
bool CheckNewSyncName(QString& strName, int intWebDatabase, bool& blnContinue);

// Whether the data source named `strFonte` can serve the e-commerce syncs as the database of
// the management program: it exists, is no placeholder ("Generic"), opens, and holds each of
// the program's tables. Never throws; every failure is False.
bool IsGestionaleDatabase(const QString& strFonte);

// True when "Select * from [" + `strTable` + "]" runs on `cnnTest`. A name holding "]" names
// no table here. Never throws.
bool TableExists(const QString& strTable, const platform::ado::Connection& cnnTest);

// Removes, in place, every blank that stands directly before or after an "=", so that
// key-and-value parts ("Data source=", "Provider=MSDASQL") can be searched for.
void CompactEquals(QString& strText);

// The text as an SQL string literal: single quotes doubled, between single quotes.
QString SqlText(const QString& text);

// A Yes/No question of these services' own, with the program's title as caption; style 32
// (question), 48 (exclamation) or 64 (information), plus 256 to make No the default button.
// True for Yes. In unattended runs nothing is shown: the
// question goes to the log and the answer is No.
bool AskYesNo(const QString& prompt, int style);
// Added to a question's style where Yes changes or drops data: No holds the focus, so that
// Enter keeps things as they are.
inline constexpr int kNoByDefault = 256;
inline constexpr int kQuestionNoByDefault = 32 + kNoByDefault;
// Tests answer the questions themselves; an empty function restores the message box.
void SetQuestionBoxForTesting(std::function<bool(const QString& prompt, int style)> box);
