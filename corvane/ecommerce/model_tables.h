#pragma once

#include <QString>
#include <QStringList>

// The tables of one e-commerce module as the loaded model (gxmlEBusiness) lists them, and
// the statements and key of one table of the database model.

// The module's tables: `count` entries, `tables` their trimmed lower-case names in document
// order (one empty entry when there is none), `filter` the condition on id_oggetto that
// selects their syncs ("id_oggetto = 'a' or id_oggetto = 'b'", quotes doubled; empty when
// there is none). The text model's entries (`ebusstable`, attribute `module`) when
// `textModel`, else the database model's (`table`, attribute `grupname`). True when the
// module has a table. A broken document or an entry without the module attribute is shown
// (critical) and gives false with what was read so far.
bool ReadEbussTablesFromXML(bool textModel, const QString& module, int& count, QStringList& tables,
                            QString& filter);

// The statements and key columns of the database model's table `table` (name compared
// trimmed and in lower case; the first entry wins): `create` and `createsync` make its
// local and shadow tables, `select` reads it from the ERP database, `keys` are its key
// columns, trimmed. A table the model does not hold leaves the outputs as they were and
// gives true. An entry or child without an attribute is shown, logged, and gives false.
bool ReadXMLTablesForCreateHim(const QString& module, const QString& table, QString& create,
                               QString& createsync, QString& select, QStringList& keys);
