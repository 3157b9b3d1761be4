/*
 * Loads one data-transfer profile from the sync database and derives from it what a run needs: the
 * SELECT of each side, the transformation scripts, the key columns and the work database.
 * OpenProfile comes first, as the other methods build on the id, connections and field map it
 * fills. The work database is opened on first use, kept in local_, and closed again for a
 * compaction. The statements are put together as text, with names quoted by each connection's own
 * separators.
 */
#include "corvane/transfer/transfer_profile.h"

#include <QDir>
#include <QFile>
#include <set>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/transfer/work_tables.h"
#include "platform/ado/recordset.h"
#include "platform/jet/compact.h"
#include "platform/jet/database.h"

namespace {

// Null comes back as an empty string, and as 0 from Number below, so callers test for empty or 0
// and cannot tell either from a stored blank or zero.
QString Text(const platform::ado::Recordset& rs, const char* column) {
    const QVariant value = rs.Value(QString::fromLatin1(column));
    return value.isNull() ? QString() : value.toString();
}

int Number(const platform::ado::Recordset& rs, const char* column) {
    const QVariant value = rs.Value(QString::fromLatin1(column));
    return value.isNull() ? 0 : value.toInt();
}

bool SyncDbOpen() {
    return gcnnSyncDB && gcnnSyncDB->IsOpen();
}

const QString kProfileCrLf = QStringLiteral("\r\n");

// The text ends inside its where clause, so callers can append a further " AND ..." condition or
// an " order by".
QString TransformationsOf(qint32 profile, bool towardsDestination) {
    return QStringLiteral("Select * from App_Transformations where tra_Profile = ") +
           QString::number(profile) + QStringLiteral(" AND tra_ForDest = ") +
           (towardsDestination ? QStringLiteral("1") : QStringLiteral("0"));
}

// A query that cannot be opened counts as no row.
bool TransformationExists(qint32 profile, qint32 id, bool towardsDestination) {
    platform::ado::Recordset rs;
    return rs.Open(TransformationsOf(profile, towardsDestination) +
                       QStringLiteral(" AND tra_Id = ") + QString::number(id),
                   *gcnnSyncDB) &&
           !rs.Eof();
}

// Takes the written column first: written "B" and read "A" give DTSDestination("B") =
// DTSSource("A"). The two names swap places for the way back, while the DTS collection names stay
// the same.
QString Assignment(const QString& written, const QString& read) {
    return QStringLiteral("DTSDestination(\"") + written + QStringLiteral("\") = DTSSource(\"") +
           read + QStringLiteral("\")");
}

}  // namespace

// With the separators [ and ], Orders becomes [Orders]; with empty separators the name stays as it
// is.
QString QuotedName(const clsConnections& connection, const QString& name) {
    return connection.strLsep + name + connection.strRSep;
}

namespace {

// The stored connection of the first row `where` selects in App_Connections.
bool LoadStoredConnectionWhere(const QString& where, clsConnections& connection) {
    // `where` goes into the statement as it stands, so the caller must have escaped any text in
    // it. The connection is left untouched when false is returned.
    if (!SyncDbOpen()) {
        return false;
    }
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral("Select * from App_Connections where ") + where, *gcnnSyncDB) ||
        rs.Eof()) {
        return false;
    }
    connection.strName = Text(rs, "con_Name");
    connection.strConnect = Text(rs, "con_ConnectionString");
    connection.strUser = Text(rs, "con_User");
    connection.strPass = Text(rs, "con_Pass");
    connection.strServerName = Text(rs, "con_ServerName");
    connection.strDatabaseName = Text(rs, "con_DatabaseName");
    connection.strLsep = Text(rs, "con_LSeparator");
    connection.strRSep = Text(rs, "con_RSeparator");
    connection.strType = Text(rs, "con_Type");
    connection.strSepString = Text(rs, "con_SepString");
    connection.strSepDate = Text(rs, "con_SepDate");
    // A row stored without a type gets one worked out from its connection string.
    if (connection.strType.isEmpty()) {
        connection.strType = clsConnections::GetServerType(connection.strConnect);
    }
    return true;
}

}  // namespace

bool LoadStoredConnection(qint32 id, clsConnections& connection) {
    return LoadStoredConnectionWhere(QStringLiteral("con_Id = ") + QString::number(id), connection);
}

bool LoadStoredConnectionByName(const QString& name, clsConnections& connection) {
    QString doubled = name;
    // An apostrophe inside a quoted SQL text is written twice, so D'Arco is searched as 'D''Arco';
    // a single one would end the text early.
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return LoadStoredConnectionWhere(QStringLiteral("con_Name = '") + doubled + QLatin1Char('\''),
                                     connection);
}

qint32 ProfilIdByName(const QString& name) {
    if (!SyncDbOpen()) {
        // 0 stands for a closed database and a failed query as well as for an unknown name.
        return 0;
    }
    QString doubled = name;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral("Select gen_Id from App_GeneralData where gen_ProfileName = '") +
                     doubled + QLatin1Char('\''),
                 *gcnnSyncDB) ||
        rs.Eof()) {
        return 0;
    }
    return Number(rs, "gen_Id");
}

// Expects a fresh object, because the table names are only taken while strTableSource is empty. A
// false return can come after some members were filled, so the caller should drop the object then,
// as SyncStepA_new does by returning.
bool clsGeneralData::OpenProfile(qint32 id) {
    if (!SyncDbOpen()) {
        return false;
    }
    platform::ado::Recordset rs;
    if (!rs.Open(
            QStringLiteral("Select * from App_GeneralData where gen_Id = ") + QString::number(id),
            *gcnnSyncDB) ||
        rs.Eof()) {
        return false;
    }
    lngId = id;
    opened_ = true;
    profileName_ = Text(rs, "gen_ProfileName");
    oneMany_ = Number(rs, "gen_OneMany");
    profileType_ = Number(rs, "gen_Type");
    priority_ = Number(rs, "gen_Priority");
    // These two columns may be absent from the table; the option then counts as off.
    import_ = rs.FindField(QStringLiteral("gen_Import")) ? Number(rs, "gen_Import") : 0;
    delete_ = rs.FindField(QStringLiteral("gen_Delete")) ? Number(rs, "gen_Delete") : 0;
    const int source = Number(rs, "gen_IdConnSource");
    const int destination = Number(rs, "gen_IdConnDestination");
    rs.Close();
    ConnIdS = source;
    ConnIdD = destination;
    if (!LoadStoredConnection(source, conS) || !LoadStoredConnection(destination, conD)) {
        return false;
    }

    obFields.clear();
    platform::ado::Recordset fields;
    // The rowid order fixes the order of obFields, and with it the column order in SelectSource,
    // KeyFields and the copies in AllScripts.
    if (!fields.Open(QStringLiteral("Select * from App_Fields where fie_IdFather = ") +
                         QString::number(id) + QStringLiteral(" order by rowid"),
                     *gcnnSyncDB)) {
        return false;
    }
    std::set<QString> destinationKeys;
    for (; !fields.Eof(); fields.MoveNext()) {
        TransferField field;
        field.strFieldSource = Text(fields, "fie_FldName");
        field.strFieldDest = Text(fields, "fie_FldNameDest");
        field.blnKey = Number(fields, "fie_PK") > 0;
        // Both table names come from the first row that names a source table. This stands before
        // the skip below, so a row without a destination column can still supply them.
        if (strTableSource.isEmpty()) {
            strTableSource = Text(fields, "fie_Table");
            strTableDest = Text(fields, "fie_TableDest");
        }
        field.intIdTransf = Number(fields, "fie_IdTransf");
        field.intIdTransfDest = Number(fields, "fie_IdTransfDest");
        if (field.strFieldDest.isEmpty()) {
            continue;
        }
        // Two mappings onto one destination column (letter case aside) would give the work
        // tables that column twice: the map is refused before anything is made of it.
        const QString key = QString::number(Number(fields, "fie_ConIdDest")) + QLatin1Char('-') +
                            Text(fields, "fie_TableDest") + QLatin1Char('-') + field.strFieldDest;
        // Connection 2, table Orders and column Id make the key "2-orders-id"; a second row with
        // the same key finds it in the set and ends the load. The key is recorded even for a row
        // that the test below leaves out of the map.
        if (!destinationKeys.insert(key.toLower()).second) {
            const QString text = QStringLiteral(
                "Scripting - clsFieldsN.ColFields property get:\r\n"
                "This key is already associated with an element "
                "of this collection (457)");
            ShowMessage(text, 16);
            WriteLog(text, true);
            return false;
        }
        // A field that only a script towards the destination writes has no source column.
        if (!field.strFieldSource.isEmpty() || field.intIdTransfDest > 0) {
            obFields.push_back(field);
        }
    }
    // A back-direction transformation that was removed leaves its field a plain copy.
    for (TransferField& field : obFields) {
        if (field.intIdTransf > 0 && !TransformationExists(id, field.intIdTransf, false)) {
            field.intIdTransf = 0;
        }
    }
    // A profile whose map has no usable field does not count as opened.
    return !obFields.empty();
}

// Profile 7 works in the folder DB7 under the application folder, so profiles never share work
// files.
QString clsGeneralData::WorkFolder() const {
    return GetAppPath() + QStringLiteral("/DB") + QString::number(lngId);
}

QString clsGeneralData::WorkDatabasePath() const {
    return WorkFolder() + QStringLiteral("/DB.mdb");
}

QString clsGeneralData::DeliveryFilePath() const {
    return WorkFolder() + QStringLiteral("/Delivered.mdb");
}

// The object keeps ownership of the connection. The pointer is good until releaseLocal, a
// compaction or the end of the object, so fetch it again after any of these instead of storing it.
platform::ado::Connection* clsGeneralData::cnnLocal(QString* error) {
    if (local_) {
        return local_.get();
    }
    const QString path = WorkDatabasePath();
    // An existing file is opened as it is, since it holds the state kept from earlier runs; only a
    // missing one is created. The folder has to exist before the database can be made in it.
    if (!QFile::exists(path)) {
        // Work data of the profile's own: owner-only, like the other sync work folders.
        QDir().mkpath(WorkFolder());
        QFile::setPermissions(WorkFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!platform::jet::createDatabase(path, error)) {
            return nullptr;
        }
    }
    auto connection = std::make_unique<platform::ado::Connection>();
    if (!connection->Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path)) {
        if (error != nullptr) {
            *error = connection->LastError();
        }
        return nullptr;
    }
    // Change detection passes over each side's table a few times in one run: a cache of
    // 16 MiB keeps the pages of a usual profile's tables between passes, and stays the same
    // whatever the number of rows (a larger one grows with the tables, up to its size, and
    // SQLite lets a sort use as much again).
    connection->Execute(QStringLiteral("PRAGMA cache_size = -16384"));
    // The fresh copies of the sides are temporary tables as large as the sides: on disk,
    // so that a large profile never holds them in memory.
    connection->Execute(QStringLiteral("PRAGMA temp_store = FILE"));
    // An attachment belongs to one SQLite connection, so it is made anew each time the work
    // database is opened.
    if (QString unattached; !AttachDeliveryFile(*connection, DeliveryFilePath(), &unattached)) {
        if (error != nullptr) {
            *error = unattached;
        }
        return nullptr;
    }
    // Kept only once every step has succeeded: after a failure local_ stays null and the next call
    // starts over.
    local_ = std::move(connection);
    return local_.get();
}

// Collects the stored functions in `functions` and their calls in strMain, then appends the former
// to the latter. Success returns at least one CR LF even without any stored function, so an empty
// result means failure; strMain then holds only its opening line.
QString clsGeneralData::AllScripts(bool blnScriptDest, QString& strMain) const {
    strMain = QStringLiteral("Function Main()") + kProfileCrLf;
    QString functions;
    const auto failed = [&](const QString& why) {
        const QString text = QStringLiteral("AllScripts:\r\n") + why;
        ShowMessage(text, 16);
        WriteLog(text, true);
        return QString();
    };
    if (!SyncDbOpen()) {
        return failed(QStringLiteral("The transfer database is not open."));
    }
    platform::ado::Recordset rs;
    if (!rs.Open(TransformationsOf(lngId, blnScriptDest) + QStringLiteral(" order by rowid"),
                 *gcnnSyncDB)) {
        return failed(rs.LastError());
    }
    for (; !rs.Eof(); rs.MoveNext()) {
        const QVariant source = rs.Value(QStringLiteral("tra_ScriptSource"));
        // A row without a script adds neither a function nor a call, so Main never calls a
        // function that was not added for it.
        if (source.isNull()) {
            continue;
        }
        functions += kProfileCrLf + source.toString();
        strMain += QStringLiteral("\t Call ") + Text(rs, "tra_ScriptFunction") + kProfileCrLf;
    }
    functions += kProfileCrLf;
    // The columns of the direction that no transformation of it writes are copied.
    for (const TransferField& field : obFields) {
        const qint32 transformation = blnScriptDest ? field.intIdTransfDest : field.intIdTransf;
        // Skips fields that a transformation writes in this direction, and those lacking a column
        // on either side. A plain field A mapped to B is written as B from A towards the
        // destination and as A from B on the way back.
        if (transformation > 0 || field.strFieldSource.isEmpty() || field.strFieldDest.isEmpty()) {
            continue;
        }
        strMain += (blnScriptDest ? Assignment(field.strFieldDest, field.strFieldSource)
                                  : Assignment(field.strFieldSource, field.strFieldDest)) +
                   kProfileCrLf;
    }
    // The stored functions go after End Function, because a script function cannot be defined
    // inside another.
    strMain += QStringLiteral("Main = DTSTransformStat_OK") + kProfileCrLf +
               QStringLiteral("End Function") + kProfileCrLf + functions;
    return functions;
}

bool clsGeneralData::HasScripts(bool blnScriptDest) const {
    for (const TransferField& field : obFields) {
        // Goes by the field map, not by App_Transformations: a stored transformation that no field
        // refers to does not count.
        if ((blnScriptDest ? field.intIdTransfDest : field.intIdTransf) > 0) {
            return true;
        }
    }
    return false;
}

QStringList clsGeneralData::KeyFields() const {
    QStringList keys;
    for (const TransferField& field : obFields) {
        if (field.blnKey) {
            keys << field.strFieldDest;
        }
    }
    return keys;
}

QString GetJoinTables(qint32 lngIdProfile, bool blnSource) {
    if (!SyncDbOpen()) {
        return {};
    }
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral("Select * from App_TablesRelation where rel_IdFather = ") +
                     QString::number(lngIdProfile) + QStringLiteral(" order by rowid"),
                 *gcnnSyncDB)) {
        const QString text = QStringLiteral("clsTables.JoinTables:\r\n") + rs.LastError();
        ShowMessage(text, 16);
        WriteLog(text, true);
        return {};
    }
    QStringList joins;
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString join =
            Text(rs, blnSource ? "rel_TablesRelationSource" : "rel_TablesRelationDest");
        // Trimming serves only the blank test; the text itself is joined as stored. Two rows "x"
        // and "y" give "x AND y", and a blank row between them leaves no stray AND.
        if (!join.trimmed().isEmpty()) {
            joins << join;
        }
    }
    return joins.join(QStringLiteral(" AND "));
}

// Chooses by the kind of source: 2 returns the stored query whichever side is asked for, 0 reads
// all columns of the source table, and the rest lists the mapped columns. For a destination table
// T with columns A and B and the separators [ and ], the result is Select [A],[B] from [T].
QString clsGeneralData::SelectSource(int intOptions) const {
    if (!opened_ || !SyncDbOpen()) {
        return {};
    }
    const bool destination = intOptions != 0;
    if (oneMany_ == 2) {
        // The stored query as the editor wrote it; a Null one reads as the database's "0".
        platform::ado::Recordset rs;
        if (!rs.Open(QStringLiteral("Select gen_Select from App_GeneralData where gen_Id = ") +
                         QString::number(lngId),
                     *gcnnSyncDB) ||
            rs.Eof()) {
            return QStringLiteral("0");
        }
        const QVariant query = rs.Value(QStringLiteral("gen_Select"));
        return query.isNull() ? QStringLiteral("0") : query.toString();
    }
    const clsConnections& side = destination ? conD : conS;
    const QString& table = destination ? strTableDest : strTableSource;
    if (!destination && oneMany_ == 0) {
        return QStringLiteral("Select * from ") + QuotedName(side, table);
    }
    QStringList columns;
    for (const TransferField& field : obFields) {
        const QString& name = destination ? field.strFieldDest : field.strFieldSource;
        // A field written only by a script towards the destination has no source column and is
        // left out of the source's list.
        if (!name.isEmpty()) {
            columns << QuotedName(side, name);
        }
    }
    // Only the source can be a join. Without relation texts it falls back to its single table, as
    // the destination does.
    QString from = destination ? QString() : GetJoinTables(lngId, true);
    if (from.isEmpty()) {
        from = QuotedName(side, table);
    }
    // Without a mapped column the text reads "Select from ...", as the map gives it.
    const QString list = columns.isEmpty() ? QString() : QLatin1Char(' ') + columns.join(u',');
    return QStringLiteral("Select") + list + QStringLiteral(" from ") + from;
}

void clsGeneralData::CompactDatabase(bool blnDeleteUnusedData) {
    // A copy left by an interrupted compaction of an older release goes first.
    const QString leftOver = WorkFolder() + QStringLiteral("/tmp.mdb");
    // Gives up without a log entry when the leftover cannot be removed; the work database is not
    // touched.
    if (!platform::jet::removeDatabase(leftOver) || QFile::exists(leftOver)) {
        return;
    }
    if (blnDeleteUnusedData) {
        if (platform::ado::Connection* local = cnnLocal()) {
            for (const char* table :
                 {"tbl_conflict", "tbl_conflict_tmp", "tbl_dest_tmp", "tbl_source_tmp"}) {
                // The main. prefix picks the work database's own table: SQLite looks up an
                // unqualified name among the temporary tables first, where the run's fresh copies
                // live.
                local->Execute(QStringLiteral("Delete from main.") + QLatin1String(table));
            }
        }
    }
    // The compaction needs the file to itself; the next use of the work database opens it
    // again.
    releaseLocal();
    QString error;
    // A failure reaches only the log, as the method returns nothing; the caller carries on and
    // cnnLocal opens the database again when next asked.
    if (!platform::jet::compactInPlace(WorkDatabasePath(), &error)) {
        WriteLog(QStringLiteral("Jet - Compactdatabase:") + error);
    }
}
