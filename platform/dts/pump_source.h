#pragma once

#include <QString>
#include <QVariant>
#include <memory>

#include "platform/ado/ado_types.h"

struct sqlite3;

namespace platform::dts {

class Package;

// The provider of a flat-file connection: a delimited text file read as a table.
inline constexpr char kFlatFileProvider[] = "DTSFlatFile";

// The rows a data pump reads, one at a time: the result of a statement on an ADO
// connection, or the records of a flat file.
class PumpSource {
  public:
    virtual ~PumpSource() = default;
    virtual int FieldCount() const = 0;
    virtual QString FieldName(int index) const = 0;
    virtual ado::DataType FieldType(int index) const = 0;
    virtual QVariant Value(int index) const = 0;
    virtual bool Eof() const = 0;
    virtual void MoveNext() = 0;
    // The failure that ended the rows early; "" at a true end.
    virtual QString LastError() const = 0;
};

// The source of a pump on the package connection `connectionId`. An ADO connection runs
// `statement`. A flat file (the connection's "Data Source") is read with its "Column
// Delimiter", "Row Delimiter" CR LF and "Text Qualifier" (a doubled qualifier stands for
// one; an empty unqualified field is Null), in Windows-1252; its fields are named Col001,
// Col002, ... and read as text, `fields` of them. nullptr with `error` when it cannot be
// opened.
std::unique_ptr<PumpSource> OpenPumpSource(Package& package, int connectionId,
                                           const QString& statement, int fields, QString* error);

// The rows of `statement` on an SQLite file, read through SQLite's own library on the
// connection's handle `db`: the values, names and types a recordset on that connection
// gives (Null an invalid QVariant, integers qlonglong, reals double, texts QString, blobs
// QByteArray), without the driver's conversion of every text to UTF-16 and back.
// OpenPumpSource reads every SQLite connection so. nullptr with `error` (the failure, then
// the statement) when it cannot be run.
std::unique_ptr<PumpSource> OpenSqliteSource(sqlite3* db, const QString& statement, QString* error);

}  // namespace platform::dts
