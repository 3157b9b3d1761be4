#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// What the site tells about one web table of the product and about its contact series.

struct WebTableField {
    QString name;
    QString type;    // the MySQL type word
    QString length;  // its length as text
    bool key = false;
};

// The site's structure answer: a root "response" with one "field" child per column. Every
// name goes between brackets into the sync's tables, so a name that is no plain identifier
// refuses the whole answer. nullopt, with the reason in `error`, for an answer of another
// shape, one that lists no column (the site's description then), or an odd name.
std::optional<QList<WebTableField>> ParseWebTableStruct(const QByteArray& body, QString& error);

struct ContactSeriesEntry {
    QString code;
    QString links;  // the key columns of the sync that made the series, joined by "`"
};

// The site's series answer, only the series of one kind: "person" or "company", exactly.
// nullopt for an answer without a "response" root.
std::optional<QList<ContactSeriesEntry>> ParseContactSeries(const QByteArray& body, bool persons);

// Asks the site, with the retries of every web request. nullopt when no usable answer came;
// the reason in `error` ("Errore HTTP" when the site could not be reached).
std::optional<QList<WebTableField>> GetWebTableStruct(int database, const QString& table,
                                                      QString& error);
std::optional<QList<ContactSeriesEntry>> GetContactSeries(int database, bool persons,
                                                          QString& error);
