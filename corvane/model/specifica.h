#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

#include "corvane/shared/type_converters.h"
#include "platform/ado/column_description.h"
#include "platform/jet/catalog.h"

class Specifiche;

// The rows of a verified query handed back to the sync editor: the column names and at
// most 100 rows, read before the source connection closed.
struct VerifiedRows {
    QStringList columns;
    QList<QList<QVariant>> rows;
};

// One sync: the in-memory record of its PRG_Specifiche row, and the operations on its table
// set (the local copy [t], the shadow table [Sync_t], the web table and their keys).
// Operations that fail raise CorvaneError (number -2147221503) unless they say otherwise.
class Specifica {
  public:
    Specifica() = default;
    Specifica(const Specifica&) = delete;
    Specifica& operator=(const Specifica&) = delete;

    // --- Fields. Writers marked "changes" set NecessitaSalvataggio when the value differs.
    int GeneralFlag() const { return generalFlag_; }
    void setGeneralFlag(int value) { generalFlag_ = value; }
    const QString& DateFormat() const { return dateFormat_; }
    int SoloR() const { return soloR_; }
    void setSoloR(int value) { soloR_ = value; }
    const QString& LastDate() const { return lastDate_; }
    const QString& LinkFieldsParent() const { return linkFieldsParent_; }
    void setLinkFieldsParent(const QString& value) { change(linkFieldsParent_, value); }  // changes
    const QString& Id_OggettoParent() const { return idOggettoParent_; }
    void setId_OggettoParent(const QString& value) { change(idOggettoParent_, value); }  // changes
    const QString& TipoSerie() const { return tipoSerie_; }
    void setTipoSerie(const QString& value) { change(tipoSerie_, value); }  // changes
    const QString& ContactsSerie() const { return contactsSerie_; }
    void setContactsSerie(const QString& value) { change(contactsSerie_, value); }  // changes
    int IsZIDuru() const { return isZIDuru_; }
    void setIsZIDuru(int value) { change(isZIDuru_, value); }  // changes
    int IsTxtSync() const { return isTxtSync_; }
    void setIsTxtSync(int value) { change(isTxtSync_, value); }  // changes
    int SyncDatabase() const { return syncDatabase_; }
    void setSyncDatabase(int value) { change(syncDatabase_, value); }  // changes
    const QString& AliasSync() const { return aliasSync_; }
    void setAliasSync(const QString& value) { change(aliasSync_, value); }  // changes
    int WriteBack() const { return writeBack_; }
    void setWriteBack(int value) { change(writeBack_, value); }  // changes
    bool IsEBussines() const { return isEBussines_; }
    void setIsEBussines(bool value) { change(isEBussines_, value); }  // changes
    const QString& NomeFonte() const { return nomeFonte_; }
    void setNomeFonte(const QString& value) { nomeFonte_ = value; }
    bool NecessitaSalvataggio() const { return necessitaSalvataggio_; }
    void setNecessitaSalvataggio(bool value) { necessitaSalvataggio_ = value; }
    qint32 Priorità() const { return priorita_; }
    void setPriorità(qint32 value) { change(priorita_, value); }  // changes
    qint32 MaxRighe() const { return maxRighe_; }
    void setMaxRighe(qint32 value) { change(maxRighe_, value); }  // changes
    const QString& StringaSql() const { return stringaSql_; }
    void setStringaSql(const QString& value);  // changes; a new query is not verified
    const QString& ID_Specifica() const { return idSpecifica_; }
    bool Verificata() const { return verificata_; }
    void setVerificata(bool value) { verificata_ = value; }
    Specifiche* Parent() const { return parent_; }
    void setParent(Specifiche* parent) { parent_ = parent; }
    // The local table [t] as the configuration database's catalog describes it.
    const std::optional<platform::jet::Table>& Tabella() const { return tabella_; }
    bool TabellaCreata() const { return false; }

    // --- The record and its row.
    // Loads the row of the sync named vData. A name without row leaves the record as it was
    // and raises "La sync indicata non è stata trovata nel database.".
    void setID_Specifica(const QString& vData);
    // Writes the record into its row when it has changes; a non-empty NomeSpecifica other
    // than the name renames the row. True, or raises with source "Specifica: Salva".
    bool Salva(const QString& NomeSpecifica = {});
    // Reloads the row under the held name; unsaved edits are lost.
    bool AnnullaModifiche();
    // Attaches the record to the local table strName of the configuration database;
    // raises when there is none.
    void SetTabella(const QString& strName);

    // --- The table set.
    // Opens the query on the data source, checks that every column has a name and builds
    // the local and shadow tables and, unless skipped, the web table. Never raises: the
    // failures are shown and give false. The query's first rows come back in oRsDatiRet.
    bool Verifica(bool blnSkipCreateStructuraRemota = false, VerifiedRows* oRsDatiRet = nullptr);
    // The same checks of the query with no table touched: the columns the local tables would
    // hold, in their order, and the query's first rows. Never raises: the failures are shown
    // and give false.
    bool LeggiQuery(QStringList& localColumns, VerifiedRows* oRsDatiRet = nullptr);
    // Builds [t] and [Sync_t] anew from the query's columns. False (after a message) when no
    // column can be kept; raises on any other failure. The tables are replaced only once the
    // new definitions are known to be valid.
    bool CreaStrutturaLocale(const std::vector<platform::ado::ColumnDescription>& oRs);
    // Drops and creates the web table. False at shutdown; raises on failure.
    bool CreaStrutturaRemota();
    // Puts the key vData (column names, in order; may be empty) on [t], [Sync_t] and the
    // web table. False at shutdown; raises on failure.
    bool AggiungiIndice(const QStringList& vData);
    // Hands the sync to the sync engine; on success stamps LastDate in its row.
    bool Sincronizza(bool blnIsESync, qint32 PrioritàSpecifica, const QVariant& blnShowResultMsg);
    // The statement that imports the exchange file (or, with blnTxt, the sync's own text
    // file) into the table strTempTable of the configuration database.
    QString GiveSQL_ToImport_TxtInTable(const QString& strTempTable, bool blnAddSyncStatusEmpty,
                                        bool blnTxt) const;

    // --- Keys and links of the SQL Server store.
    bool DropLink(const QString& strLinkName);
    bool AddLink(const QString& strLinkName, bool blnDoNotCloseConn);
    void DropSQLKeys(const QString& strTable);
    QString GiveMeTheNameOfPk(const QString& strTable);
    QString GetPrimaryKeyName(bool blnForSync_) const;

    // The web table of this sync (alias rule).
    QString WebTableName() const;

  private:
    template <typename T>
    void change(T& field, const T& value) {
        if (field != value) {
            necessitaSalvataggio_ = true;
        }
        field = value;
    }
    void load(const QString& vData);
    // Opens the query on the data source and reads its columns and first rows; false after a
    // message for a query that does not open (`opened` stays false) or a column without a
    // name the web takes. Raises when the source cannot be reached.
    bool readQuery(std::vector<platform::ado::ColumnDescription>& columns, VerifiedRows& rows,
                   bool& opened);
    void readTabella(const QString& name);

    int generalFlag_ = 0;
    QString dateFormat_;
    int soloR_ = 0;
    QString lastDate_;
    QString linkFieldsParent_;
    QString idOggettoParent_;
    QString tipoSerie_;
    QString contactsSerie_;
    int isZIDuru_ = 0;
    int isTxtSync_ = 0;
    int syncDatabase_ = 0;
    QString aliasSync_;
    int writeBack_ = 0;
    bool isEBussines_ = false;
    QString idSpecifica_;
    QString nomeFonte_;
    bool necessitaSalvataggio_ = false;
    qint32 priorita_ = 0;
    qint32 maxRighe_ = 100;
    QString stringaSql_;
    Specifiche* parent_ = nullptr;
    bool verificata_ = false;
    std::optional<platform::jet::Table> tabella_;
    int intLink_ = 0;  // failed link checks of this object's whole life
};

// The primary key of the sync's local table as its description holds it: on the SQL Server
// store the description is its link's, which keeps the key under the name it had when the
// table was moved there, so any primary key is the key; in the configuration database only
// the key named GetPrimaryKeyName(false). Null when there is none.
const platform::jet::PrimaryKey* LocalPrimaryKey(const Specifica& sync);

// The names of the columns of a query that the local tables hold, in the order they hold them.
QStringList LocalColumnNames(const std::vector<platform::ado::ColumnDescription>& oRs);

// The Jet definition of a source column for the local tables ("long null", "text(50) null"
// ...); raises for a type it has no conversion for.
QString ConvertiTipoPerAccess(const AdoColumn& column);
