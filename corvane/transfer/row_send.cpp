#include "corvane/transfer/row_send.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "corvane/shared/errors.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/shared/run_tally.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/write_session.h"
#include "corvane/transfer/decimal_columns.h"
#include "corvane/transfer/delivered_values.h"
#include "corvane/transfer/file_integers.h"
#include "corvane/transfer/row_batches.h"
#include "corvane/transfer/send_note.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/whole_number_values.h"
#include "corvane/transfer/work_tables.h"
#include "corvane/writeback/row_savepoint.h"
#include "platform/ado/array_command.h"
#include "platform/ado/bound_command.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/odbc_text.h"
#include "platform/ado/recordset.h"
#include "platform/jet/catalog.h"
#include "platform/jet/database.h"
#include "platform/jet/ddl.h"

namespace {

QString SendBracketed(const QString& name) {
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// "name = ?" per key, or "name IS NULL" for a Null key value, which "=" would never match;
// `bound` gets the values of the "?" in order.
QString KeyCondition(const QStringList& names, const QVariantList& values,
                     const std::function<QString(const QString&)>& quote, QVariantList& bound) {
    QStringList terms;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (values[i].isNull()) {
            terms << quote(names[i]) + QStringLiteral(" IS NULL");
        } else {
            terms << quote(names[i]) + QStringLiteral(" = ?");
            bound << values[i];
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

QString KeyText(const QStringList& names, const QVariantList& values) {
    QStringList terms;
    for (qsizetype i = 0; i < names.size(); ++i) {
        terms << names[i] + QStringLiteral(" = ") +
                     (values[i].isNull() ? QStringLiteral("Null") : values[i].toString());
    }
    return terms.join(QStringLiteral(", "));
}

constexpr char kInsertFailed[] = "The following insert failed:";
constexpr char kUpdateFailed[] = "The following update failed:";

// One walk: the statements of the side and the local work table's fixes after a failure.
class RowWalk {
  public:
    RowWalk(clsGeneralData& profile, const SendSide& side, platform::ado::Connection& target)
        : side_(side), target_(target), command_(target.Database()), arrays_(target.Database()) {
        for (const QString& key : side.keys) {
            keyAt_.push_back(static_cast<int>(side.columns.indexOf(key)));
        }
        const DefaultValues defaults = GetDefaultValues(profile, side);
        QStringList names;
        QStringList marks;
        for (const QString& c : side.columns) {
            names << q(c);
            marks << QStringLiteral("?");
            if (!side.keys.contains(c)) {
                assignments_ << q(c) + QStringLiteral(" = ?");
            }
        }
        for (qsizetype i = 0; i < defaults.names.size(); ++i) {
            names << q(defaults.names[i]);
            marks << defaults.values[i];
        }
        table_ = q(side.table);
        file_ = IsDatabaseFile(target.Database());
        describeFlags(names.mid(0, side.columns.size()));
        describeFileIntegers();
        insertHead_ = QStringLiteral("INSERT INTO ") + table_ + QStringLiteral(" (") +
                      names.join(QStringLiteral(", ")) + QLatin1Char(')');
        rowValues_ = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        insert_ = insertHead_ + QStringLiteral(" VALUES ") + rowValues_;
        for (const QString& key : side.keys) {
            quotedKeys_ << q(key);
        }
        rowsPerStatement_ = RowsPerBatch(side.columns.size());
        rowsPerBatch_ =
            arrays_.Available() ? RowsPerArrayBatch(side.keys.size()) : rowsPerStatement_;
        batching_ = rowsPerBatch_ > 1;
    }

    void apply(const QString& status, QVariantList row, const QVariant& changed) {
        asFlags(row);
        keys_ = keysOf(row);
        if (status == QLatin1String("A")) {
            // New rows wait for a batch of their kind; a Null key is looked for with
            // "IS NULL", which a batch's check does not do.
            if (batching_ &&
                std::none_of(keys_.cbegin(), keys_.cend(),
                             [](const QVariant& v) { return v.isNull(); }) &&
                refusalBeforeItsStatement(row).isEmpty()) {
                newRows_.push_back(row);
                if (static_cast<int>(newRows_.size()) >= rowsPerBatch_) {
                    insertNewRows();
                }
                return;
            }
            insert(row);
        } else if (status == QLatin1String("U")) {
            update(row, changed);
        } else if (status == QLatin1String("D")) {
            remove();
        }
    }

    // The new rows still waiting for their batch go now.
    void finish() { insertNewRows(); }

  private:
    // A database file (SQLite, through its own library or its ODBC driver) keeps any value in
    // any column.
    static bool IsDatabaseFile(const QSqlDatabase& database) {
        const SQLHDBC odbc = platform::ado::odbcConnectionOf(database);
        return odbc != nullptr ? platform::ado::odbcDriverName(odbc).contains("sqlite")
                               : database.driverName() == QLatin1String("QSQLITE");
    }

    // The side's flag columns (Yes/No, bit): a flag that the work table holds as the number
    // 1 or 0 goes as a flag, which a server's bit(1) column takes, and not as the text of a
    // number, which it refuses as too long. Any other number goes as it is: a column that
    // holds it (a database file's `boolean`) keeps it, one that does not refuses the row,
    // which is named; made a flag it would arrive as 1. A server's whole-number and decimal
    // columns are noted too.
    void describeFlags(const QStringList& quotedColumns) {
        platform::ado::Recordset rs;
        if (!rs.Open(QStringLiteral("SELECT ") + quotedColumns.join(QStringLiteral(", ")) +
                         QStringLiteral(" FROM ") + table_ + QStringLiteral(" WHERE 1 = 0"),
                     target_)) {
            return;
        }
        int at = 0;
        for (const auto& field : rs.Fields()) {
            const int type = field.TypeInfo().type;
            if (type == platform::ado::adBoolean) {
                flagAt_.push_back(at);
            }
            if (!file_ && IsWholeNumberColumn(type)) {
                wholeNumberAt_.push_back(at);
            }
            if (const auto digits = DeclaredDecimalDigits(field.TypeInfo()); !file_ && digits) {
                decimalAt_.push_back({at, *digits});
            }
            const int key = static_cast<int>(side_.keys.indexOf(side_.columns.value(at)));
            if (key >= 0 && IsText(type)) {
                textKeys_.push_back(
                    {key, type == platform::ado::adChar || type == platform::ado::adWChar});
            }
            ++at;
        }
        KeepDecimalsDeclaredWithDigits(target_.Database(), table_, side_.columns, decimalAt_);
    }
    static bool IsText(int type) {
        using namespace platform::ado;
        return type == adChar || type == adWChar || type == adVarChar || type == adVarWChar ||
               type == adLongVarChar || type == adLongVarWChar;
    }
    void asFlags(QVariantList& row) const {
        for (int at : flagAt_) {
            QVariant& value = row[at];
            bool number = false;
            const double n = value.toDouble(&number);
            if (!value.isNull() && value.typeId() != QMetaType::Bool && number &&
                (n == 0.0 || n == 1.0)) {
                value = QVariant(n != 0.0);
            }
        }
    }

    // The side's columns of integer affinity, where the side is a database file, by place in
    // a row.
    void describeFileIntegers() {
        if (!file_) {
            return;
        }
        const auto table = platform::jet::describeTable(target_.Database(), side_.table);
        if (!table) {
            return;
        }
        for (qsizetype at = 0; at < side_.columns.size(); ++at) {
            const platform::jet::Column* column = table->column(side_.columns[at]);
            if (column != nullptr && HasIntegerAffinity(column->declaredType)) {
                fileIntegerAt_.push_back(static_cast<int>(at));
            }
        }
    }
    // Whether the row's statement writes its column `at`: an insert all of them, an update
    // those `changed` names.
    bool writesColumn(int at, const QVariant& changed, bool update) const {
        return !update || (!side_.keys.contains(side_.columns[at]) && side_.writes(at, changed));
    }
    // The place of the first value of `row` among `columns` that `refuses`, among the columns
    // the row writes; -1 for none.
    int firstRefused(const std::vector<int>& columns, bool (*refuses)(const QVariant&),
                     const QVariantList& row, const QVariant& changed, bool update) const {
        for (int at : columns) {
            if (writesColumn(at, changed, update) && refuses(row[at])) {
                return at;
            }
        }
        return -1;
    }
    // The first decimal column whose value in `row` it would keep as another number, among
    // the columns the row writes; none for none.
    const DecimalColumn* firstChangedDecimal(const QVariantList& row, const QVariant& changed,
                                             bool update) const {
        for (const DecimalColumn& column : decimalAt_) {
            if (ChangedInDecimalColumn(row[column.at], column.digits) &&
                writesColumn(column.at, changed, update)) {
                return &column;
            }
        }
        return nullptr;
    }
    // Why the row is refused before its statement, empty when it is not: a value that the
    // side would store as another value without a word, a number past a file's integers (the
    // nearest real), a real with a fraction in a server's whole-number column or a number
    // finer or wider than a server's decimal column (rounded, or cut where the session lets
    // it).
    QString refusalBeforeItsStatement(const QVariantList& row, const QVariant& changed = {},
                                      bool update = false) const {
        if (const int at = firstRefused(fileIntegerAt_, BeyondFileIntegers, row, changed, update);
            at >= 0) {
            return BeyondFileIntegersReason(side_.columns[at], row[at]);
        }
        if (const int at =
                firstRefused(wholeNumberAt_, RoundedIntoWholeNumbers, row, changed, update);
            at >= 0) {
            return RoundedIntoWholeNumbersReason(side_.columns[at], row[at]);
        }
        if (const DecimalColumn* column = firstChangedDecimal(row, changed, update)) {
            return ChangedInDecimalColumnReason(side_.columns[column->at], row[column->at],
                                                column->digits);
        }
        return {};
    }
    bool refusedBeforeItsStatement(const QVariantList& row, const char* what, const QString& sql,
                                   const QVariant& changed = {}, bool update = false) {
        const QString why = refusalBeforeItsStatement(row, changed, update);
        if (why.isEmpty()) {
            return false;
        }
        failed(what, sql, why);
        return true;
    }

    QVariantList keysOf(const QVariantList& row) const {
        QVariantList keys;
        for (int at : keyAt_) {
            keys << row[at];
        }
        return keys;
    }

    // The waiting new rows, in one statement when the side holds none of their keys. A
    // batch the side refuses, or whose keys it may already hold, goes row by row, so that a
    // row the side refuses costs only itself and a row already there is not inserted again.
    void insertNewRows() {
        if (newRows_.empty()) {
            return;
        }
        std::vector<QVariantList> rows;
        rows.swap(newRows_);
        std::vector<QVariantList> keys;
        keys.reserve(rows.size());
        for (const QVariantList& row : rows) {
            keys.push_back(keysOf(row));
        }
        if (KeysMayMeet(keys) || !noneIsThere(keys)) {
            insertOneByOne(rows.cbegin(), rows.cend());
            return;
        }
        if (arrays_.Available()) {
            switch (insertAsArrays(rows)) {
                case platform::ado::ArrayCommand::Outcome::Done:
                    return;
                case platform::ado::ArrayCommand::Outcome::Refused:
                    // A batch refused although each of its rows is taken: the side does not
                    // take rows as arrays. The rest of the send goes in multi-row statements.
                    if (!insertOneByOne(rows.cbegin(), rows.cend())) {
                        arraysRefused_ = true;
                    }
                    return;
                case platform::ado::ArrayCommand::Outcome::Unsuited:
                    break;
            }
        }
        for (auto first = rows.cbegin(); first != rows.cend();) {
            const auto last =
                first + std::min<std::ptrdiff_t>(rowsPerStatement_, rows.cend() - first);
            // A batch refused although each of its rows is taken: the side does not take
            // rows in one statement. The rest of the send goes row by row.
            if ((!batching_ || !insertTogether(first, last)) && !insertOneByOne(first, last)) {
                batching_ = false;
            }
            first = last;
        }
    }

    // Each row alone, as a row outside a batch; true when the side refused any of them.
    bool insertOneByOne(std::vector<QVariantList>::const_iterator first,
                        std::vector<QVariantList>::const_iterator last) {
        const int refusedBefore = refused_;
        for (auto row = first; row != last; ++row) {
            keys_ = keysOf(*row);
            insert(*row);
        }
        return refused_ != refusedBefore;
    }

    platform::ado::ArrayCommand::Outcome insertAsArrays(const std::vector<QVariantList>& rows) {
        if (arraysRefused_) {
            return platform::ado::ArrayCommand::Outcome::Unsuited;
        }
        RowSavepoint savepoint(target_.Database(), true);
        const auto outcome = arrays_.Execute(insert_, rows);
        if (outcome == platform::ado::ArrayCommand::Outcome::Done) {
            savepoint.keep();
        } else {
            savepoint.undo();
        }
        return outcome;
    }

    bool noneIsThere(const std::vector<QVariantList>& keys) {
        QVariantList bound;
        const QString sql = CountPresentKeys(table_, quotedKeys_, keys, bound);
        return command_.Execute(sql, bound) && command_.Next() &&
               command_.Value(0).toLongLong() == 0;
    }

    bool insertTogether(std::vector<QVariantList>::const_iterator first,
                        std::vector<QVariantList>::const_iterator last) {
        const auto count = static_cast<qsizetype>(last - first);
        QVariantList values;
        values.reserve(count * side_.columns.size());
        for (auto row = first; row != last; ++row) {
            values += *row;
        }
        // Most batches are full: their statement is written once.
        if (batchInsertRows_ != count) {
            batchInsertRows_ = count;
            batchInsert_ = MultiRowInsert(insertHead_, rowValues_, count);
        }
        return run(batchInsert_, values);
    }

    QString q(const QString& name) const {
        return side_.connection->strLsep + name + side_.connection->strRSep;
    }
    QString where(QVariantList& bound) const {
        return QStringLiteral(" WHERE ") +
               KeyCondition(
                   side_.keys, keys_, [this](const QString& n) { return q(n); }, bound);
    }
    QString keyText() const { return KeyText(side_.keys, keys_); }

    // Runs one statement inside the row's savepoint; `affected` gets its count.
    bool run(const QString& sql, const QVariantList& values, qint64* affected = nullptr) {
        RowSavepoint savepoint(target_.Database(), true);
        if (!command_.Execute(sql, values)) {
            savepoint.undo();
            return false;
        }
        if (affected != nullptr) {
            *affected = command_.RecordsAffected();
        }
        savepoint.keep();
        return true;
    }

    // Whether the side holds a row of the key; `heldKey_` gets that row's key, as the side
    // holds it, when the key has text columns.
    bool exists() {
        QVariantList bound;
        const QString sql =
            QStringLiteral("SELECT ") +
            (textKeys_.empty() ? QStringLiteral("1") : quotedKeys_.join(QStringLiteral(", "))) +
            QStringLiteral(" FROM ") + table_ + where(bound);
        if (!command_.Execute(sql, bound)) {
            throw CorvaneError(QStringLiteral("SendRowByRow"), command_.LastError());
        }
        if (!command_.Next()) {
            return false;
        }
        heldKey_.clear();
        for (qsizetype i = 0; !textKeys_.empty() && i < keys_.size(); ++i) {
            heldKey_ << command_.Value(static_cast<int>(i));
        }
        return true;
    }

    // The text of the row's key that the side holds in another spelling (letter case,
    // accents, trailing blanks) its collation takes for the same: empty when it holds this
    // very key. A fixed-length column gives its texts back padded with blanks.
    QString heldInAnotherSpelling() const {
        for (const TextKey& key : textKeys_) {
            const QVariant& sent = keys_.value(key.at);
            const QVariant& held = heldKey_.value(key.at);
            if (sent.isNull() || held.isNull()) {
                continue;
            }
            QString text = held.toString();
            if (key.fixedLength) {
                while (text.endsWith(QLatin1Char(' ')) && text.size() > sent.toString().size()) {
                    text.chop(1);
                }
            }
            if (text != sent.toString()) {
                QStringList terms;
                for (qsizetype i = 0; i < side_.keys.size(); ++i) {
                    terms << side_.keys[i] + QStringLiteral(" = ") + heldKey_.value(i).toString();
                }
                return terms.join(QStringLiteral(", "));
            }
        }
        return {};
    }

    void failed(const char* what, const QString& sql) { failed(what, sql, command_.LastError()); }
    void failed(const char* what, const QString& sql, const QString& why) {
        ++refused_;
        refusedKeys_.push_back(keys_);
        // Left out of this run, and of each run after it until the side takes the row: an
        // unattended job says so on its standard error, as a database sync does.
        TallyRowsLeftOut(1);
        WriteLog(QString::fromLatin1(what) + QStringLiteral("\r\n") + sql +
                     QStringLiteral("\r\n(") + keyText() + QStringLiteral(") ") + why,
                 true);
    }

    // The local row is forgotten: the next run finds it again in the side it came from and
    // sends it once more, as new.
    void forgetLocalRow() {
        local(QStringLiteral("DELETE FROM ") + SendBracketed(side_.localTable));
    }
    // The change stays where it was made and goes again at the next run ("R", which the
    // next run's comparison takes as a change): forgotten, the row would come back as new
    // and, the other side holding its key, would take the other side's values instead.
    void retryLocalRow() {
        local(QStringLiteral("UPDATE ") + SendBracketed(side_.localTable) +
              QStringLiteral(" SET SyncStatus = 'R'"));
    }
    void settleLocalRow() {
        local(QStringLiteral("UPDATE ") + SendBracketed(side_.localTable) +
              QStringLiteral(" SET SyncStatus = 'S'"));
    }
    // Kept until the run settles: the rows being walked may come from the same table, and a
    // run stopped before its end must leave the work tables as they were.
    void local(const QString& head) {
        QVariantList bound;
        const QString sql = head + QStringLiteral(" WHERE ") +
                            KeyCondition(side_.localKeys, keys_, SendBracketed, bound);
        localFixes_.push_back({sql, bound});
    }

  public:
    // The keys of the rows the side refused, in the order of the side's keys.
    const std::vector<QVariantList>& refusedKeys() const { return refusedKeys_; }
    void handOverLocalFixes(LocalFixes& to) {
        std::move(localFixes_.begin(), localFixes_.end(), std::back_inserter(to));
        localFixes_.clear();
    }

  private:
    // The update of the row's columns that `changed` names (Null: all of them); empty when
    // it names none of them.
    QString updateStatement(QVariantList& values, const QVariantList& row,
                            const QVariant& changed = {}) const {
        QStringList assignments;
        for (qsizetype i = 0, a = 0; i < side_.columns.size(); ++i) {
            if (side_.keys.contains(side_.columns[i])) {
                continue;
            }
            if (side_.writes(i, changed)) {
                values << row[i];
                assignments << assignments_[a];
            }
            ++a;
        }
        if (assignments.isEmpty()) {
            return {};
        }
        return QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ") +
               assignments.join(QStringLiteral(", ")) + where(values);
    }

    void insert(const QVariantList& row) {
        // A row already there (a run stopped after its commit, or a new row on both sides)
        // is never inserted twice, whether or not the table has a key that would refuse it:
        // when this side lost, it takes the row's values.
        if (exists()) {
            // Another key that the side cannot hold apart from this one: the row stays out,
            // named at each run, and the side's row keeps its own values.
            if (const QString held = heldInAnotherSpelling(); !held.isEmpty()) {
                failed(kInsertFailed, insert_,
                       TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                                       QStringLiteral("strchiaveuguale"),
                                       QStringLiteral("La tabella ha già il record della chiave "
                                                      "(%1), che per il suo confronto dei testi "
                                                      "è la stessa: il record resta fuori."))
                           .arg(held));
                forgetLocalRow();
                return;
            }
            if (side_.overwrittenOnConflict) {
                overwrite(row);
            }
            return;
        }
        if (refusedBeforeItsStatement(row, kInsertFailed, insert_)) {
            forgetLocalRow();
            return;
        }
        if (!run(insert_, row)) {
            failed(kInsertFailed, insert_);
            forgetLocalRow();
        }
    }

    void update(const QVariantList& row, const QVariant& changed) {
        if (assignments_.isEmpty()) {
            return;
        }
        overwrite(row, changed);
    }

    void overwrite(const QVariantList& row, const QVariant& changed = {}) {
        QVariantList values;
        const QString sql = updateStatement(values, row, changed);
        if (sql.isEmpty()) {
            return;
        }
        if (refusedBeforeItsStatement(row, kUpdateFailed, sql, changed, true)) {
            retryLocalRow();
            return;
        }
        qint64 affected = -1;
        const bool ok = run(sql, values, &affected);
        // Some servers count only the rows whose values changed: no row counted is a
        // failure only when the row is not there at all.
        if (ok && (affected != 0 || exists())) {
            return;
        }
        if (ok) {
            failed(kUpdateFailed, sql,
                   TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                                   QStringLiteral("strrecordassente"),
                                   QStringLiteral("Il record non è nella tabella.")));
        } else {
            failed(kUpdateFailed, sql);
        }
        retryLocalRow();
    }

    void remove() {
        QVariantList bound;
        const QString sql = QStringLiteral("DELETE FROM ") + table_ + where(bound);
        if (!run(sql, bound)) {
            failed("The following command failed:", sql);
            settleLocalRow();
        }
    }

    const SendSide& side_;
    platform::ado::Connection& target_;
    platform::ado::BoundCommand command_;
    platform::ado::ArrayCommand arrays_;  // new rows as arrays, where the side's driver takes them
    std::vector<int> keyAt_;
    std::vector<int> flagAt_;  // the side's flag columns, by place in a row
    struct TextKey {
        qsizetype at;      // among the keys
        bool fixedLength;  // char(n)
    };
    std::vector<TextKey> textKeys_;   // the key's text columns
    QVariantList heldKey_;            // the key of the row exists() found, as the side holds it
    bool file_ = false;               // the side is a database file
    std::vector<int> fileIntegerAt_;  // a database file's integer columns, by place in a row
    std::vector<int> wholeNumberAt_;  // a server's whole-number columns, by place in a row
    std::vector<DecimalColumn> decimalAt_;  // a server's decimal columns with their digits
    QStringList assignments_;
    QString table_;
    QString insert_;
    QString insertHead_;   // "INSERT INTO t (columns)"
    QString rowValues_;    // "(?, ?, default)"
    QString batchInsert_;  // the insert of `batchInsertRows_` rows
    qsizetype batchInsertRows_ = 0;
    QStringList quotedKeys_;
    int rowsPerBatch_ = 1;      // new rows checked and sent together
    int rowsPerStatement_ = 1;  // of those, in one multi-row statement
    bool batching_ = false;
    bool arraysRefused_ = false;
    int refused_ = 0;
    std::vector<QVariantList> newRows_;
    QVariantList keys_;
    std::vector<QVariantList> refusedKeys_;
    LocalFixes localFixes_;
};

}  // namespace

bool SendRowByRow(clsGeneralData& profile, const SendSide& side, const RowsToSend& rows,
                  platform::ado::Connection& target, const QString& label, const char* killMoment,
                  const char* committedMoment, LocalFixes& localFixes) {
    const auto fail = [&](const QString& why) {
        WriteLog(label + QStringLiteral("\r\n") + why, true);
        return false;
    };
    QSqlQuery walked(rows.database);
    walked.setForwardOnly(true);
    if (!walked.exec(rows.query)) {
        return fail(platform::ado::errorText(walked.lastError()));
    }
    // Never a session that would store a value its column cannot hold changed.
    if (const QString stop = WhyTheSessionMayNotWrite(target, side.table); !stop.isEmpty()) {
        return fail(stop);
    }
    if (PrepareSendNote(profile, side.toDestination, target)) {
        if (!target.BeginTrans()) {
            return fail(target.LastError());
        }
        // Refused as the transaction's first statement, the note leaves nothing to undo but
        // itself (a server that ends a transaction at a refused statement ends nothing else).
        if (!WriteSendNote(profile, side.toDestination, target)) {
            target.RollbackTrans();
            ForgoSendNote(profile, side.toDestination);
            if (!target.BeginTrans()) {
                return fail(target.LastError());
            }
        }
    } else if (!target.BeginTrans()) {
        return fail(target.LastError());
    }
    try {
        RowWalk walk(profile, side, target);
        while (walked.next()) {
            QVariantList row;
            for (qsizetype i = 0; i < side.columns.size(); ++i) {
                row << walked.value(static_cast<int>(i + 1));
            }
            walk.apply(walked.value(0).toString().trimmed().toUpper(), std::move(row),
                       rows.withChangedColumns
                           ? walked.value(static_cast<int>(side.columns.size() + 1))
                           : QVariant());
        }
        walk.finish();
        walked.finish();
        QString unread;
        if (!RecordDelivered(profile, side.toDestination, target, walk.refusedKeys(), &unread)) {
            target.RollbackTrans();
            return fail(unread);
        }
        KillPoint(killMoment);  // every row applied, nothing committed
        if (!target.CommitTrans()) {
            return fail(target.LastError());
        }
        walk.handOverLocalFixes(localFixes);
    } catch (const CorvaneError& e) {
        target.RollbackTrans();
        return fail(e.description);
    }
    KillPoint(committedMoment);  // committed; the local rows are not settled yet
    return true;
}

QString RowByRowWorkDatabasePath(const clsGeneralData& profile) {
    return profile.WorkFolder() + QStringLiteral("/DB_ODBC.mdb");
}

bool CreateDatabaseAndTableForODBC(clsGeneralData& profile, const SendSide& side,
                                   const QString& workTable, QString* error) {
    const QString path = RowByRowWorkDatabasePath(profile);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (QFile::exists(path) && !QFile::remove(path)) {
        *error = QStringLiteral("CreateDatabaseAndTableForODBC: ") + path;
        return false;
    }
    if (!platform::jet::createDatabase(path, error)) {
        return false;
    }
    platform::ado::Connection source;
    const clsConnections& c = *side.connection;
    if (!source.Open(c.strConnect, c.strUser, c.strPass)) {
        *error = source.LastError();
        return false;
    }
    QStringList selected;
    for (const QString& column : side.columns) {
        selected << c.strLsep + column + c.strRSep;
    }
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral(" Select ") + selected.join(QStringLiteral(", ")) +
                     QStringLiteral(" from ") + c.strLsep + side.table + c.strRSep +
                     QStringLiteral(" where 1 = 0"),
                 source)) {
        *error = rs.LastError();
        return false;
    }
    QStringList definitions{QStringLiteral("SyncStatus Text(1)"),
                            QStringLiteral("SyncColumns memo null")};
    try {
        for (const auto& field : rs.Fields()) {
            definitions << SendBracketed(field.Name()) + QLatin1Char(' ') +
                               WorkColumnDefinition(field.TypeInfo());
        }
    } catch (const CorvaneError& e) {
        *error = e.description;
        return false;
    }
    rs.Close();
    platform::ado::Connection work;
    if (!work.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path)) {
        *error = work.LastError();
        return false;
    }
    return platform::jet::executeDdl(work.Database(),
                                     QStringLiteral(" Create table ") + workTable +
                                         QStringLiteral(" (") +
                                         definitions.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                     error);
}
