#include "platform/dts/pump_source.h"

#include <sqlite3.h>

#include <QList>
#include <cstring>

#include "platform/ado/column_description.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/dts/package.h"
#include "platform/jet/sqlite_handle.h"
#include "platform/jet/text_table.h"

namespace platform::dts {

namespace {

class StatementSource final : public PumpSource {
  public:
    bool open(const QString& statement, const ado::Connection& connection, QString* error) {
        if (!rows_.Open(statement, connection)) {
            *error = rows_.LastError() + QStringLiteral("\r\n") + statement;
            return false;
        }
        return true;
    }
    int FieldCount() const override { return rows_.FieldCount(); }
    QString FieldName(int index) const override { return rows_.Fields(index).Name(); }
    ado::DataType FieldType(int index) const override { return rows_.Fields(index).Type(); }
    QVariant Value(int index) const override { return rows_.Value(index); }
    bool Eof() const override { return rows_.Eof(); }
    void MoveNext() override { rows_.MoveNext(); }
    QString LastError() const override { return rows_.LastError(); }

  private:
    ado::Recordset rows_;
};

// A text column's value as SQLite's own conversion to UTF-16 gives it, as every recordset
// has read it. A well-formed UTF-8 text is decoded by Qt to the same characters without
// SQLite's conversion; the rest goes through it: bytes that are not UTF-8 (Qt makes more
// replacement characters of them than SQLite does) and a leading byte order mark (Qt
// drops it, SQLite keeps it).
QString columnText(sqlite3_stmt* statement, int index) {
    const char* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    const int size = sqlite3_column_bytes(statement, index);
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    if (size < 3 || std::memcmp(data, kByteOrderMark, 3) != 0) {
        QString text = QString::fromUtf8(data, size);
        if (!text.contains(QChar::ReplacementCharacter)) {
            return text;
        }
    }
    const auto* wide = static_cast<const QChar*>(sqlite3_column_text16(statement, index));
    return QString(wide,
                   sqlite3_column_bytes16(statement, index) / static_cast<int>(sizeof(QChar)));
}

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// A statement on an SQLite file stepped by SQLite itself. Its values are read from the
// statement as the pump asks for them, texts straight from the file's UTF-8.
class SqliteStatementSource final : public PumpSource {
  public:
    // Prepares `statement` and stands on its first row; false with the failure in
    // `error`, in SQLite's words as the recordset reports them.
    bool open(sqlite3* db, const QString& statement, QString* error) {
        db_ = db;
        const QByteArray text = statement.toUtf8();
        const char* tail = nullptr;
        sqlite3_stmt* prepared = nullptr;
        const int prepare = sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()),
                                               &prepared, &tail);
        statement_.reset(prepared);
        if (prepare != SQLITE_OK) {
            *error = sqliteError();
            return false;
        }
        if (tail != nullptr &&
            !QByteArrayView(tail, text.constData() + text.size() - tail).trimmed().isEmpty()) {
            *error = QStringLiteral("Unable to execute multiple statements at a time");
            return false;
        }
        if (!statement_) {  // nothing but blanks or comments
            *error = QStringLiteral("No query");
            return false;
        }
        if (sqlite3_bind_parameter_count(statement_.get()) > 0) {
            *error = QStringLiteral("Parameter count mismatch");
            return false;
        }
        step();
        if (!lastError_.isEmpty()) {
            *error = lastError_;
            return false;
        }
        // Described on the first row: an expression column takes the type of its value there.
        const int count = sqlite3_column_count(statement_.get());
        columns_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const char* name = sqlite3_column_name(statement_.get(), i);
            // The name as the recordset gives it: SQLite's, whole.
            columns_.push_back({QString::fromUtf8(name),
                                ado::describeSqliteColumn(statement_.get(), i)});
        }
        // A statement that returns no columns has no rows to read, as for a recordset.
        eof_ = eof_ || columns_.empty();
        return true;
    }
    int FieldCount() const override { return static_cast<int>(columns_.size()); }
    QString FieldName(int index) const override { return column(index).name; }
    ado::DataType FieldType(int index) const override { return column(index).type.type; }
    QVariant Value(int index) const override {
        if (eof_ || index < 0 || index >= FieldCount()) {
            return {};
        }
        sqlite3_stmt* statement = statement_.get();
        switch (sqlite3_column_type(statement, index)) {
            case SQLITE_NULL:
                return {};
            case SQLITE_INTEGER:
                return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, index)));
            case SQLITE_FLOAT:
                return QVariant(sqlite3_column_double(statement, index));
            case SQLITE_BLOB: {
                // the pointer before the length, the order SQLite asks for
                const char* data = static_cast<const char*>(sqlite3_column_blob(statement, index));
                return QVariant(QByteArray(data, sqlite3_column_bytes(statement, index)));
            }
            default:
                return QVariant(columnText(statement, index));
        }
    }
    bool Eof() const override { return eof_; }
    void MoveNext() override {
        if (!eof_) {
            step();
        }
    }
    QString LastError() const override { return lastError_; }

  private:
    const ado::ColumnDescription& column(int index) const {
        return columns_.at(static_cast<std::size_t>(index));
    }
    QString sqliteError() const { return QString::fromUtf8(sqlite3_errmsg(db_)).trimmed(); }
    void step() {
        const int result = sqlite3_step(statement_.get());
        eof_ = result != SQLITE_ROW;
        if (eof_) {
            if (result != SQLITE_DONE) {
                lastError_ = sqliteError();
            }
            // no longer holding the file's read lock past the last row
            sqlite3_reset(statement_.get());
        }
    }

    sqlite3* db_ = nullptr;
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement_;
    std::vector<ado::ColumnDescription> columns_;
    bool eof_ = true;
    QString lastError_;
};

class FlatFileSource final : public PumpSource {
  public:
    FlatFileSource(jet::TextTableSchema schema, const QString& path)
        : reader_(std::move(schema), path) {}
    bool open(QString* error) {
        if (!reader_.open(error)) {
            return false;
        }
        MoveNext();
        return error_.isEmpty() || (*error = error_).isEmpty();
    }
    int FieldCount() const override { return static_cast<int>(reader_.schema().fields.size()); }
    QString FieldName(int index) const override { return reader_.schema().fields[index].name; }
    ado::DataType FieldType(int) const override { return ado::adLongVarWChar; }
    QVariant Value(int index) const override { return values_.value(index); }
    bool Eof() const override { return eof_; }
    void MoveNext() override {
        QString error;
        eof_ = !reader_.next(values_, &error);
        error_ = error;
    }
    QString LastError() const override { return error_; }

  private:
    jet::TextTableReader reader_;
    QList<QVariant> values_;
    bool eof_ = false;
    QString error_;
};

QString property(const PackageConnection& connection, const char* name) {
    const ConnectionPropertyValue* value = connection.Properties().Find(QLatin1String(name));
    return value ? value->Value.toString() : QString();
}

std::unique_ptr<PumpSource> openFlatFile(const PackageConnection& connection, int fields,
                                         QString* error) {
    const QString delimiter = property(connection, "Column Delimiter");
    const QString rows = property(connection, "Row Delimiter");
    const QString qualifier = property(connection, "Text Qualifier");
    // The text reader knows one kind of file: a one-character delimiter, CR LF rows and the
    // double quote as qualifier; a file described otherwise is refused, never misread.
    if (delimiter.size() != 1 || (!rows.isEmpty() && rows != QLatin1String("\r\n")) ||
        (!qualifier.isEmpty() && qualifier != QLatin1String("\""))) {
        *error = connection.Name + QStringLiteral(": this flat-file layout cannot be read");
        return nullptr;
    }
    if (fields <= 0) {
        *error = connection.Name + QStringLiteral(": the flat file's columns are not declared");
        return nullptr;
    }
    jet::TextTableSchema schema;
    schema.format = jet::TextFormat::Delimited;
    schema.delimiter = delimiter.front();
    schema.columnNameHeader = property(connection, "First Row Column Name")
                                  .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    for (int i = 1; i <= fields; ++i) {
        schema.fields.append(
            {QStringLiteral("Col%1").arg(i, 3, 10, QLatin1Char('0')), jet::TextFieldType::Memo, 0});
    }
    auto source = std::make_unique<FlatFileSource>(schema, connection.DataSource());
    if (!source->open(error)) {
        *error = connection.Name + QStringLiteral(": ") + *error;
        return nullptr;
    }
    return source;
}

}  // namespace

std::unique_ptr<PumpSource> OpenPumpSource(Package& package, int connectionId,
                                           const QString& statement, int fields, QString* error) {
    const PackageConnection* settings = package.ConnectionById(connectionId);
    if (settings != nullptr && settings->ProviderID().compare(QLatin1String(kFlatFileProvider),
                                                              Qt::CaseInsensitive) == 0) {
        return openFlatFile(*settings, fields, error);
    }
    ado::Connection* connection = package.OpenConnection(connectionId, error);
    if (connection == nullptr) {
        return nullptr;
    }
    if (sqlite3* db = jet::sqliteHandle(connection->Database()); db != nullptr) {
        return OpenSqliteSource(db, statement, error);
    }
    auto source = std::make_unique<StatementSource>();
    if (!source->open(statement, *connection, error)) {
        return nullptr;
    }
    return source;
}

std::unique_ptr<PumpSource> OpenSqliteSource(sqlite3* db, const QString& statement,
                                             QString* error) {
    auto source = std::make_unique<SqliteStatementSource>();
    if (!source->open(db, statement, error)) {
        *error += QStringLiteral("\r\n") + statement;
        return nullptr;
    }
    return source;
}

}  // namespace platform::dts
