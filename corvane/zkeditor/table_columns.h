#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "corvane/zkeditor/zk_column_map.h"

// The two column lists the wizard maps onto each other: the web table's, as the site
// describes it, and the source statement's, as its database describes the result.

// The columns of the site's structure answer, in order, with the generic type words of the
// configuration (Text, Long, Double, ...) unless `siteWords`. nullopt and the reason for an
// answer without columns (the site's description then) or with a type word we cannot keep.
std::optional<QList<WebColumnInfo>> ParseWebTableStructure(const QByteArray& body, bool siteWords,
                                                           QString* error);

// Asks the site of web database `database` for the structure of web table `table`.
std::optional<QList<WebColumnInfo>> LoadWebTableStructure(int database, const QString& table,
                                                          QString* error);

// The result columns of `statement` on the data source reached through `connection`, with
// their generic type words and text lengths. nullopt and the reason when it cannot be run;
// `unreachable` (when given) tells a data source that could not be opened.
std::optional<QList<LocalColumnInfo>> ReadSourceColumns(const QString& connection,
                                                        const QString& user,
                                                        const QString& password,
                                                        const QString& statement, QString* error,
                                                        bool* unreachable = nullptr);
