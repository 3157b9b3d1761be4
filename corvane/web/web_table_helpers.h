#pragma once

#include <QString>
#include <optional>

#include "platform/jet/catalog.h"

// Two small statements on the web database for the new-sync wizard and the engine.

// Whether the new-sync wizard may use `table` as a web table name: true when no table of
// that name exists on the current web database, or when one exists and the operator
// agrees to give it up (asked with its rows counted, No the default; nothing is dropped
// here); false when the operator refuses, and when the site could not be asked (the reason
// is shown). Never throws.
bool CheckRemoteTable(const QString& table);

// How many rows the table `table` of the current web database holds; nullopt when the site
// does not say (no such table, no answer). Never throws.
std::optional<qint64> WebTableRows(const QString& table);

// Records on web database 0 (zk_contacts_syncseries) which contact series a contacts sync
// feeds and which key columns of its local table `tabella` (index "PRIMARIA") identify
// its rows; `tipoSerie` "P" is a person series, anything else a company series. True when
// the row was stored or needs no storing (key c_id alone); false when the request failed
// or was ended by the shutdown (logged), or the key could not be read (shown and logged).
// Never throws.
bool SaveContactsSyncSeries(const QString& contactsSerie, const platform::jet::Table& tabella,
                            const QString& tipoSerie);
