#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <initializer_list>
#include <memory>
#include <optional>

class QSqlQuery;

// Statements on the configuration database (gcnnLocale) for the folder sync. Values always
// travel as bound parameters; table names are built from a folder sync's name, which the
// definitions accept only when it is a plain identifier (folder_names.h).

namespace corvane::folders {

// Runs `sql` with `binds`; returns the rows it changed. Throws CorvaneError (source
// "Locale", the driver's text) when the configuration database is not open or the
// statement fails.
qint64 execLocal(const QString& sql, const QVariantList& binds = {});

// Runs `sql` and returns every row, each a list of its values in column order.
QList<QVariantList> selectLocal(const QString& sql, const QVariantList& binds = {});

// Runs a data-definition statement written in Jet's words (types translated). Throws like
// execLocal.
void execLocalDdl(const QString& jetSql);

// `number` as a bound value: Null where it is not known.
QVariant NumberOrNull(const std::optional<qint64>& number);
// And back: a column's value read, nothing where it is Null.
std::optional<qint64> NumberOf(const QVariant& value);

// A column a table made by an earlier version may lack: its name and its type in Jet's words.
struct AddedColumn {
    const char* name;
    const char* type;
};

// Gives `table` each of `columns` it has not got yet; existing rows hold Null there. A table
// that has them all costs one question.
void EnsureColumns(const QString& table, std::initializer_list<AddedColumn> columns);

// Runs `sql`, ignoring any failure.
void execLocalQuietly(const QString& sql, const QVariantList& binds = {});

// While one lives, each statement execLocal and selectLocal run is prepared once and kept for
// the next run of the same text: a folder run makes the same few statements for each of
// thousands of items, and preparing one costs more than carrying it out. The configuration
// database stays open meanwhile. One made while another lives adds nothing.
class ReusedStatements {
  public:
    ReusedStatements();
    ~ReusedStatements();
    ReusedStatements(const ReusedStatements&) = delete;
    ReusedStatements& operator=(const ReusedStatements&) = delete;

    using Statements = QHash<QString, std::shared_ptr<QSqlQuery>>;

  private:
    Statements statements_;
    bool owner_ = false;
};

// A transaction on the configuration database for the life of the object: committed by
// commit(), rolled back when the object goes without it.
class LocalTransaction {
  public:
    LocalTransaction();
    ~LocalTransaction();
    LocalTransaction(const LocalTransaction&) = delete;
    LocalTransaction& operator=(const LocalTransaction&) = delete;
    void commit();

  private:
    bool open_ = false;
};

// A transaction for long work between remote calls (the kernel's transfers): the statements
// of many items go to the disk together instead of one commit each, and the database is
// committed again every couple of seconds, so other programs sharing it never wait long and
// a killed run loses only the last moments of bookkeeping, which the next run's scans find
// again. What it holds is committed when it ends, after a failure too: rows already settled
// stay settled.
class LocalBatch {
  public:
    LocalBatch();
    ~LocalBatch();
    LocalBatch(const LocalBatch&) = delete;
    LocalBatch& operator=(const LocalBatch&) = delete;
    // Commits and begins again once the batch has been open long enough.
    void checkpoint();
    // Commits and begins again now: what was written must survive whatever comes next.
    void flush();
    // Commits; throws like execLocal when the database refuses. The batch is then closed.
    void commit();

  private:
    std::optional<LocalTransaction> transaction_;
    QElapsedTimer open_;
};

}  // namespace corvane::folders
