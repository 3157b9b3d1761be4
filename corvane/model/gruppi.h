#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "corvane/model/fonti_dati.h"
#include "corvane/model/named_collection.h"

class Gruppi;

// One group: a name and the data sources filed under it.
class Gruppo {
  public:
    Gruppo() = default;
    Gruppo(const Gruppo&) = delete;
    Gruppo& operator=(const Gruppo&) = delete;

    // Stores the name and loads the group's data sources (and their syncs) afresh.
    void setID_Gruppo(const QString& vData);
    // Stores the name; the group's data sources are loaded when first asked for.
    void setID_GruppoOnDemand(const QString& vData);
    const QString& ID_Gruppo() const { return idGruppo_; }
    // Renames the group; an empty NomeGruppo re-saves it under its name (and receives that
    // name). False, after the message "Il gruppo indicato da salvare esiste già.
    // (-2147467259)", when another group has the name; raises with source "Gruppo: Salva"
    // on other failures. A failure leaves the name and NomeGruppo as they were.
    bool Salva(QString& NomeGruppo);
    // The group's data sources; raises when loading them on demand fails.
    ::FontiDati& FontiDati() const;
    void setFontiDati(std::unique_ptr<::FontiDati> vData) {
        fontiDati_ = std::move(vData);
        sourcesPending_ = false;
    }
    Gruppi* Parent() const { return parent_; }
    void setParent(Gruppi* vData) { parent_ = vData; }

  private:
    QString idGruppo_;
    mutable std::unique_ptr<::FontiDati> fontiDati_ = std::make_unique<::FontiDati>();
    mutable bool sourcesPending_ = false;
    Gruppi* parent_ = nullptr;
};

// The root of the configuration tree: every group of PRG_Gruppi, keyed by name without
// regard to letter case, in the order loaded (by name) and then created. Constructing it
// loads the whole tree, or only the groups' names when each group is to load its data
// sources and syncs on demand: an unattended job reads the one sync it runs, and a tree of
// a thousand syncs would cost it more than the job itself.
class Gruppi {
  public:
    enum class Loading { WholeTree, OnDemand };

    // Loads every group; a failure is shown and raised (no partial tree is kept).
    explicit Gruppi(Loading loading = Loading::WholeTree);
    Gruppi(const Gruppi&) = delete;
    Gruppi& operator=(const Gruppi&) = delete;

    // Creates the group row and the group; raises with source "Gruppo: Crea".
    Gruppo& Crea(const QString& NomeGruppo);
    // Deletes the group with everything of its syncs; with blnDeleteWebTables the web tables
    // of its syncs (not the e-commerce ones) are dropped first, and a web failure stops the
    // deletion before anything local is touched. Raises with source "Gruppo: Elimina".
    void Elimina(const QString& NomeGruppo, bool blnDeleteWebTables);
    // The group of the data source NomeFonte, read from the database; "" when none.
    QString IdentificaGruppo(const QString& NomeFonte) const;
    // The group held under the name; a name not held raises.
    Gruppo& Item(const QString& vntIndexKey) const { return items_.item(vntIndexKey); }
    int Count() const { return items_.count(); }
    void CambiaChiave(const QString& vOld, const QString& vNew) { items_.rekey(vOld, vNew); }
    QStringList Elenco() const { return items_.keys(); }

  private:
    NamedCollection<Gruppo> items_{QStringLiteral("Gruppi")};
};

// The configuration tree of the running program, made by the start-up once Locale.mdb is
// open and made again whenever an editor changed the configuration.
extern std::unique_ptr<Gruppi> gobjGruppi;
