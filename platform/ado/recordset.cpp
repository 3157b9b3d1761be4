#include "platform/ado/recordset.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <optional>

#include "platform/ado/driver_locale.h"
#include "platform/ado/odbc_parameter.h"
#include "platform/ado/odbc_text.h"
#include "platform/ado/odbc_values.h"

namespace platform::ado {

// The query standing on the current row.
struct detail::RowCursor {
    QSqlQuery query;
    bool eof = true;
    bool odbc = false;  // its reads run in the locale ODBC drivers need
    // A driver that miscounts wide texts (odbc_text.h), or a row with floating-point, time
    // or time-stamp columns: each row is read whole as it is reached, the texts of such a
    // driver as UTF-8 and those columns (`ownColumns`) from the statement itself and, in
    // column order between them, the other values through the query.
    bool utf8Texts = false;
    bool wholeRows = false;
    std::vector<bool> textColumns;
    // The columns read from the statement itself with whatever driver (OdbcRead::Query for
    // the others): floating-point numbers as doubles (MariaDB's driver writes a float's text
    // with six digits, while the value it holds, read as a double, is the float itself), whole
    // numbers of a driver that keeps 64 bits in every integer column in 64 bits, times as their
    // text (a time structure holds neither a fraction nor hours beyond a day) and time stamps
    // to the nanosecond.
    std::vector<OdbcRead> statementReads;
    // With the driver that takes UTF-8, when every column is of a kind read here: the whole
    // row from the statement, none through the query. Qt's driver reads every column before
    // the one asked for again, the texts among them as wide characters, which that driver
    // converts through a character-set conversion it opens and closes for each value.
    bool ownReads = false;
    std::vector<OdbcRead> reads;
    std::vector<QVariant> row;

    // Reads the current row into `row`; false with `error` when the driver fails.
    bool readRow(QString* error);
    bool isNull(int column) const {
        return wholeRows ? row[column].isNull() : query.isNull(column);
    }
    QVariant value(int column) const { return wholeRows ? row[column] : query.value(column); }
    // A number column of SQLite's driver, read as its text: a text it holds is the value
    // itself, as the file's own library gives it, not a number to be made of it ("nan").
    bool readAsHeld(int column) const {
        const OdbcRead read = statementReads[static_cast<std::size_t>(column)];
        return read == OdbcRead::WholeNumber || read == OdbcRead::LongWholeNumber ||
               read == OdbcRead::RealNumber;
    }
};

bool detail::RowCursor::readRow(QString* error) {
    const QVariant handle = query.result()->handle();
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>()) {
        *error = QStringLiteral("The ODBC statement has no handle.");
        return false;
    }
    const auto statement = *static_cast<const SQLHSTMT*>(handle.constData());
    row.assign(textColumns.size(), QVariant());
    if (ownReads) {
        for (std::size_t i = 0; i < reads.size(); ++i) {
            if (!readOdbcValue(statement, static_cast<int>(i), reads[i], row[i], error)) {
                return false;
            }
        }
        return true;
    }
    for (std::size_t i = 0; i < textColumns.size(); ++i) {
        const int column = static_cast<int>(i);
        if (statementReads[i] != OdbcRead::Query) {
            if (!readOdbcValue(statement, column, statementReads[i], row[i], error)) {
                return false;
            }
        } else if (utf8Texts && textColumns[i]) {
            if (!readOdbcText(statement, column, false, row[i], error)) {
                return false;
            }
        } else if (!query.isNull(column)) {
            row[i] = query.value(column);
        }
    }
    return true;
}

struct Recordset::Impl {
    explicit Impl(const QSqlDatabase& database) { cursor.query = QSqlQuery(database); }
    detail::RowCursor cursor;
    std::vector<Field> fields;
};

namespace {

// Most significant digits a double carries exactly from decimal text and back.
constexpr int kExactDoubleDigits = 15;

// A number the driver gave as text (ODBC connections read them so, for exact digits), the
// text of a number column: a double, as the other drivers give numbers, when the double holds
// every digit; otherwise the text itself, which loses none.
QVariant numberFromText(const QVariant& value, const FieldType& fieldType) {
    const DataType type = fieldType.type;
    const QString text = value.toString().trimmed();
    bool ok = false;
    // A whole-number decimal (numeric(20,0)) as the whole number it is, never 42 as 42.0: a
    // copy that keeps its digits as text then holds what the other side's integer gives.
    if ((type == adNumeric || type == adDecimal || type == adVarNumeric) &&
        fieldType.numericScale == 0) {
        const qlonglong whole = text.toLongLong(&ok);
        if (ok) {
            return whole;
        }
    }
    const double number = text.toDouble(&ok);  // Qt's own conversion: "." whatever the locale
    if (!ok) {
        return value;
    }
    if (type == adSingle || type == adDouble) {
        return number;
    }
    int digits = 0;
    bool leading = true;
    for (const QChar c : text) {
        if (c.isDigit() && !(leading && c == u'0')) {
            leading = false;
            ++digits;
        } else if (c == u'e' || c == u'E') {
            break;
        }
    }
    return digits <= kExactDoubleDigits ? QVariant(number) : QVariant(text);
}

// SQLite's driver reports a column by its declared type, but SQLite keeps any value in it.
bool isSqliteDriver(SQLHDBC connection) {
    return odbcDriverName(connection).contains("sqlite3odbc");
}

// How a column of an ODBC statement is read from the statement itself; OdbcRead::Query when
// Qt's driver reads it. SQLite's driver (`sqlite`) keeps any value in any column: a 64-bit
// whole number in an integer one, a real or a text in a whole-number one, a text in a real one,
// "true" or "yes" in a Boolean one, which it cannot give as a number: such a column is read as
// its text.
OdbcRead statementRead(DataType type, bool sqlite) {
    const bool wholeNumbersOf64Bits = sqlite;
    switch (type) {
        case adBoolean:
            return sqlite ? OdbcRead::Utf8Text : OdbcRead::Query;
        case adDouble:
        case adSingle:
            return sqlite ? OdbcRead::RealNumber : OdbcRead::Double;
        case adDBTime:
            return OdbcRead::Time;
        case adDBTimeStamp:
            return OdbcRead::DateTime;
        case adTinyInt:
        case adUnsignedTinyInt:
        case adSmallInt:
        case adInteger:
            return wholeNumbersOf64Bits ? OdbcRead::WholeNumber : OdbcRead::Query;
        case adBigInt:
            return sqlite ? OdbcRead::LongWholeNumber : OdbcRead::Query;
        default:
            return OdbcRead::Query;
    }
}

// Binds `values` to the prepared `query`: through Qt, or on an ODBC connection on the
// query's own statement, as BoundCommand binds them (Qt's ODBC driver would hand a text over
// with its terminating zero counted in).
bool bindValues(QSqlQuery& query, SQLHDBC connection, const QVariantList& values,
                const QList<DataType>& types, std::vector<OdbcParameter>& parameters,
                QString* error) {
    if (connection == nullptr) {
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        return true;
    }
    const QVariant handle = query.result()->handle();
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>()) {
        *error = QStringLiteral("The ODBC statement has no handle.");
        return false;
    }
    const auto statement = *static_cast<const SQLHSTMT*>(handle.constData());
    const bool wide =
        query.driver()->hasFeature(QSqlDriver::Unicode) && !miscountsWideTexts(connection);
    const bool stampsAsText = odbcDriverName(connection).contains("sqlite3odbc");
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        OdbcParameter& p = parameters[i];
        const int at = static_cast<int>(i);
        prepareParameter(p, values[at], types.value(at, adEmpty), wide, stampsAsText);
        if (!SQL_SUCCEEDED(SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1),
                                            SQL_PARAM_INPUT, p.cType, p.sqlType, p.columnSize,
                                            p.digits, p.data, p.bufferLength, &p.indicator))) {
            *error = odbcDiagnostics(SQL_HANDLE_STMT, statement);
            return false;
        }
    }
    return true;
}

const std::vector<Field>& noFields() {
    static const std::vector<Field> none;
    return none;
}

}  // namespace

QVariant Field::Value() const {
    if (cursor_ == nullptr || cursor_->eof) {
        throw Error("The recordset has no current row: field " + column_.name.toStdString());
    }
    std::optional<DriverLocaleScope> driverLocale;
    if (cursor_->odbc) {
        driverLocale.emplace();
    }
    if (cursor_->isNull(index_)) {
        return {};
    }
    const QVariant value = cursor_->value(index_);
    if (column_.type.type == adBoolean && value.typeId() == QMetaType::QString) {
        // A Boolean read as its text: a number as the number it is, other text ("true") as
        // it is, for the reader to judge.
        bool whole = false;
        const int number = value.toString().trimmed().toInt(&whole);
        return whole ? QVariant(number) : value;
    }
    if (column_.type.type == adTinyInt && value.typeId() == QMetaType::UInt) {
        // Qt's ODBC driver reads every tinyint as an unsigned long: a negative one arrives
        // with its sign bits as a large number, which the 32 bits give back exactly
        return static_cast<int>(static_cast<qint32>(value.toUInt()));
    }
    // A number column read as text (a server's decimal): the number it spells; but not a text
    // SQLite's driver gives as the file holds it.
    if (cursor_->odbc && value.typeId() == QMetaType::QString && isNumberType(column_.type.type) &&
        !cursor_->readAsHeld(index_)) {
        return numberFromText(value, column_.type);
    }
    return value;
}

Recordset::Recordset() = default;
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

bool Recordset::Open(const QString& sql, const Connection& connection) {
    if (!connection.IsOpen()) {
        Close();
        lastError_ = QStringLiteral("The connection is closed.");
        return false;
    }
    return Open(sql, connection.Database());
}

bool Recordset::Open(const QString& sql, const QSqlDatabase& database) {
    return Open(sql, database, {}, {});
}

bool Recordset::Open(const QString& sql, const QSqlDatabase& database, const QVariantList& values,
                     const QList<DataType>& types) {
    Close();
    lastError_.clear();
    if (!database.isOpen()) {
        lastError_ = QStringLiteral("The connection is closed.");
        return false;
    }
    const DriverLocaleScope driverLocale;
    auto state = std::make_unique<Impl>(database);
    state->cursor.odbc = database.driverName() == u"QODBC";
    const SQLHDBC odbcConnection = odbcConnectionOf(database);
    state->cursor.utf8Texts = odbcConnection != nullptr && miscountsWideTexts(odbcConnection);
    QSqlQuery& query = state->cursor.query;
    query.setForwardOnly(true);
    // The driver reads the bound values when the statement runs: they stay here till then.
    std::vector<OdbcParameter> parameters(static_cast<std::size_t>(values.size()));
    if (values.isEmpty()) {
        if (!query.exec(sql)) {
            lastError_ = errorText(query.lastError());
            return false;
        }
    } else if (!query.prepare(sql) ||
               !bindValues(query, odbcConnection, values, types, parameters, &lastError_) ||
               !query.exec()) {
        if (lastError_.isEmpty()) {
            lastError_ = errorText(query.lastError());
        }
        return false;
    }
    // Described before the first move: an SQLite expression column takes the type of the
    // value in the row the statement stands on.
    std::vector<ColumnDescription> columns = describeColumns(query, database.driverName());
    state->fields.reserve(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        state->fields.push_back(Field(std::move(columns[i]), static_cast<int>(i), &state->cursor));
    }
    detail::RowCursor& cursor = state->cursor;
    const bool sqliteDriver = odbcConnection != nullptr && isSqliteDriver(odbcConnection);
    for (const Field& field : state->fields) {
        cursor.textColumns.push_back(isTextType(field.Type()));
        cursor.statementReads.push_back(odbcConnection == nullptr
                                            ? OdbcRead::Query
                                            : statementRead(field.Type(), sqliteDriver));
    }
    if (cursor.utf8Texts) {
        const QSqlRecord record = query.record();
        const bool numbersAsText = query.numericalPrecisionPolicy() == QSql::HighPrecision;
        cursor.ownReads = record.count() == static_cast<int>(state->fields.size());
        for (int i = 0; i < record.count(); ++i) {
            const OdbcRead own = cursor.statementReads[static_cast<std::size_t>(i)];
            cursor.reads.push_back(own != OdbcRead::Query
                                       ? own
                                       : odbcReadOf(record.field(i).metaType(), numbersAsText));
            cursor.ownReads = cursor.ownReads && cursor.reads.back() != OdbcRead::Query;
        }
    }
    cursor.wholeRows =
        cursor.utf8Texts || std::any_of(cursor.statementReads.begin(), cursor.statementReads.end(),
                                        [](OdbcRead read) { return read != OdbcRead::Query; });
    state_ = std::move(state);
    state_->cursor.eof = !(query.isSelect() && query.next());
    if (state_->cursor.eof && query.lastError().isValid()) {
        lastError_ = errorText(query.lastError());
        Close();
        return false;
    }
    if (!state_->cursor.eof && state_->cursor.wholeRows && !state_->cursor.readRow(&lastError_)) {
        Close();
        return false;
    }
    return true;
}

void Recordset::Close() {
    state_.reset();
}

ObjectState Recordset::State() const {
    return state_ ? adStateOpen : adStateClosed;
}

bool Recordset::Eof() const {
    return !state_ || state_->cursor.eof;
}

bool Recordset::MoveNext() {
    if (Eof()) {
        return false;
    }
    detail::RowCursor& cursor = state_->cursor;
    std::optional<DriverLocaleScope> driverLocale;
    if (cursor.odbc) {
        driverLocale.emplace();
    }
    cursor.eof = !cursor.query.next();
    if (cursor.eof && cursor.query.lastError().isValid()) {
        lastError_ = errorText(cursor.query.lastError());
    }
    if (!cursor.eof && cursor.wholeRows && !cursor.readRow(&lastError_)) {
        cursor.eof = true;
    }
    return !cursor.eof;
}

const std::vector<Field>& Recordset::Fields() const {
    return state_ ? state_->fields : noFields();
}

const Field& Recordset::Fields(int index) const {
    const std::vector<Field>& fields = Fields();
    if (index < 0 || index >= static_cast<int>(fields.size())) {
        throw Error("The recordset has no field number " + std::to_string(index));
    }
    return fields[static_cast<std::size_t>(index)];
}

const Field* Recordset::FindField(const QString& name) const {
    for (const Field& field : Fields()) {
        if (field.Name().compare(name, Qt::CaseInsensitive) == 0) {
            return &field;
        }
    }
    return nullptr;
}

const Field& Recordset::Fields(const QString& name) const {
    if (const Field* field = FindField(name)) {
        return *field;
    }
    throw Error("The recordset has no field named " + name.toStdString());
}

}  // namespace platform::ado
