#pragma once

#include <QString>
#include <QStringList>

class ServerSession;
class Specifica;

// Where a run on the SQL Server store works, beside the configuration database: the store
// itself, the sync whose DropLink and AddLink remove and make the links of the work tables
// in the configuration database, and the folder the store reads its files from.
struct StorePlace {
    ServerSession* store = nullptr;
    Specifica* links = nullptr;
    QString sharedFolder;  // "" for none
};

// Runs statements on the store one by one; a failure ends the step that runs them with its
// text: "Corvane - <step> - <description> (<number>)", CR LF and the statement.
class StoreRunner {
  public:
    StoreRunner(ServerSession& store, QString step) : store_(store), step_(std::move(step)) {}
    void run(const QString& statement);
    void runAll(const QStringList& statements);
    // The first value of the first row of a query (0 without one).
    qint64 count(const QString& query);
    void runIgnoringErrors(const QString& statement);
    ServerSession& session() { return store_; }

  private:
    ServerSession& store_;
    QString step_;
};

// What StoreRunner throws.
struct StoreStepFailure {
    QString text;
};
