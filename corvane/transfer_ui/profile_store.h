#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "corvane/transfer_ui/profile_fields.h"
#include "corvane/transfer_ui/script_editor_host.h"

// What the profile wizard stores in SyncDB.mdb (gcnnSyncDB): the profile's row of
// App_GeneralData, its field map App_Fields and its transformations App_Transformations.

// Source kinds of gen_OneMany.
enum ProfileSourceKind { kOneTableSource = 0, kSeveralTablesSource = 1, kQuerySource = 2 };

// One row of App_GeneralData as the wizard writes it.
struct ProfileRecord {
    QString name;
    qint32 sourceConnection = 0;
    qint32 destinationConnection = 0;
    int type = 0;      // 0 one way, 1 two ways
    int priority = 0;  // 0 the source wins a conflict, 1 the destination
    int sourceKind = kOneTableSource;
    QString query;  // the source query of a query source
    bool importOnly = false;
    bool deleteFirst = false;
};

// The number the next new profile receives: the highest gen_Id plus 1, 1 for the first.
qint32 NextProfileId();

// Inserts the profile as `id` (insert) or rewrites the row of `id` (update); false with the
// database's words in `error`.
bool InsertProfile(const ProfileRecord& profile, qint32 id, QString* error);
bool UpdateProfile(const ProfileRecord& profile, qint32 id, QString* error);

// What the field map store needs of the wizard besides its relation rows.
struct FieldMapSides {
    qint32 sourceConnection = 0;
    qint32 destinationConnection = 0;
    QString sourceTable;  // "" for a query source
    QString destinationTable;
    const QList<FieldListRow>* sourceFields = nullptr;
    const QList<FieldListRow>* destinationFields = nullptr;
};

// Replaces the field map of profile `id` by one row per relation row that has a source field
// or a transformation. False with `error`; the caller's transaction undoes what was done.
bool SaveFieldMap(qint32 id, const QList<ProfileRelationRow>& relations, const FieldMapSides& sides,
                  QString* error);

// The destination fields of the stored field map of profile `id`, in map order.
QStringList StoredMapDestinations(qint32 id);

// Stores a transformation of profile `profile` under the next free tra_Id of that profile
// (1 for its first); that number, or 0 with `error`.
qint32 InsertTransformation(qint32 profile, const TransformationValues& values, QString* error);
bool UpdateTransformationRow(qint32 profile, qint32 id, const TransformationValues& values,
                             QString* error);
// Deletes transformation `id` of the profile (nothing for 0).
bool DeleteTransformation(qint32 profile, qint32 id, QString* error);

// Removes every row stored under profile number `id` (transformations, field map, profile
// row, table relations, default values) in one transaction: all of them or none. A two-way
// profile's note tables go from its sides first (send_note.h); each one a side kept is named
// to the operator and in the log once the rows are gone.
bool DeleteProfileRows(qint32 id, QString* error);

// Makes the profile's work folder anew ("DB" + id under the application folder, emptied
// first) and the work tables of its field map. False with `error`.
bool CreateProfileWorkDatabase(qint32 id, QString* error);

// One transaction on SyncDB.mdb, undone unless committed.
class SyncDbTransaction {
  public:
    SyncDbTransaction();
    ~SyncDbTransaction();
    SyncDbTransaction(const SyncDbTransaction&) = delete;
    SyncDbTransaction& operator=(const SyncDbTransaction&) = delete;
    bool started() const { return open_; }
    bool commit(QString* error);

  private:
    bool open_ = false;
};

// One entry of a stored field map, as the wizard lays it over its relation rows.
struct StoredFieldEntry {
    QString source;
    QString destination;
    QString sourceTable;
    QString destinationTable;
    qint32 idTransf = 0;
    qint32 idTransfDest = 0;
    bool key = false;
};

// Reads profile `id`: its row and its field map in map order. False when there is no row.
bool LoadProfile(qint32 id, ProfileRecord& profile, QList<StoredFieldEntry>& map);
