#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The source queries of the e-commerce syncs, which the operator may narrow or re-order
// (a WHERE clause, an ORDER BY) without rebuilding the sync.

// The e-commerce syncs, in the configuration database's order.
QStringList ECommerceSyncNames();

// The stored query of the e-commerce sync `name`; nullopt when there is no such sync.
// Raises CorvaneError when its query is Null.
std::optional<QString> ECommerceSyncQuery(const QString& name);

struct QuerySave {
    bool saved = false;
    QString message;  // the refusal to show before "Salvataggio non riuscito!"; may be ""
};

// Stores `query` as the sync's query once its own data source accepts it: a single SELECT
// that runs there (tried without reading a row, so nothing on the source can change) and
// gives the same fields in the same order as the stored query, since the sync maps them
// onto the web table by position. Anything else leaves the stored query unchanged.
QuerySave SaveECommerceQuery(const QString& name, const QString& query);
