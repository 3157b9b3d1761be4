#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct WebColumnInfo;

// The contact series of the web product's contacts table: every row belongs to one series of
// companies or of persons, and one web-product sync serves one series of one kind.

struct ContactSeries {
    QString code;
    // The web columns that identify a row of the series, as the sync that created it chose
    // them, joined by backquotes; empty for a series made on the web.
    QString keyColumns;
};

// The series of one kind (persons or companies) in the site's answer, in its order. nullopt
// (and the reason in `error`) for an answer that is not a series list, a refusal of the site,
// a series without code or type, or a code met twice in the kind.
std::optional<QList<ContactSeries>> ParseContactSeries(const QByteArray& body, bool persons,
                                                       QString* error);

// Asks the site of web database `database` for its series of the kind; nullopt and the
// reason when no usable answer came.
std::optional<QList<ContactSeries>> LoadContactSeries(int database, bool persons, QString* error);

// Whether another web-product sync than `syncId` serves series `code` of kind `kind` ("C"
// companies, "P" persons). Throws CorvaneError when the configuration cannot be read.
bool IsSeriesTaken(const QString& code, const QString& kind, const QString& syncId);

// The key flags of the web columns for a series with key-column text `keyColumns`: the
// series' own key columns (names compared without regard to case), or the web table's own
// key when the series names none.
QList<bool> SeriesKeyFlags(const QString& keyColumns, const QList<WebColumnInfo>& webColumns);
