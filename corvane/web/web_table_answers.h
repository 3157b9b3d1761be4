#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The site's answers about one web table of the product and about its contact series, read
// as they come, before anything of them reaches a statement.

struct WebTableField {
    QString name;
    QString type;    // the MySQL type word
    QString length;  // its length as text
    bool key = false;
};

enum class StructFault {
    None,
    NotAnAnswer,  // no "response" root, or XML that does not read
    NoColumn,     // an answer without "field" elements; `detail` holds its description
    OddName,      // a column name that is no plain identifier; `detail` holds it
};

struct WebTableAnswer {
    QList<WebTableField> fields;
    StructFault fault = StructFault::None;
    QString detail;
};

// One "field" child of "response" per column, its attributes read by name. Every name goes
// between brackets into the sync's tables, so one that is not letters, digits and "_" (at
// most 64) refuses the whole answer.
WebTableAnswer ReadWebTableAnswer(const QByteArray& body);

struct ContactSeriesEntry {
    QString code;
    QString links;  // the key columns of the sync that made the series, joined by "`"
};

// The series of one kind ("person" or "company", exactly); nullopt for an answer without a
// "response" root.
std::optional<QList<ContactSeriesEntry>> ParseContactSeries(const QByteArray& body, bool persons);
