#pragma once

#include <QString>
#include <QStringList>

// The syncs of an e-commerce module's text files: built from the stored layouts and the
// site's text model, each with its local table, its shadow table "Sync_" + name and their
// keys "PRIMARIA" in the configuration database, on the model's generic data source.

// The CREATE TABLE texts of the local and shadow tables of the text-model table `table`
// and its key columns (one empty entry when it has none). With `onlyForArray` the texts
// keep the model's column types and nothing runs; otherwise the types are normalised by
// creating the table once and reading it back, then dropping it. True when done; a table
// the model lacks gives empty texts and true (only for the key list) or the message "I can
// not create table " + name and false. Failures are shown (critical); `failure`, when
// given, receives what was shown.
bool ReadXMLtxtTablesForCreateHim(const QString& strTableName, QString& strCreateTable,
                                  QString& strCreateTableSync, QStringList& arrKeys,
                                  bool blnOnlyForArray, QString* failure = nullptr);

// Creates one text sync: both tables, its row (e-commerce, text source, write-back 0), the
// keys "PRIMARIA" (the shadow's led by SyncDove), then, with a module, its GroupNr and
// WriteBack (2 for orders, else 0). All or nothing: on any failure what this call created
// is removed again and "Sync:" + name + " can not be created!" is shown with the reason.
bool CreateESpecificaWithTxtFiles(const QString& strNomeSpecifica, const QString& strQuerry,
                                  const QStringList& arrPrimaryKey, const QString& strNomeFonte,
                                  const QString& strNomeGruppo, const QString& strCreateTable,
                                  const QString& strCreateSyncTable, const QString& strGrupApp);

// Builds a sync for every stored layout among `tables` (the wizard's module) that has no
// e-commerce sync yet, on the generic data source named after the model, created in the
// group `strGroupIs` when missing (an existing one brings its own group into `strGroupIs`).
// False after an error of its own, which it has shown.
bool BuildSyncs(const QString& module, QString& strGroupIs, const QStringList& tables);

// The articles module needs the syncs of tbl_objects and tbl_objects_lng: false, after
// telling the operator, when one is missing; true for every other module.
bool CheckTables(const QString& module);
