#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>
#include <vector>

namespace util {

// The ERP's automation as the order entry uses it: an application object that connects to
// the ERP database and makes order documents, each with head values and rows, saved whole.

struct ErpRow {
    QVariant Riga;
    QVariant CodArt;
    QVariant Quant;
    QVariant Perqta;
    QVariant Prezzo;
    std::array<QVariant, 5> Scont;
    // Update commits the row's values into the document.
    void Update() { updated = true; }
    bool updated = false;
};

class ErpDocument {
  public:
    virtual ~ErpDocument() = default;
    QVariant Conto, Datord, Listino, CodAgen, Scopag, Flspinc, Datcons, Note, Coddest, Confermato,
        Codpaga;
    // Appends an empty row.
    void AddInMovOrd() { details_.emplace_back(); }
    std::vector<ErpRow>& Details() { return details_; }
    // Saves head and rows, all or nothing; false (with lastError) when the ERP refuses them.
    virtual bool SaveDocument() = 0;
    // After a save: the document's year and order number.
    virtual long Anno() const = 0;
    virtual long Numord() const = 0;
    const QString& lastError() const { return lastError_; }

  protected:
    std::vector<ErpRow> details_;
    QString lastError_;
};

class ErpApplication {
  public:
    virtual ~ErpApplication() = default;
    QString ConnectionString;
    QString StrSubDataType;
    virtual void Connect() = 0;
    // nullptr when no document can be made (not connected).
    virtual std::unique_ptr<ErpDocument> NewDocument(const QString& type, const QString& serie,
                                                     const QVariant& anno) = 0;
};

// The application object of the class identifier; nullptr for a class that is not served.
std::unique_ptr<ErpApplication> CreateErpApplication(const QString& classId);

// The ERP entering orders into its own database: heads in testord, rows in movord, order
// numbers counted per type, year and series inside the save's transaction; a row whose
// article is not in artico (when the ERP keeps one) is refused with the document.
std::unique_ptr<ErpApplication> MakeBusinessApplication();

}  // namespace util
