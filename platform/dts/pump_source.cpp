#include "platform/dts/pump_source.h"

#include <QList>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/dts/package.h"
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
    auto source = std::make_unique<StatementSource>();
    if (!source->open(statement, *connection, error)) {
        return nullptr;
    }
    return source;
}

}  // namespace platform::dts
