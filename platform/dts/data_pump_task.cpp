#include "platform/dts/data_pump_task.h"

#include <sqlite3.h>
#include <QDateTime>
#include <QLocale>
#include <QSqlDriver>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/ado/bound_command.h"
#include "platform/ado/connection.h"
#include "platform/ado/driver_locale.h"
#include "platform/ado/odbc_values.h"
#include "platform/ado/recordset.h"
#include "platform/ado/schema.h"
#include "platform/dts/package.h"
#include "platform/dts/package_events.h"
#include "platform/dts/pump_source.h"
#include "platform/jet/sqlite_handle.h"
#include "platform/jet/text_table_dates.h"

namespace platform::dts {

namespace {

bool failWith(ExecutionErrorInfo& error, long code, const QString& source,
              const QString& description) {
    error.ErrorCode = code;
    error.Source = source;
    error.Description = description;
    return false;
}

QString withoutBrackets(QString name) {
    name = name.trimmed();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) {
        name = name.mid(1, name.size() - 2);
    }
    return name;
}

bool isDateType(ado::DataType type) {
    return type == ado::adDate || type == ado::adDBDate || type == ado::adDBTime ||
           type == ado::adDBTimeStamp;
}

// A date-time as its driver wrote it: one that the local clock change leaves out (02:30 on
// the spring night) is no moment of the local zone, but the value is still that date and
// time, read without a zone as the database syncs read it.
QDateTime asWritten(const QVariant& value) {
    return jet::dateTimeFromValue(value).value_or(QDateTime());
}

// A value as the destination stores it: a file database keeps dates and times as the text
// its columns sort by, with the fraction of a second they have; a server takes the date
// itself (its driver reads text dates too).
QVariant forDestination(const QVariant& value, ado::DataType type, bool fileDatabase) {
    if (value.isNull() || !fileDatabase || !isDateType(type)) {
        return value;
    }
    switch (value.metaType().id()) {
        case QMetaType::QDateTime:
            // as written: dateTimeText reads the date and the time themselves
            return ado::dateTimeText(*static_cast<const QDateTime*>(value.constData()));
        case QMetaType::QDate:
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::QTime:
            return ado::timeText(value.toTime());
        default:
            return value;
    }
}

// A double as the shortest digits that give it back, without an exponent: the way a decimal
// column's digits are written. Any other value, and a double that has no digits (infinite,
// not a number), as it is.
QVariant asDigits(const QVariant& value) {
    const int type = value.typeId();
    if (type != QMetaType::Double && type != QMetaType::Float) {
        return value;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number)) {
        return value;
    }
    return QString::number(number, 'f', QLocale::FloatingPointShortest);
}

// The destination row of one task: the destination table's columns that its
// transformations write, in the order first named.
struct DestinationLayout {
    std::vector<ado::ColumnDescription> table;  // every column of the table
    std::vector<int> used;                      // positions in `table`, in insert order

    int positionOf(const QString& name) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                for (std::size_t u = 0; u < used.size(); ++u) {
                    if (used[u] == static_cast<int>(i)) {
                        return static_cast<int>(u);
                    }
                }
                used.push_back(static_cast<int>(i));
                return static_cast<int>(used.size() - 1);
            }
        }
        return -1;
    }
};

// The statements that guard one row within the destination's transaction.
struct Savepoint {
    QString set;
    QString release;  // empty where the server has none
    QString rollBack;
};

Savepoint savepointFor(const ado::Connection& connection) {
    if (connection.DatabaseKind() == QLatin1String("SQL SERVER")) {
        return {QStringLiteral("SAVE TRANSACTION pump_row"),
                {},
                QStringLiteral("ROLLBACK TRANSACTION pump_row")};
    }
    return {QStringLiteral("SAVEPOINT pump_row"), QStringLiteral("RELEASE SAVEPOINT pump_row"),
            QStringLiteral("ROLLBACK TO SAVEPOINT pump_row")};
}

// A file database's insert, prepared once on the connection's own SQLite handle and run
// for each row with its values bound directly, as Qt's driver would bind them, without the
// driver's work on every value.
class SqliteRowInsert {
  public:
    SqliteRowInsert(sqlite3* db, const QString& sql) : db_(db) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &statement_,
                               nullptr) != SQLITE_OK) {
            statement_ = nullptr;
        }
    }
    ~SqliteRowInsert() { sqlite3_finalize(statement_); }
    SqliteRowInsert(const SqliteRowInsert&) = delete;
    SqliteRowInsert& operator=(const SqliteRowInsert&) = delete;

    bool prepared() const { return statement_ != nullptr; }

    // False with `error` when the row is refused.
    bool run(const QVariantList& values, QString* error) {
        sqlite3_reset(statement_);
        for (qsizetype i = 0; i < values.size(); ++i) {
            bind(static_cast<int>(i + 1), values[i]);
        }
        if (sqlite3_step(statement_) != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_reset(statement_);
            return false;
        }
        return true;
    }

  private:
    // Null as Qt's driver tells it: also a null text, date or byte array.
    static bool isNull(const QVariant& v) {
        if (v.isNull()) {
            return true;
        }
        switch (v.typeId()) {
            case QMetaType::QString:
                return static_cast<const QString*>(v.constData())->isNull();
            case QMetaType::QByteArray:
                return static_cast<const QByteArray*>(v.constData())->isNull();
            case QMetaType::QDate:
                return static_cast<const QDate*>(v.constData())->isNull();
            case QMetaType::QTime:
                return static_cast<const QTime*>(v.constData())->isNull();
            case QMetaType::QDateTime:
                return static_cast<const QDateTime*>(v.constData())->isNull();
            default:
                return false;
        }
    }

    void bind(int at, const QVariant& v) {
        if (isNull(v)) {
            sqlite3_bind_null(statement_, at);
            return;
        }
        switch (v.typeId()) {
            case QMetaType::ULongLong:
            case QMetaType::ULong:
                // Past SQLite's integers an unsigned value would turn negative: its digits go
                // as text, which the column keeps or turns into the nearest real by its
                // affinity, the sign kept.
                if (v.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
                    text(at, QString::number(v.toULongLong()));
                    return;
                }
                sqlite3_bind_int64(statement_, at, v.toLongLong());
                return;
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::LongLong:
                sqlite3_bind_int64(statement_, at, v.toLongLong());
                return;
            case QMetaType::Double:
            case QMetaType::Float:
                sqlite3_bind_double(statement_, at, v.toDouble());
                return;
            case QMetaType::QByteArray: {
                const QByteArray& bytes = *static_cast<const QByteArray*>(v.constData());
                sqlite3_bind_blob(statement_, at, bytes.constData(), static_cast<int>(bytes.size()),
                                  SQLITE_TRANSIENT);
                return;
            }
            case QMetaType::QDateTime: {
                // the local form, without a zone, also for one the clock change leaves out:
                // its date and time as they read
                const QDateTime& when = *static_cast<const QDateTime*>(v.constData());
                const QDate date = when.date();
                const QTime time = when.time();
                char stamp[23];
                if (ado::writeStampToTheSecond(date, time, 'T', stamp)) {
                    stamp[19] = '.';
                    const int ms = time.msec();
                    stamp[20] = static_cast<char>('0' + ms / 100);
                    stamp[21] = static_cast<char>('0' + ms / 10 % 10);
                    stamp[22] = static_cast<char>('0' + ms % 10);
                    sqlite3_bind_text(statement_, at, stamp, sizeof stamp, SQLITE_TRANSIENT);
                    return;
                }
                const QDateTime written = asWritten(v);
                text(at, written.date().isValid()
                             ? written.date().toString(Qt::ISODate) + QLatin1Char('T') +
                                   written.time().toString(Qt::ISODateWithMs)
                             : QString());
                return;
            }
            default:
                text(at, v.toString());
        }
    }
    // Bound as UTF-8, the file's own encoding: SQLite would otherwise convert the text
    // itself at each step, much more slowly than Qt does.
    void text(int at, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(statement_, at, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT);
    }

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

struct BoundTransformation {
    Transformation* transformation = nullptr;
    std::vector<int> sourcePositions;
    std::vector<int> destinationPositions;
};

}  // namespace

std::unique_ptr<Transformation> DataPumpTask::NewTransformation(const QString& className) const {
    return CreateTransformation(className);
}

void DataPumpTask::AddTransformation(std::unique_ptr<Transformation> transformation) {
    transformations_.push_back(std::move(transformation));
}

bool DataPumpTask::Execute(Package& package, const QString& stepName, ExecutionErrorInfo& error) {
    rowsCopied_ = 0;
    const QString source = Name.isEmpty() ? stepName : Name;
    QString problem;
    const PackageConnection* fromSettings = package.ConnectionById(SourceConnectionID);
    const bool flatFile =
        fromSettings != nullptr && fromSettings->ProviderID().compare(
                                       QLatin1String(kFlatFileProvider), Qt::CaseInsensitive) == 0;
    if (!flatFile && package.OpenConnection(SourceConnectionID, &problem) == nullptr) {
        return failWith(error, kConnectionFailed, source, problem);
    }
    ado::Connection* to = package.OpenConnection(DestinationConnectionID, &problem);
    if (to == nullptr) {
        return failWith(error, kConnectionFailed, source, problem);
    }
    const QString table = withoutBrackets(DestinationObjectName);
    DestinationLayout destination;
    if (!ado::listColumns(*to, table, destination.table, &problem)) {
        return failWith(error, kDestinationFailed, source,
                        QStringLiteral("The destination table ") + table +
                            QStringLiteral(" cannot be read: ") + problem);
    }

    // A flat file has as many fields as the transformations name.
    int declaredFields = 0;
    for (const auto& t : transformations_) {
        for (const PumpColumn& c : t->SourceColumns.all()) {
            declaredFields = std::max(declaredFields, c.Ordinal);
        }
    }
    std::unique_ptr<PumpSource> opened =
        OpenPumpSource(package, SourceConnectionID, SourceSQLStatement, declaredFields, &problem);
    if (!opened) {
        return failWith(error, flatFile ? kConnectionFailed : kSourceQueryFailed, source, problem);
    }
    PumpSource& rows = *opened;

    // Transformations without columns take every column of both sides by position.
    if (transformations_.empty()) {
        transformations_.push_back(std::make_unique<CopyTransformation>());
    }
    std::vector<BoundTransformation> bound;
    for (const auto& t : transformations_) {
        if (t->SourceColumns.empty()) {
            for (int i = 0; i < rows.FieldCount(); ++i) {
                PumpColumn& c = t->SourceColumns.AddColumn(rows.FieldName(i), i + 1);
                c.DataType = rows.FieldType(i);
            }
        }
        if (t->DestinationColumns.empty()) {
            for (std::size_t i = 0; i < destination.table.size(); ++i) {
                PumpColumn& c = t->DestinationColumns.AddColumn(destination.table[i].name,
                                                                static_cast<int>(i + 1));
                c.DataType = destination.table[i].type.type;
            }
        }
        BoundTransformation b{t.get(), {}, {}};
        for (const PumpColumn& c : t->SourceColumns.all()) {
            int at = -1;
            for (int i = 0; i < rows.FieldCount() && at < 0; ++i) {
                if (rows.FieldName(i).compare(c.Name, Qt::CaseInsensitive) == 0) {
                    at = i;
                }
            }
            if (at < 0) {
                return failWith(error, kColumnsMismatch, source,
                                QStringLiteral("The source statement has no column ") + c.Name +
                                    QStringLiteral(" (transformation ") + t->Name +
                                    QLatin1Char(')'));
            }
            b.sourcePositions.push_back(at);
        }
        for (const PumpColumn& c : t->DestinationColumns.all()) {
            const int at = destination.positionOf(c.Name);
            if (at < 0) {
                return failWith(
                    error, kColumnsMismatch, source,
                    QStringLiteral("The table ") + table + QStringLiteral(" has no column ") +
                        c.Name + QStringLiteral(" (transformation ") + t->Name + QLatin1Char(')'));
            }
            b.destinationPositions.push_back(at);
        }
        if (!t->Prepare(&problem)) {
            return failWith(error, kColumnsMismatch, source, problem);
        }
        bound.push_back(std::move(b));
    }

    const QSqlDatabase db = to->Database();
    const bool fileDatabase = db.driverName() != u"QODBC";
    QStringList names;
    QStringList marks;
    QList<ado::DataType> types;
    std::vector<bool> digits;  // by insert position: the column keeps a double's digits
    for (const int at : destination.used) {
        const ado::ColumnDescription& c = destination.table[static_cast<std::size_t>(at)];
        names.append(db.driver()->escapeIdentifier(c.name, QSqlDriver::FieldName));
        marks.append(QStringLiteral("?"));
        types.append(c.type.type);
        digits.push_back(DoubleDigitsColumns.contains(c.name, Qt::CaseInsensitive));
    }
    const QString insert = QStringLiteral("INSERT INTO ") +
                           db.driver()->escapeIdentifier(table, QSqlDriver::TableName) +
                           QStringLiteral(" (") + names.join(QLatin1Char(',')) +
                           QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) +
                           QLatin1Char(')');
    // A file database gets its rows through its own library where no refused row is to be
    // left out alone; a server gets one bound statement per row.
    std::optional<SqliteRowInsert> fast;
    if (sqlite3* handle = jet::sqliteHandle(db); handle != nullptr && MaximumErrorCount == 0) {
        fast.emplace(handle, insert);
        if (!fast->prepared()) {
            fast.reset();
        }
    }

    const bool batches = InsertCommitSize > 0 && !package.UseTransaction;
    bool inTransaction = to->BeginTrans();
    auto abandon = [&](long code, const QString& description) {
        if (inTransaction) {
            to->RollbackTrans();
        }
        return failWith(error, code, source, description);
    };

    const Savepoint savepoint = savepointFor(*to);
    ado::BoundCommand command(db);
    long rowNumber = 0;
    long refused = 0;
    long sinceCommit = 0;
    const std::size_t sourceWidth = static_cast<std::size_t>(rows.FieldCount());
    // One row's buffers, kept from row to row: no allocation for each row.
    std::vector<QVariant> in(sourceWidth);
    std::vector<QVariant> out(destination.used.size());
    QVariantList values;
    values.reserve(static_cast<qsizetype>(out.size()));
    for (; !rows.Eof(); rows.MoveNext()) {
        ++rowNumber;
        if (rowNumber < FirstRow) {
            continue;
        }
        if (LastRow > 0 && rowNumber > LastRow) {
            break;
        }
        for (std::size_t i = 0; i < sourceWidth; ++i) {
            in[i] = rows.Value(static_cast<int>(i));
        }
        std::fill(out.begin(), out.end(), QVariant());
        TransformStatus status = TransformStatus::Ok;
        QString why;
        for (const BoundTransformation& b : bound) {
            PumpRow row(in, out, b.sourcePositions, b.destinationPositions,
                        b.transformation->SourceColumns, b.transformation->DestinationColumns,
                        package.Variables());
            status = b.transformation->Transform(row, &why);
            if (status != TransformStatus::Ok) {
                break;
            }
        }
        if (status == TransformStatus::SkipRow) {
            continue;
        }
        if (status == TransformStatus::Ok) {
            values.clear();
            for (std::size_t i = 0; i < out.size(); ++i) {
                values.append(
                    digits[i] ? asDigits(out[i])
                              : forDestination(out[i], types[static_cast<int>(i)], fileDatabase));
            }
            if (fast) {
                if (fast->run(values, &why)) {
                    ++rowsCopied_;
                } else {
                    status = TransformStatus::Error;
                }
            } else {
                // A refused row that is to be left out must not take the rows before it along:
                // some servers end the whole transaction at an error, unless it falls after a
                // savepoint that is rolled back to.
                const bool guarded =
                    MaximumErrorCount > 0 && inTransaction && to->Execute(savepoint.set);
                if (command.Execute(insert, values, types)) {
                    ++rowsCopied_;
                    if (guarded && !savepoint.release.isEmpty()) {
                        to->Execute(savepoint.release);
                    }
                } else {
                    status = TransformStatus::Error;
                    why = command.LastError();
                    if (guarded) {
                        to->Execute(savepoint.rollBack);
                    }
                }
            }
        }
        if (status == TransformStatus::Error && ++refused > MaximumErrorCount) {
            return abandon(kRowFailed, QStringLiteral("Row %1 of the source cannot be written "
                                                      "into %2: ")
                                               .arg(rowNumber)
                                               .arg(table) +
                                           why);
        }
        if (batches && ++sinceCommit >= InsertCommitSize && inTransaction) {
            if (!to->CommitTrans()) {
                return abandon(kTransactionFailed, to->LastError());
            }
            inTransaction = to->BeginTrans();
            sinceCommit = 0;
        }
        if (ProgressRowCount > 0 && rowNumber % ProgressRowCount == 0 && package.events()) {
            package.events()->OnProgress(stepName, QStringLiteral("%1 rows").arg(rowNumber), 0,
                                         rowNumber, 0);
            bool cancel = false;
            package.events()->OnQueryCancel(stepName, cancel);
            if (cancel) {
                return abandon(kCancelled,
                               QStringLiteral("The copy was cancelled at row %1.").arg(rowNumber));
            }
        }
    }
    if (!rows.LastError().isEmpty()) {
        return abandon(kSourceQueryFailed, rows.LastError());
    }
    opened.reset();  // the source's statement ends before the destination commits
    if (inTransaction && !to->CommitTrans()) {
        inTransaction = false;
        return failWith(error, kTransactionFailed, source, to->LastError());
    }
    return true;
}

}  // namespace platform::dts
