/*
 * Stores, loads and deletes sync profiles as SQL on the shared connection gcnnSyncDB. Writes go
 * through Run, which turns a closed database or a failed statement into false plus an error text.
 * SaveFieldMap issues several statements without a transaction of its own, so its caller should
 * hold a SyncDbTransaction around it. DeleteProfileRows opens one itself: it first deals with the
 * note tables on the profile's sides, then deletes the rows, commits, and only then reports.
 * CreateProfileWorkDatabase reads the stored profile back, so the row and its field map must be
 * written before it is called.
 */
#include "corvane/transfer_ui/profile_store.h"

#include <QDir>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/transfer/send_note.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "platform/ado/recordset.h"

namespace {

// QString::number ignores the locale, so no thousands separator can get into the SQL.
QString Number(qint64 value) {
    return QString::number(value);
}

// Writes to error only when it returns false, and then without a null check: callers must pass a
// valid pointer and should read it only after a failure.
bool Run(const QString& sql, QString* error) {
    if (!gcnnSyncDB || !gcnnSyncDB->IsOpen()) {
        *error = QStringLiteral("SyncDB.mdb is not open");
        return false;
    }
    if (!gcnnSyncDB->Execute(sql)) {
        *error = gcnnSyncDB->LastError();
        return false;
    }
    return true;
}

// The first value of a query on SyncDB.mdb; a null QVariant when there is none.
QVariant FirstValue(const QString& sql) {
    if (!gcnnSyncDB || !gcnnSyncDB->IsOpen()) {
        return {};
    }
    platform::ado::Recordset rs;
    // A closed database, a failed query and an empty result all end in the same null value, so
    // callers cannot tell them apart.
    if (!rs.Open(sql, *gcnnSyncDB) || rs.Eof()) {
        return {};
    }
    return rs.Value(0);
}

}  // namespace

qint32 NextProfileId() {
    // max() over an empty table still returns one row, holding NULL, which is why null means the
    // first profile. With numbers 1, 2 and 5 stored the result is 6: gaps are not filled, but the
    // number of a deleted last profile is given out again.
    const QVariant highest = FirstValue(QStringLiteral("Select max(gen_Id) from App_GeneralData"));
    return highest.isNull() ? 1 : static_cast<qint32>(highest.toLongLong() + 1);
}

bool InsertProfile(const ProfileRecord& profile, qint32 id, QString* error) {
    // The query text is kept only for a query source; the other kinds store a single space, so
    // text left over in the record does not reach the table.
    const QString select = profile.sourceKind == kQuerySource ? profile.query : QStringLiteral(" ");
    // The values are matched to the columns by position alone, so both lists must be changed
    // together. Flags are stored as 1 or 0.
    return Run(
        QStringLiteral("Insert into App_GeneralData (gen_Id,gen_ProfileName,"
                       "gen_IdConnSource,gen_IdConnDestination,gen_Type,gen_Priority,"
                       "gen_OneMany,gen_Select,gen_Import,gen_Delete) values (") +
            QStringList{Number(id), SqlText(profile.name), Number(profile.sourceConnection),
                        Number(profile.destinationConnection), Number(profile.type),
                        Number(profile.priority), Number(profile.sourceKind), SqlText(select),
                        Number(profile.importOnly ? 1 : 0), Number(profile.deleteFirst ? 1 : 0)}
                .join(u',') +
            QStringLiteral(" )"),
        error);
}

// Sets the same columns as InsertProfile except gen_Id, which only selects the row. A column added
// to one statement belongs in the other and in LoadProfile as well.
bool UpdateProfile(const ProfileRecord& profile, qint32 id, QString* error) {
    const QString select = profile.sourceKind == kQuerySource ? profile.query : QStringLiteral(" ");
    return Run(QStringLiteral("Update App_GeneralData Set gen_ProfileName = ") +
                   SqlText(profile.name) + QStringLiteral(", gen_IdConnSource = ") +
                   Number(profile.sourceConnection) + QStringLiteral(", gen_IdConnDestination = ") +
                   Number(profile.destinationConnection) + QStringLiteral(", gen_Type = ") +
                   Number(profile.type) + QStringLiteral(", gen_Priority = ") +
                   Number(profile.priority) + QStringLiteral(", gen_OneMany = ") +
                   Number(profile.sourceKind) + QStringLiteral(", gen_Select = ") +
                   SqlText(select) + QStringLiteral(", gen_Import = ") +
                   Number(profile.importOnly ? 1 : 0) + QStringLiteral(", gen_Delete = ") +
                   Number(profile.deleteFirst ? 1 : 0) + QStringLiteral(" where gen_Id = ") +
                   Number(id),
               error);
}

// Replaces the map by deleting the old rows and inserting the new ones. A failure midway returns
// at once with the old rows already deleted, which is why the caller's transaction has to surround
// the call. Both field lists in sides must be non-null, as they are dereferenced for the lookups.
bool SaveFieldMap(qint32 id, const QList<ProfileRelationRow>& relations, const FieldMapSides& sides,
                  QString* error) {
    if (!Run(QStringLiteral("Delete from App_Fields where fie_IdFather = ") + Number(id), error)) {
        return false;
    }
    // Stands in for a field that is not listed, so type and generic type get their default values
    // without a null test at each use.
    static const FieldListRow kNotFound;
    for (const ProfileRelationRow& row : relations) {
        // A destination field with neither a source nor a transformation is not part of the map. A
        // row with only a transformation is kept and stored with an empty source name.
        if (!row.transf && row.source.trimmed().isEmpty()) {
            continue;
        }
        const FieldListRow* source = row.source.isEmpty()
                                         ? nullptr
                                         : FindListed(*sides.sourceFields, row.source, &row.table);
        const FieldListRow* destination = FindListed(*sides.destinationFields, row.dest);
        const FieldListRow& s = source != nullptr ? *source : kNotFound;
        const FieldListRow& d = destination != nullptr ? *destination : kNotFound;
        // Sizes are stored as text with a decimal point: "10,2" becomes "10.2", and a field that
        // was not found gives "0". The QString copy is needed because replace() changes the string
        // it is called on and the field is const.
        const auto size = [](const FieldListRow* field) {
            return field == nullptr ? QStringLiteral("0")
                                    : QString(field->size).replace(u',', u'.');
        };
        // The order must follow the column list of the insert below, sixteen values for sixteen
        // columns; source and destination values mostly alternate and are easily swapped.
        const QStringList values{Number(id),
                                 Number(sides.sourceConnection),
                                 Number(sides.destinationConnection),
                                 SqlText(row.source),
                                 SqlText(row.dest),
                                 SqlText(sides.sourceTable),
                                 SqlText(sides.destinationTable),
                                 SqlText(s.type),
                                 SqlText(d.type),
                                 SqlText(size(source)),
                                 SqlText(size(destination)),
                                 Number(row.idTransf),
                                 Number(row.idTransfDest),
                                 SqlText(s.genType),
                                 SqlText(d.genType),
                                 Number(row.key ? 1 : 0)};
        if (!Run(QStringLiteral("Insert into App_Fields (fie_IdFather, fie_ConId, fie_ConIdDest, "
                                "fie_FldName, fie_FldNameDest, fie_Table, fie_TableDest, "
                                "fie_FldType, fie_FldTypeDest, fie_FldSize, fie_FldSizeDest, "
                                "fie_IdTransf, fie_IdTransfDest, fie_GenericType, "
                                "fie_GenericTypeDest, fie_Pk ) values (") +
                     values.join(QStringLiteral(", ")) + u')',
                 error)) {
            return false;
        }
    }
    return true;
}

// Uses the same rowid order as LoadProfile, so a position here matches the same position in the
// map loaded there. A closed database or a failed query gives an empty list.
QStringList StoredMapDestinations(qint32 id) {
    QStringList names;
    if (!gcnnSyncDB || !gcnnSyncDB->IsOpen()) {
        return names;
    }
    platform::ado::Recordset rs;
    if (rs.Open(QStringLiteral("Select fie_FldNameDest from App_Fields where fie_IdFather = ") +
                    Number(id) + QStringLiteral(" order by rowid"),
                *gcnnSyncDB)) {
        for (; !rs.Eof(); rs.MoveNext()) {
            names << rs.Value(0).toString();
        }
    }
    return names;
}

qint32 InsertTransformation(qint32 profile, const TransformationValues& values, QString* error) {
    const QVariant highest = FirstValue(
        QStringLiteral("Select max(tra_Id) from App_Transformations where tra_Profile = ") +
        Number(profile));
    // Numbers count per profile: if the highest tra_Id of this profile is 4, the new one is 5, and
    // another profile may have its own 5. Since numbering starts at 1, 0 is free to mean failure.
    const qint32 id = highest.isNull() ? 1 : static_cast<qint32>(highest.toLongLong() + 1);
    const QStringList row{Number(profile),
                          Number(id),
                          SqlText(values.script),
                          Number(values.forDest ? 1 : 0),
                          SqlText(values.function),
                          Number(values.kind),
                          SqlText(values.generalFunction),
                          SqlText(values.table),
                          SqlText(values.field)};
    if (!Run(QStringLiteral("Insert into App_Transformations (tra_Profile, tra_Id, "
                            "tra_ScriptSource, tra_forDest, tra_ScriptFunction, tra_Using, "
                            "tra_GeneralFunction, tra_Table, tra_FieldName) values (") +
                 row.join(QStringLiteral(", ")) + u')',
             error)) {
        return 0;
    }
    return id;
}

bool UpdateTransformationRow(qint32 profile, qint32 id, const TransformationValues& values,
                             QString* error) {
    // Both tra_Profile and tra_Id are needed in the condition, because tra_Id alone repeats from
    // profile to profile.
    return Run(QStringLiteral("Update App_Transformations Set tra_ScriptSource = ") +
                   SqlText(values.script) + QStringLiteral(", tra_forDest = ") +
                   Number(values.forDest ? 1 : 0) + QStringLiteral(", tra_ScriptFunction = ") +
                   SqlText(values.function) + QStringLiteral(", tra_Using = ") +
                   Number(values.kind) + QStringLiteral(", tra_GeneralFunction = ") +
                   SqlText(values.generalFunction) + QStringLiteral(", tra_Table = ") +
                   SqlText(values.table) + QStringLiteral(", tra_FieldName = ") +
                   SqlText(values.field) + QStringLiteral(" where tra_Profile = ") +
                   Number(profile) + QStringLiteral(" and tra_Id = ") + Number(id),
               error);
}

bool DeleteTransformation(qint32 profile, qint32 id, QString* error) {
    return Run(QStringLiteral("Delete from App_Transformations where tra_Profile = ") +
                   Number(profile) + QStringLiteral(" and tra_Id = ") + Number(id),
               error);
}

SyncDbTransaction::SyncDbTransaction() {
    // The order of the tests matters: BeginTrans is reached only with an open connection. If it
    // fails, open_ stays false and the destructor has nothing to roll back.
    open_ = gcnnSyncDB && gcnnSyncDB->IsOpen() && gcnnSyncDB->BeginTrans();
}

SyncDbTransaction::~SyncDbTransaction() {
    // Reached with open_ still true when the owner returned early or commit failed; a successful
    // commit has cleared it.
    if (open_ && gcnnSyncDB) {
        gcnnSyncDB->RollbackTrans();
    }
}

bool SyncDbTransaction::commit(QString* error) {
    // Without an open transaction the short circuit skips CommitTrans, so calling commit a second
    // time after a success fails with the fixed text.
    if (!open_ || !gcnnSyncDB->CommitTrans()) {
        *error = open_ ? gcnnSyncDB->LastError() : QStringLiteral("no transaction on SyncDB.mdb");
        return false;
    }
    // Cleared only after success, so that a failed commit is still rolled back by the destructor.
    open_ = false;
    return true;
}

namespace {

// What a two-way profile keeps on its sides goes with it, while its connections are known:
// the note tables dropped, left or untold (send_note.h), and the profile's name.
RemovedNotes RemoveProfileNotes(qint32 id, QString* name) {
    clsGeneralData profile;
    // One-way profiles have type 0 and end here, as does a profile that cannot be opened. The name
    // then stays empty, which TellNotes takes as a sign that there is nothing to report.
    if (!profile.OpenProfile(id) || profile.ProfileType() <= 0) {
        return {};
    }
    *name = profile.ProfileName();
    return RemoveSendNotes(profile);
}

QString NotesText(const char* key, const char* italian, const QString& profile,
                  const QStringList& lines) {
    // The profile name is put in for %1 before the lines are appended, so a %1 inside a table name
    // is left as it is.
    return TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian))
               .arg(profile) +
           QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n"));
}

// What became of the deleted profile's note tables goes into a log file of its own; the
// tables left on its sides, or that may be there, are named to the operator too, for someone
// with the right to drop them there.
void TellNotes(const QString& profile, const RemovedNotes& notes) {
    // Two lists are built: told ends up in the log, asked holds the parts that also need the
    // operator. Dropped tables go only into told, while left and untold ones go into both.
    QStringList told;
    if (!notes.dropped.isEmpty()) {
        told << NotesText("strnoteeliminate",
                          "La sync %1 è eliminata, con queste sue tabelle di nota:", profile,
                          notes.dropped);
    }
    QStringList asked;
    if (!notes.left.isEmpty()) {
        asked << NotesText("strnoterestate",
                           "La sync %1 è eliminata, ma queste sue tabelle di nota restano nel "
                           "database dei suoi lati, da eliminare a mano:",
                           profile, notes.left);
    }
    if (!notes.untold.isEmpty()) {
        asked << NotesText("strnoteignote",
                           "La sync %1 è eliminata; di queste sue tabelle di nota non si può "
                           "sapere se sono nel database dei suoi lati (dove ci sono, da eliminare "
                           "a mano):",
                           profile, notes.untold);
    }
    told << asked;
    if (told.isEmpty()) {
        if (profile.isEmpty()) {
            return;
        }
        // A two-way profile that had no note tables to name still gets one line in the log, for
        // example "La sync Orders è eliminata." for a profile called Orders.
        told << TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                                QStringLiteral("strsynceliminata"),
                                QStringLiteral("La sync %1 è eliminata."))
                    .arg(profile);
    }
    // The servers' own messages stay in the log: the operator reads the program's words.
    if (!notes.serverSaid.isEmpty()) {
        told << TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                                QStringLiteral("strnotemessaggi"),
                                QStringLiteral("Messaggi dei database:")) +
                    QStringLiteral("\r\n") + notes.serverSaid.join(QStringLiteral("\r\n"));
    }
    WriteLogOnRecord(told.join(QStringLiteral("\r\n")));
    // The profile is deleted as asked: what is left to do on its sides is information, not
    // an error.
    if (!asked.isEmpty()) {
        ShowMessage(asked.join(QStringLiteral("\r\n\r\n")), 64);
    }
}

}  // namespace

bool DeleteProfileRows(qint32 id, QString* error) {
    QString name;
    // Must come before the rows are deleted, because OpenProfile needs them to find the profile's
    // sides. The result is held back until the commit, so a message never claims a deletion that
    // did not happen.
    const RemovedNotes notes = RemoveProfileNotes(id, &name);
    SyncDbTransaction transaction;
    if (!transaction.started()) {
        *error = gcnnSyncDB ? gcnnSyncDB->LastError() : QStringLiteral("SyncDB.mdb is not open");
        return false;
    }
    // Each table keeps the profile number in a column of its own name. A new table with rows per
    // profile has to be added here: if profile 3 is the highest and is deleted, NextProfileId
    // gives 3 out again, and rows left behind would then belong to the new profile.
    const std::pair<const char*, const char*> owned[] = {
        {"App_Transformations", "tra_Profile"}, {"App_Fields", "fie_IdFather"},
        {"App_GeneralData", "gen_Id"},          {"App_TablesRelation", "rel_IdFather"},
        {"App_DefaultValues", "def_Id"},
    };
    for (const auto& [table, column] : owned) {
        // The three-argument arg() replaces all markers in one pass, so inserted text is not
        // searched for markers again.
        if (!Run(QStringLiteral("Delete from %1 where %2 = %3")
                     .arg(QLatin1String(table), QLatin1String(column), Number(id)),
                 error)) {
            // Leaving here destroys the uncommitted transaction, which brings back the rows
            // already deleted from the earlier tables.
            return false;
        }
    }
    if (!transaction.commit(error)) {
        return false;
    }
    TellNotes(name, notes);
    return true;
}

bool CreateProfileWorkDatabase(qint32 id, QString* error) {
    clsGeneralData profile;
    // WorkFolder is asked for before OpenProfile has run, so the number has to be set by hand.
    profile.lngId = id;
    // Whatever earlier runs kept there belongs to the old field map.
    QDir folder(profile.WorkFolder());
    // Emptying comes before cnnLocal and EnsureWorkTables so that both start from a fresh folder.
    // A folder that does not exist yet is fine; one that cannot be removed completely stops the
    // work here.
    if (folder.exists() && !folder.removeRecursively()) {
        *error = QStringLiteral("Cannot empty ") + profile.WorkFolder();
        return false;
    }
    if (!profile.OpenProfile(id)) {
        *error = QStringLiteral("OpenProfile ") + Number(id);
        return false;
    }
    if (profile.cnnLocal(error) == nullptr) {
        return false;
    }
    return EnsureWorkTables(profile, error);
}

// Neither output is touched when the result is false, so the caller's defaults survive a missing
// row.
bool LoadProfile(qint32 id, ProfileRecord& profile, QList<StoredFieldEntry>& map) {
    if (!gcnnSyncDB || !gcnnSyncDB->IsOpen()) {
        return false;
    }
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral("Select * from App_GeneralData where gen_Id = ") + Number(id),
                 *gcnnSyncDB) ||
        rs.Eof()) {
        return false;
    }
    // A missing column and a NULL both read as an empty string, and toInt() makes 0 of that: one
    // way, source wins, one table, flags off.
    const auto text = [&rs](const char* column) {
        const platform::ado::Field* field = rs.FindField(QString::fromLatin1(column));
        return field == nullptr || field->Value().isNull() ? QString() : field->Value().toString();
    };
    profile.name = text("gen_ProfileName");
    profile.sourceConnection = text("gen_IdConnSource").toInt();
    profile.destinationConnection = text("gen_IdConnDestination").toInt();
    profile.type = text("gen_Type").toInt();
    profile.priority = text("gen_Priority").toInt();
    profile.sourceKind = text("gen_OneMany").toInt();
    // For a source that is not a query this is the single space written by InsertProfile or
    // UpdateProfile, not an empty string.
    profile.query = text("gen_Select");
    profile.importOnly = text("gen_Import").toInt() != 0;
    profile.deleteFirst = text("gen_Delete").toInt() != 0;
    rs.Close();

    map.clear();
    platform::ado::Recordset fields;
    if (!fields.Open(QStringLiteral("Select * from App_Fields where fie_IdFather = ") + Number(id) +
                         QStringLiteral(" order by rowid"),
                     *gcnnSyncDB)) {
        // The profile row is already loaded, so a failed read of the map still counts as success
        // and leaves the map empty.
        return true;
    }
    for (; !fields.Eof(); fields.MoveNext()) {
        const auto value = [&fields](const char* column) {
            const QVariant v = fields.Value(QString::fromLatin1(column));
            return v.isNull() ? QString() : v.toString();
        };
        // Filled by position, so the order must stay that of the members of StoredFieldEntry.
        map.append({value("fie_FldName"), value("fie_FldNameDest"), value("fie_Table"),
                    value("fie_TableDest"), value("fie_IdTransf").toInt(),
                    value("fie_IdTransfDest").toInt(), value("fie_PK").toInt() > 0});
    }
    return true;
}
