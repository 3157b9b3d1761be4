#pragma once

#include <QMap>
#include <functional>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include "corvane/engine/sync_table.h"

// Source rows that cannot be keyed take no part in a sync: rows whose key column is Null
// and rows whose key occurs more than once are written to the log and removed from the
// work table, and what the local copy and the web hold for such a key stays as it is.
// Both set gblnSomeRowsSkipped when they remove rows.

// Each list of rows left out is one entry of the log: its heading (why they are left out),
// then its rows, one a line, indented as the later lines of an entry are.
void WriteLeftOutRows(const QString& heading, const QStringList& rows);

// Removes the rows of table whose keyColumn is Null, logged under their heading, each as
// "column=value;" for every column but the status. False after an error, which is shown and
// logged.
bool deleteNullKeyRows(const QSqlDatabase& store, const QString& table, const QString& keyColumn);

class UnheldTextNotes;

// Removes every row of a key that occurs more than once: none of them is synchronised,
// as the log says. Keys are compared as the web's key compares them: the textKeyColumns
// (the key columns holding text) by the web's collation (WebKeyFold), so "abc", "ABC " and
// "Àbc" are duplicates. Each stored form of such a key is logged under the heading, as
// "k = value;" per key column. When localCopy names the sync's local copy, its rows of
// those keys take their place in the table as they stand, so that the run leaves such a key
// alone on both sides until the source is put right. `sourceTexts`, when given, holds the
// source's own text of values that the table holds with '?' (the rows' rowids): keys that
// only became alike so ("漢字" and "ΩΩ" both "??") are each logged as the source has them.
// True when the table had no duplicate key; false when it had or after an error, which is
// shown and logged, and also given in `error` when set; after an error the table holds all
// of its rows.
// `sourceKeys`, when set, gives the source's own spelling of the key of each row id asked
// ("k = value;" per key column), which names the rows instead of the stored values: a key
// the table holds in a less exact form (a whole number beyond a double's digits) is then
// named as the source has it.
using SourceKeyTexts = std::function<QMap<qint64, QString>(const QList<qint64>& rowIds)>;
bool DeleteDuplicates(const QSqlDatabase& store, const QStringList& keyColumns,
                      const QString& table, const QStringList& textKeyColumns,
                      const QString& localCopy = {}, QString* error = nullptr,
                      const UnheldTextNotes* sourceTexts = nullptr,
                      const SourceKeyTexts& sourceKeys = {});

// The log's words for rows left out because their key occurs more than once.
QString duplicateKeysMessage();

// Every row the executed `query` gives, its first columns the key columns, as the log names
// a row left out: "k = value;" for each key column. The query is finished after.
QStringList readKeyRows(QSqlQuery& query, const QStringList& keyColumns);

// Removes the rows whose text key is longer than the web's key column holds
// (WebKeyTextLength): the web would refuse the whole upload for one of them, and a key cut
// to fit could become another row's. Logs them under the heading that says why they are
// left out, each as "k = value;" per key column. Sets gblnSomeRowsSkipped when it removes
// rows. False after an error, which is logged and given in `error`. `longestTextKey`, when not
// -1, is the most bytes a text key value of the table has: a UTF-8 text has no more
// characters than bytes, so when every text key column holds that many the table is not
// searched.
bool deleteOverlongKeyRows(const QSqlDatabase& store, const SyncTableDefinition& definition,
                           const QStringList& keyColumns, const QString& table, QString* error,
                           int longestTextKey = -1);

// Removes the rows of `table` holding a text longer than its web column holds (`webLengths`:
// column and characters, for a web table the site made): the site would refuse the whole
// upload for one of them, and a value must never reach the web cut. Logs why they are left
// out, then each such row (without time) as "k = value;" per key column followed by the
// columns too long. The local copy's rows of those keys (`localCopy`) take their place as they
// stand, so that the run leaves such a row alone on both sides until the source is put right.
// Sets gblnSomeRowsSkipped when it removes rows. False after an error, which is logged and
// given in `error`; the table then holds all of its rows.
bool setAsideOverlongTextRows(const QSqlDatabase& store, const QStringList& keyColumns,
                              const QString& table, const QList<QPair<QString, int>>& webLengths,
                              const QString& localCopy, QString* error);
