/*
 * Enters orders straight into the ERP's tables through one database connection.
 * CreateErpApplication picks the application by class identifier; its Connect must succeed before
 * NewDocument, which hands the connection on to each document. SaveDocument checks the articles,
 * takes the next order number and writes the head and then the rows, all under a savepoint. The
 * savepoint nests in the transaction that the order entry opens on the same connection, so its
 * link rows are committed together with the document.
 */
#include <QSqlError>
#include <QSqlQuery>

#include "util/erp_automation.h"
#include "util/util_state.h"

namespace util {
namespace {

// Undoes everything since its construction unless release succeeded, so each early return in
// SaveDocument leaves no partial document behind. Copying is barred because two owners would end
// the same savepoint twice.
class Savepoint {
  public:
    explicit Savepoint(QSqlDatabase db) : db_(std::move(db)) {
        ok_ = QSqlQuery(db_).exec(QStringLiteral("SAVEPOINT erp_document"));
    }
    ~Savepoint() {
        if (ok_ && !released_) {
            // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE must follow to
            // remove it. The caller's surrounding transaction stays open.
            QSqlQuery(db_).exec(QStringLiteral("ROLLBACK TO erp_document"));
            QSqlQuery(db_).exec(QStringLiteral("RELEASE erp_document"));
        }
    }
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    bool ok() const { return ok_; }
    bool release() {
        // When the release fails the flag stays false, and the destructor still rolls back.
        released_ = QSqlQuery(db_).exec(QStringLiteral("RELEASE erp_document"));
        return released_;
    }

  private:
    QSqlDatabase db_;
    bool ok_ = false;
    bool released_ = false;
};

class BusinessDocument : public ErpDocument {
  public:
    BusinessDocument(QSqlDatabase db, QString type, QString serie, long anno)
        : db_(std::move(db)), type_(std::move(type)), serie_(std::move(serie)), anno_(anno) {}

    bool SaveDocument() override {
        Savepoint savepoint(db_);
        if (!savepoint.ok()) {
            lastError_ = db_.lastError().text();
            return false;
        }
        // A database without the table artico takes article codes unchecked.
        const bool hasArticles =
            db_.tables().contains(QStringLiteral("artico"), Qt::CaseInsensitive);
        // The articles are checked before anything is written. Rows on which Update was not called
        // are passed over here and again when the rows are inserted.
        for (const ErpRow& row : details_) {
            if (!row.updated) {
                continue;
            }
            if (hasArticles && !articleExists(row.CodArt.toString())) {
                lastError_ = QStringLiteral("Articolo sconosciuto: ") + row.CodArt.toString();
                return false;
            }
        }
        // The next number is one above the highest of the same type, year and series: after 41
        // comes 42, and a series without orders starts at 1.
        QSqlQuery next(db_);
        next.prepare(
            QStringLiteral("Select coalesce(max(numord), 0) + 1 from testord where "
                           "tipork = ? and anno = ? and serie = ?"));
        next.addBindValue(type_);
        next.addBindValue(static_cast<qlonglong>(anno_));
        next.addBindValue(serie_);
        if (!next.exec() || !next.next()) {
            lastError_ = next.lastError().text();
            return false;
        }
        const long number = static_cast<long>(next.value(0).toLongLong());
        QSqlQuery head(db_);
        head.prepare(QStringLiteral(
            "Insert into testord (tipork, anno, serie, numord, conto, datord, listino, codagen, "
            "scopag, flspinc, datcons, note, coddest, confermato, codpaga) values "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Binding is by position, so this list must keep the order of the column names in the
        // statement above.
        for (const QVariant& value :
             {QVariant(type_), QVariant(static_cast<qlonglong>(anno_)), QVariant(serie_),
              QVariant(static_cast<qlonglong>(number)), Conto, Datord, Listino, CodAgen, Scopag,
              Flspinc, Datcons, Note, Coddest, Confermato, Codpaga}) {
            head.addBindValue(value);
        }
        if (!head.exec()) {
            lastError_ = head.lastError().text();
            return false;
        }
        long line = 0;
        for (ErpRow& row : details_) {
            if (!row.updated) {
                continue;
            }
            // Rows are numbered from 1 without gaps, and the number replaces the one the caller
            // had set: web rows 2 and 5 become 1 and 2. The order entry reads Riga after the save
            // to pair web rows with ERP rows.
            row.Riga = static_cast<qlonglong>(++line);
            QSqlQuery insert(db_);
            insert.prepare(QStringLiteral(
                "Insert into movord (tipork, anno, serie, numord, riga, codart, quant, perqta, "
                "prezzo, scont1, scont2, scont3, scont4, scont5) values "
                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            for (const QVariant& value :
                 {QVariant(type_), QVariant(static_cast<qlonglong>(anno_)), QVariant(serie_),
                  QVariant(static_cast<qlonglong>(number)), row.Riga, row.CodArt, row.Quant,
                  row.Perqta, row.Prezzo, row.Scont[0], row.Scont[1], row.Scont[2], row.Scont[3],
                  row.Scont[4]}) {
                insert.addBindValue(value);
            }
            if (!insert.exec()) {
                lastError_ = insert.lastError().text();
                return false;
            }
        }
        if (!savepoint.release()) {
            lastError_ = db_.lastError().text();
            return false;
        }
        // Set only after the release, so Numord stays 0 on a document whose first save failed.
        numord_ = number;
        return true;
    }
    long Anno() const override { return anno_; }
    long Numord() const override { return numord_; }

  private:
    bool articleExists(const QString& code) {
        QSqlQuery query(db_);
        query.prepare(QStringLiteral("Select count(*) from artico where codart = ?"));
        query.addBindValue(code);
        // A query that fails counts as an unknown article, which refuses the document.
        return query.exec() && query.next() && query.value(0).toInt() > 0;
    }

    QSqlDatabase db_;
    QString type_;
    QString serie_;
    long anno_ = 0;
    long numord_ = 0;
};

class BusinessApplication : public ErpApplication {
  public:
    void Connect() override {
        QString error;
        // Without a host the connection is a default, invalid one; NewDocument then finds it not
        // open and gives nullptr. The host gives the same open connection for the same string,
        // which puts the documents inside the order entry's transaction.
        db_ = State().host == nullptr ? QSqlDatabase()
                                      : State().host->openDatabase(ConnectionString, error);
    }
    std::unique_ptr<ErpDocument> NewDocument(const QString& type, const QString& serie,
                                             const QVariant& anno) override {
        if (!db_.isOpen()) {
            return nullptr;
        }
        // A year that is null or not a number becomes 0.
        return std::make_unique<BusinessDocument>(db_, type, serie,
                                                  static_cast<long>(anno.toLongLong()));
    }

  private:
    QSqlDatabase db_;
};

}  // namespace

std::unique_ptr<ErpApplication> MakeBusinessApplication() {
    return std::make_unique<BusinessApplication>();
}

std::unique_ptr<ErpApplication> CreateErpApplication(const QString& classId) {
    if (classId.compare(QLatin1String("xBsorGsor.clsApplication"), Qt::CaseInsensitive) == 0) {
        return MakeBusinessApplication();
    }
    return nullptr;
}

}  // namespace util
