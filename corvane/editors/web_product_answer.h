#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The site's list of the web product's tables, as the new-sync wizard reads it.

struct WebProductTable {
    QString name;
    QString description;
};

// A root "response" with one "table" child per table, the name in its first attribute
// (whatever the attribute is called) and the description as its text. nullopt for an answer
// of another shape (the wizard then keeps its lists); an empty list for an answer without
// tables (a refused login among them).
std::optional<QList<WebProductTable>> ParseWebProductTables(const QByteArray& body);
