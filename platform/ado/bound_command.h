#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>

#include "platform/ado/ado_types.h"

namespace platform::ado {

// One statement with "?" placeholders, run with its values bound in order, and the rows of
// a query read forward. On an ODBC connection the values are bound by this layer through
// the driver's own interface: Qt's ODBC driver hands a text value over with its
// terminating zero counted in, which some drivers (MariaDB's) keep as part of the text, so
// that a key never matches and a written text grows a zero. Here a text is bound with its
// exact length, a number as its decimal text (never the driver's locale-bound conversion
// of a double), a date as a time stamp. Other connections bind through Qt.
class BoundCommand {
  public:
    explicit BoundCommand(const QSqlDatabase& database);
    ~BoundCommand();
    BoundCommand(const BoundCommand&) = delete;
    BoundCommand& operator=(const BoundCommand&) = delete;

    // Runs `sql`. `types` gives each value's ADO type (adEmpty, or a short list, leaves the
    // value's own type to decide). False with LastError() when it fails.
    bool Execute(const QString& sql, const QVariantList& values, const QList<DataType>& types = {});
    // Rows changed by the statement; -1 when unknown.
    qint64 RecordsAffected() const;
    // Moves to the next row of a query; false past the last.
    bool Next();
    // A column of the current row: Null as a null QVariant; through ODBC every other
    // value as its text.
    QVariant Value(int column);

    const QString& LastError() const { return lastError_; }

  private:
    struct Odbc;
    // What the ODBC driver of the connection `driverOf` needs, asked of the driver once for
    // the many statements a command runs on one connection (each question costs the MariaDB
    // driver a character-set conversion opened and closed).
    struct DriverTraits {
        void* driverOf = nullptr;  // the connection handle they were asked of
        bool miscountsWideTexts = false;
        bool writesStampsWithFraction = false;
    };
    const DriverTraits& driverTraits(void* connection);

    QSqlDatabase database_;
    DriverTraits driverTraits_;
    std::unique_ptr<Odbc> odbc_;
    std::unique_ptr<class QSqlQuery> query_;
    QString lastError_;
};

}  // namespace platform::ado
