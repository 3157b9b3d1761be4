#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the new-sync wizard asks of the site and of the configuration for a sync of one of
// the web product's own tables.

struct WebProductTable {
    QString name;
    QString description;
};

// The site's list of the web product's tables: a root "response" with one "table" child per
// table, the name in its first attribute (whatever the attribute is called) and the
// description as its text. nullopt for an answer of another shape (the wizard then keeps
// its lists); an empty list for an answer without tables (a refused login among them).
std::optional<QList<WebProductTable>> ParseWebProductTables(const QByteArray& body);

// Asks the site for the tables of the web database `database`, with the retries of every web
// request. nullopt when no usable answer came (the status bar is back to ready).
std::optional<QList<WebProductTable>> LoadWebTables(int database);

// The syncs that may be the parent (companies) sync of a contact-persons sync: company
// syncs of the web table "zk_contacts", under that name or a local one, whose query links
// the persons through columns aliased "tsync…". A failure is said and gives no syncs.
QStringList LoadParentSyncs();
