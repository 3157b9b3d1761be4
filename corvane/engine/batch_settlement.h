#pragma once

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A published batch settled in the local copy on a thread of its own, while the run sends
// the next batch: its rows sent as deletions are removed, the others marked sent ("S"), all
// in one transaction of a connection of its own, so that a run stopped at any moment has
// either settled the whole batch or none of it (and sends it again). It is begun only once
// the site has published the batch, and touches nothing but the local copy's rows of that
// batch: neither the log, nor the translation service, nor the run's own connection.
class BatchSettlement {
  public:
    // Reads the batch from `listing` on the run's connection `store` (each row's row id in
    // the local copy and the state it was sent with) and begins settling it in `table` of
    // the store's file `storeFile`. nullptr when the settlement cannot run so (no file of
    // its own, a connection or a statement that cannot be opened): the run then settles
    // the batch itself. The listing's error text, if it fails, goes to `error`.
    static std::unique_ptr<BatchSettlement> begin(const QSqlDatabase& store,
                                                  const QString& storeFile, const QString& table,
                                                  const QString& listing, QString* error);
    ~BatchSettlement();
    BatchSettlement(const BatchSettlement&) = delete;
    BatchSettlement& operator=(const BatchSettlement&) = delete;

    // Waits for the settlement: "" once it is committed, else the store's error text (and
    // nothing of the batch is settled).
    QString finish();

  private:
    // Row ids that follow one another, settled by one statement.
    struct Range {
        qint64 first = 0;
        qint64 last = 0;
        bool deleted = false;
    };
    BatchSettlement(sqlite3* db, std::vector<Range> ranges);
    void run();

    sqlite3* db_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    std::vector<Range> ranges_;
    QString error_;
    std::thread thread_;
};
