#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "corvane/model/specifiche.h"
#include "platform/ado/connection.h"

class FontiDati;

// One data source: its PRG_Fonti row, its syncs, and the connections to its database that
// the engine and the editors share.
class FonteDati {
  public:
    FonteDati();
    ~FonteDati();
    FonteDati(const FonteDati&) = delete;
    FonteDati& operator=(const FonteDati&) = delete;

    // Quote characters, delimiters and the provider kind: writing does not mark changes.
    const QString& ConType() const { return conType_; }
    void setConType(const QString& data) { conType_ = data; }
    const QString& dLeft() const { return dLeft_; }
    void setdLeft(const QString& data) { dLeft_ = data; }
    const QString& dRight() const { return dRight_; }
    void setdRight(const QString& data) { dRight_ = data; }
    const QString& SepString() const { return sepString_; }
    void setSepString(const QString& data) { sepString_ = data; }
    const QString& SepDate() const { return sepDate_; }
    void setSepDate(const QString& data) { sepDate_ = data; }

    // Loads the row named vData and the source's syncs; raises with source
    // "FonteDati: ID_Fonte" (a missing row: "La fonte dati specificata non è stata trovata
    // nel database.").
    void setID_Fonte(const QString& vData);
    const QString& ID_Fonte() const { return idFonte_; }
    // Saves the record; a NomeFonte other than the name renames the source, and with it the
    // source of its syncs and its stored connection. In the caller's variable: unchanged.
    // False when the operator refuses the change of database or the name is taken.
    bool Salva(const QString& NomeFonte = {});
    bool AnnullaModifiche();
    const QString& COD_Gruppo() const { return codGruppo_; }
    bool NecessitaSalvataggio() const { return necessitaSalvataggio_; }
    void setNecessitaSalvataggio(bool data) { necessitaSalvataggio_ = data; }
    // Connection data: writing a different value marks the record changed.
    const QString& Password() const { return password_; }
    void setPassword(const QString& vData);
    const QString& Utente() const { return utente_; }
    void setUtente(const QString& vData);
    const QString& StringaConnessione() const { return stringaConnessione_; }
    void setStringaConnessione(const QString& vData);
    FontiDati* Parent() const { return parent_; }
    void setParent(FontiDati* vData) { parent_ = vData; }
    // The source's syncs, read when first asked for: a run needs the source's connection,
    // not the records of every other sync filed under it. Raises when they cannot be read.
    ::Specifiche& Specifiche() const;
    bool IsGeneric() const { return isGeneric_; }
    void setIsGeneric(bool data) { isGeneric_ = data; }

    // Names of the source's tables and views (keys without regard to case) / of one table's
    // columns, in the catalog's order. Never raise.
    QStringList ElencoTabelle();
    QStringList ElencoCampi(const QString& nometabella);
    // The cached connection (opened on first use), or null when it cannot open (reported).
    platform::ado::Connection* ConnDB();
    platform::ado::Connection* ConnDBClientLocation();
    void CloseConnDBClientLocation();
    // Mirrors the source as a stored connection of SyncDB.mdb. Always false.
    bool CreaInSyncDB();

  private:
    void load(const QString& vData);
    bool databaseChangeAllowed() const;
    platform::ado::Connection* openCached(std::unique_ptr<platform::ado::Connection>& cache,
                                          const QString& what);

    QString idFonte_;
    QString codGruppo_;
    QString stringaConnessione_;
    QString utente_;
    QString password_;
    bool isGeneric_ = false;
    QString dLeft_;
    QString dRight_;
    QString conType_;
    QString sepDate_;
    QString sepString_;
    bool necessitaSalvataggio_ = false;
    FontiDati* parent_ = nullptr;
    // Null until the syncs are first asked for.
    mutable std::unique_ptr<::Specifiche> specifiche_;
    std::unique_ptr<platform::ado::Connection> connDB_;
    std::unique_ptr<platform::ado::Connection> connDBClient_;
};
