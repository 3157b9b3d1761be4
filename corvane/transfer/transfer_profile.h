#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "corvane/model/stored_connection.h"
#include "platform/ado/connection.h"

// One column of a profile's field map: the source table's column, the destination table's
// column (the name the work tables carry) and whether it is one of the key columns.
struct TransferField {
    QString strFieldSource;
    QString strFieldDest;
    bool blnKey = false;
    // The stored transformations (tra_Id of App_Transformations) that write the field on
    // the way back to the source and on the way to the destination; 0 for a plain copy.
    qint32 intIdTransf = 0;
    qint32 intIdTransfDest = 0;
};

// One normal-sync profile while it is in use: its row of App_GeneralData, its two stored
// connections, its field map and the connection to its work database DB.mdb.
class clsGeneralData {
  public:
    qint32 lngId = 0;
    clsConnections conS;
    clsConnections conD;
    std::vector<TransferField> obFields;
    // The work columns that keep a number as its digits in text (a wide decimal or whole
    // number of the destination), found at the start of each run: the copies write a double
    // into them as the digits that give it back.
    QStringList DigitColumns;
    QString strTableSource;
    QString strTableDest;
    QString TMP;
    // How a stop of each side's send of this run would be told (send_note.h), [0] the source's
    // and [1] the destination's: 0 no send, 1 from the side's note, 2 row by row.
    int SendNoteWay[2] = {0, 0};
    // The stored connections of the two sides (App_Connections' con_Id).
    qint32 ConnIdS = 0;
    qint32 ConnIdD = 0;

    // True when the profile's row, its connections and its field map were loaded.
    bool OpenProfile(qint32 id);

    const QString& ProfileName() const { return profileName_; }
    int ProfileType() const { return profileType_; }
    // Where the source rows come from (gen_OneMany): one table, several tables joined, or
    // the profile's stored query (gen_Select).
    int OneMany() const { return oneMany_; }
    int Priority() const { return priority_; }
    int Import() const { return import_; }
    int Delete() const { return delete_; }
    // For a profile put together in code rather than read from App_GeneralData.
    void setKind(int profileType, int priority) {
        profileType_ = profileType;
        priority_ = priority;
    }

    // The SELECT statement that reads one side (`intOptions` 0 the source, any other value
    // the destination): the mapped columns from the side's table, from the joined tables of
    // a several-table source, all columns of a one-table source, and the stored query of a
    // query source. Empty before a profile is open.
    QString SelectSource(int intOptions) const;

    // Compacts the work database into a fresh file (its unused pages go), with the
    // conflict and fresh-copy tables emptied first when `blnDeleteUnusedData`. A failed
    // compaction is logged and leaves the database as it was.
    void CompactDatabase(bool blnDeleteUnusedData);

    // The profile's work folder ("DB" + id under the application folder) and database.
    QString WorkFolder() const;
    QString WorkDatabasePath() const;
    // The file beside it that keeps what a two-way send delivered (work_tables.h).
    QString DeliveryFilePath() const;
    // The work database, created empty and opened on first use; nullptr with `error` when
    // it cannot be.
    platform::ado::Connection* cnnLocal(QString* error = nullptr);
    // Lets go of the work database (a package or a compaction needs it alone).
    void releaseLocal() { local_.reset(); }

    // The key columns of the field map, by their destination names, in map order.
    QStringList KeyFields() const;

    // The script of one direction's transformation (`blnScriptDest`: towards the
    // destination, else back to the source), in `strMain`: the function Main calls the
    // function of each stored transformation of the direction and copies every plain column
    // (the source's into the destination's, or back), then returns DTSTransformStat_OK; the
    // stored functions follow it. Returns the stored functions alone (CR LF before each and
    // one at the end). Empty, after a failure report, when the stored rows cannot be read.
    QString AllScripts(bool blnScriptDest, QString& strMain) const;
    // True when a stored transformation writes a field in that direction.
    bool HasScripts(bool blnScriptDest) const;

  private:
    bool opened_ = false;
    QString profileName_;
    int oneMany_ = 0;
    int profileType_ = 0;
    int priority_ = 0;
    int import_ = 0;
    int delete_ = 0;
    std::unique_ptr<platform::ado::Connection> local_;
};

// The join text of one side of a profile (`blnSource`: the source) from
// App_TablesRelation: the side's non-blank relation texts as stored, joined by " AND ".
// Empty when there is none, or, after a report, when the rows cannot be read.
QString GetJoinTables(qint32 lngIdProfile, bool blnSource);

// The id of the profile of that name (letter case ignored); 0 when there is none.
qint32 ProfilIdByName(const QString& name);

// Loads stored connection `id` of App_Connections. False when there is no such row.
bool LoadStoredConnection(qint32 id, clsConnections& connection);
// Loads the stored connection named `name` (con_Name). False when there is no such row.
bool LoadStoredConnectionByName(const QString& name, clsConnections& connection);

// A side's name quoted with the connection's own identifier quotes.
QString QuotedName(const clsConnections& connection, const QString& name);
