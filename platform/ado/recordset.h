#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "platform/ado/ado_error.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/column_description.h"
#include "platform/ado/connection.h"

namespace platform::ado {

class Recordset;

namespace detail {
struct RowCursor;  // the query a recordset's fields read their values from
}

// One column of a recordset: its description, and its value in the current row.
class Field {
  public:
    const QString& Name() const { return column_.name; }
    DataType Type() const { return column_.type.type; }
    int DefinedSize() const { return column_.type.definedSize; }
    int Precision() const { return column_.type.precision; }
    int NumericScale() const { return column_.type.numericScale; }
    const FieldType& TypeInfo() const { return column_.type; }
    // SQLite keeps any whole number of 64 bits in the column, whatever narrower type it reads as.
    bool WholeNumbersOf64Bits() const { return column_.wholeNumbersOf64Bits; }

    // The value in the current row; Null is a null QVariant (QVariant()). A number is a
    // double, or, past the digits a double holds, its exact decimal text. Raises Error
    // when the recordset has no current row.
    QVariant Value() const;

  private:
    friend class Recordset;
    Field(ColumnDescription column, int index, const detail::RowCursor* cursor)
        : column_(std::move(column)), index_(index), cursor_(cursor) {}

    ColumnDescription column_;
    int index_ = 0;
    const detail::RowCursor* cursor_ = nullptr;
};

// A forward-only, read-only recordset: rows are fetched from the driver one at a time,
// never all at once. It must be closed (or gone) before its connection closes.
class Recordset {
  public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;

    // Runs `sql` and stands on the first row. False with LastError() when it cannot run.
    bool Open(const QString& sql, const Connection& connection);
    bool Open(const QString& sql, const QSqlDatabase& database);
    // The same with "?" placeholders and their values, bound in order (`types` gives each
    // value's ADO type, as BoundCommand takes them): a value never becomes part of the
    // statement's text, where a source may read a backslash as an escape. On an ODBC
    // connection the values are bound as BoundCommand binds them, with their exact length.
    bool Open(const QString& sql, const QSqlDatabase& database, const QVariantList& values,
              const QList<DataType>& types = {});
    void Close();
    ObjectState State() const;

    // True past the last row (and when closed).
    bool Eof() const;
    // Moves to the next row; false when there is none (Eof) or the fetch failed
    // (LastError() tells which).
    bool MoveNext();

    const std::vector<Field>& Fields() const;
    int FieldCount() const { return static_cast<int>(Fields().size()); }
    // By position from 0; raises Error when out of range.
    const Field& Fields(int index) const;
    // By name, letter case ignored, the first of that name; raises Error when none.
    const Field& Fields(const QString& name) const;
    // Likewise, or nullptr.
    const Field* FindField(const QString& name) const;

    // The current row's value of a field (rst!Name): Fields(name).Value().
    QVariant Value(const QString& name) const { return Fields(name).Value(); }
    QVariant Value(int index) const { return Fields(index).Value(); }

    const QString& LastError() const { return lastError_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> state_;
    QString lastError_;
};

}  // namespace platform::ado
