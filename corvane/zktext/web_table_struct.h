#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "corvane/web/web_table_answers.h"

// What the site tells about one web table of the product and about its contact series.

// The structure answer as the wizard uses it: nullopt, with the reason in `error` in the
// operator's words, for an answer of another shape, one that lists no column (the site's
// description then), or a column name that is no plain identifier.
std::optional<QList<WebTableField>> ParseWebTableStruct(const QByteArray& body, QString& error);

// Asks the site, with the retries of every web request. nullopt when no usable answer came;
// the reason in `error` ("Errore HTTP" when the site could not be reached).
std::optional<QList<WebTableField>> GetWebTableStruct(int database, const QString& table,
                                                      QString& error);
std::optional<QList<ContactSeriesEntry>> GetContactSeries(int database, bool persons,
                                                          QString& error);
