#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// The site announces in its document "TablesModified.xml" which of its tables changed
// their definition; the operator is told of each announcement once per user.

// What the announcements of one document add up to.
struct TablesModifiedReport {
    // The report to show and log: for each new announcement an empty line, its heading,
    // and a line per table and per field. Empty when nothing is new.
    QString text;
    // The stamps of the new announcements, to remember as shown. When the document breaks
    // off with an error, those found before it.
    QStringList newStamps;
    // Why the document could not be read to its end; empty when it could.
    QString error;
};

// Builds the report of the announcements (elements `modified` under the root `tables`) of
// `xml` that `alreadyShown` does not know, in document order. An announcement with an empty
// stamp or the stamp "01/01/1900" is never new. Attributes are read by position.
TablesModifiedReport BuildTablesModifiedReport(
    const QByteArray& xml, const std::function<bool(const QString& stamp)>& alreadyShown);

// Tells the operator of the announcements of `document` not yet shown: remembers them in
// the settings section "Modified", shows their report in a message box and writes it in
// the log. A document that breaks off logs the error with the report built so far, and
// shows nothing.
void ReportTablesModified(const QByteArray& document);

// Fetches the site's announcements and reports them as above. A document the site cannot
// give is reported by the fetch itself.
void ShowTablesModified();
