#include "platform/dts/data_pump_task.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <optional>

#include "platform/ado/bound_command.h"
#include "platform/ado/connection.h"
#include "platform/ado/driver_locale.h"
#include "platform/ado/recordset.h"
#include "platform/ado/schema.h"
#include "platform/dts/package.h"
#include "platform/dts/package_events.h"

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

// A value as the destination stores it: a file database keeps dates as the text its
// columns sort by; a server takes the date itself (its driver reads text dates too).
QVariant forDestination(const QVariant& value, ado::DataType type, bool fileDatabase) {
    if (value.isNull() || !fileDatabase || !isDateType(type)) {
        return value;
    }
    if (value.metaType().id() == QMetaType::QDateTime) {
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (value.metaType().id() == QMetaType::QDate) {
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    }
    return value;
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

// SQLite looks each bound parameter up among all of the statement's, so a statement of very
// many parameters costs more per value than it saves.
constexpr int kParametersPerBatch = 250;

// The rows of a file database's insert, sent many at a time: one statement of many rows,
// prepared once, costs the engine a fraction of as many one-row statements.
class BatchInsert {
  public:
    BatchInsert(const QSqlDatabase& db, QString head, int width)
        : db_(db),
          head_(std::move(head)),
          width_(width),
          rowsPerBatch_(std::max(1, std::min(500, kParametersPerBatch / std::max(1, width)))) {}

    // False with `error` when the batch this row completes is refused.
    bool add(long rowNumber, const QVariantList& values, QString* error) {
        pending_ += values;
        numbers_.push_back(rowNumber);
        ++rows_;
        return rows_ < rowsPerBatch_ || flush(error);
    }

    // After a refused batch: its rows one by one with `insert`, so that the refused one is
    // known. `failedRow` gets its number in the source.
    void replay(ado::BoundCommand& command, const QString& insert,
                const QList<ado::DataType>& types, long* failedRow, QString* error) {
        for (int r = 0; r < rows_; ++r) {
            if (!command.Execute(insert, pending_.mid(qsizetype(r) * width_, width_), types)) {
                *failedRow = numbers_[static_cast<std::size_t>(r)];
                *error = command.LastError();
                return;
            }
        }
    }
    // Rows written so far.
    long written() const { return written_; }
    int pendingRows() const { return rows_; }

    bool flush(QString* error) {
        if (rows_ == 0) {
            return true;
        }
        QSqlQuery& query = rows_ == rowsPerBatch_ ? full_ : partial_;
        if (&query == &partial_ || !fullPrepared_) {
            query = QSqlQuery(db_);
            QString row = QStringLiteral("(") + QStringLiteral("?,").repeated(width_);
            row.chop(1);
            row += QLatin1Char(')');
            QStringList rows;
            for (int i = 0; i < rows_; ++i) {
                rows << row;
            }
            if (!query.prepare(head_ + rows.join(QLatin1Char(',')))) {
                *error = ado::errorText(query.lastError());
                return false;
            }
            fullPrepared_ = fullPrepared_ || &query == &full_;
        }
        for (qsizetype i = 0; i < pending_.size(); ++i) {
            query.bindValue(static_cast<int>(i), pending_[i]);
        }
        if (!query.exec()) {
            *error = ado::errorText(query.lastError());
            return false;
        }
        written_ += rows_;
        pending_.clear();
        numbers_.clear();
        rows_ = 0;
        return true;
    }

  private:
    QSqlDatabase db_;
    QString head_;
    int width_;
    int rowsPerBatch_;
    QVariantList pending_;
    std::vector<long> numbers_;
    int rows_ = 0;
    long written_ = 0;
    QSqlQuery full_;
    QSqlQuery partial_;
    bool fullPrepared_ = false;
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
    ado::Connection* from = package.OpenConnection(SourceConnectionID, &problem);
    if (from == nullptr) {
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

    ado::Recordset rows;
    if (!rows.Open(SourceSQLStatement, *from)) {
        return failWith(error, kSourceQueryFailed, source,
                        rows.LastError() + QStringLiteral("\r\n") + SourceSQLStatement);
    }

    // Transformations without columns take every column of both sides by position.
    if (transformations_.empty()) {
        transformations_.push_back(std::make_unique<CopyTransformation>());
    }
    std::vector<BoundTransformation> bound;
    for (const auto& t : transformations_) {
        if (t->SourceColumns.empty()) {
            for (int i = 0; i < rows.FieldCount(); ++i) {
                PumpColumn& c = t->SourceColumns.AddColumn(rows.Fields(i).Name(), i + 1);
                c.DataType = rows.Fields(i).Type();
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
                if (rows.Fields(i).Name().compare(c.Name, Qt::CaseInsensitive) == 0) {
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
    for (const int at : destination.used) {
        const ado::ColumnDescription& c = destination.table[static_cast<std::size_t>(at)];
        names.append(db.driver()->escapeIdentifier(c.name, QSqlDriver::FieldName));
        marks.append(QStringLiteral("?"));
        types.append(c.type.type);
    }
    const QString head = QStringLiteral("INSERT INTO ") +
                         db.driver()->escapeIdentifier(table, QSqlDriver::TableName) +
                         QStringLiteral(" (") + names.join(QLatin1Char(',')) +
                         QStringLiteral(") VALUES ");
    const QString insert =
        head + QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    // Rows go in batches where no refused row is to be left out alone and the destination
    // is a file database; a server gets one bound statement per row.
    std::optional<BatchInsert> batch;
    if (db.driverName() == u"QSQLITE" && MaximumErrorCount == 0 && !names.isEmpty()) {
        batch.emplace(db, head, static_cast<int>(names.size()));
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
    // A refused batch is replayed row by row to name the row that the destination refuses.
    const auto refusedBatch = [&](const QString& batchError) {
        long failedRow = 0;
        QString why = batchError;
        batch->replay(command, insert, types, &failedRow, &why);
        return abandon(kRowFailed, QStringLiteral("Row %1 of the source cannot be written "
                                                  "into %2: ")
                                           .arg(failedRow)
                                           .arg(table) +
                                       why);
    };
    long rowNumber = 0;
    long refused = 0;
    long sinceCommit = 0;
    const std::size_t sourceWidth = static_cast<std::size_t>(rows.FieldCount());
    for (; !rows.Eof(); rows.MoveNext()) {
        ++rowNumber;
        if (rowNumber < FirstRow) {
            continue;
        }
        if (LastRow > 0 && rowNumber > LastRow) {
            break;
        }
        std::vector<QVariant> in(sourceWidth);
        for (std::size_t i = 0; i < sourceWidth; ++i) {
            in[i] = rows.Value(static_cast<int>(i));
        }
        std::vector<QVariant> out(destination.used.size());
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
            QVariantList values;
            for (std::size_t i = 0; i < out.size(); ++i) {
                values.append(forDestination(out[i], types[static_cast<int>(i)], fileDatabase));
            }
            if (batch) {
                if (!batch->add(rowNumber, values, &why)) {
                    return refusedBatch(why);
                }
                rowsCopied_ = batch->written();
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
            if (batch && !batch->flush(&why)) {
                return refusedBatch(why);
            }
            rowsCopied_ = batch ? batch->written() : rowsCopied_;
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
    if (batch) {
        if (!batch->flush(&problem)) {
            return refusedBatch(problem);
        }
        rowsCopied_ = batch->written();
    }
    rows.Close();
    if (inTransaction && !to->CommitTrans()) {
        inTransaction = false;
        return failWith(error, kTransactionFailed, source, to->LastError());
    }
    return true;
}

}  // namespace platform::dts
