#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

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

// Runs `sql`, ignoring any failure.
void execLocalQuietly(const QString& sql, const QVariantList& binds = {});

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

}  // namespace corvane::folders
