#include "corvane/transfer/delivered_values.h"

#include <QSqlQuery>

#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/transfer/change_detection.h"
#include "corvane/transfer/copy_package.h"
#include "corvane/transfer/read_back.h"
#include "corvane/transfer/send_note.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "platform/ado/connection.h"

namespace {

// One row per side whose send a run began and did not settle: "source" or "destination";
// the side's word followed by kRecorded once its delivered values are read, and by kSent
// once the send is committed.
constexpr char kSendsBegun[] = "tbl_sends_begun";
constexpr char kSent[] = " sent";
constexpr char kRecorded[] = " recorded";
constexpr char kMark[] = " mark ";
constexpr char kRows[] = " rows ";
constexpr char kTaken[] = "tbl_delivery_taken";

const QString kSourceWork = QString::fromLatin1(kTblSource);
const QString kDestinationWork = QString::fromLatin1(kTblDestination);

QString SideWord(bool destination) {
    return destination ? QStringLiteral("destination") : QStringLiteral("source");
}

QString Br(const QString& name) {
    return QLatin1Char('[') + name + QLatin1Char(']');
}

QString Cell(const QString& table, const QString& column) {
    return Br(table) + QLatin1Char('.') + Br(column);
}

// "<a>.c1 <op> <b>.c1 <glue> ..." over `columns`; `a` and `b` are written as given (a table
// in brackets, or an expression with "%1" for the column).
QString Joined(const QStringList& columns, const std::function<QString(const QString&)>& term,
               const char* glue) {
    QStringList terms;
    for (const QString& c : columns) {
        terms << term(c);
    }
    return terms.join(QLatin1String(glue));
}

QString KeysMatch(const QString& a, const QString& b, const QStringList& keys) {
    return Joined(
        keys, [&](const QString& k) { return Cell(a, k) + QStringLiteral(" = ") + Cell(b, k); },
        " AND ");
}

QString KeyNames(const QStringList& keys) {
    return Joined(keys, Br, ", ");
}

// "([table].k1, [table].k2) IN (SELECT k1, k2 FROM [taken])": the rows taken; the keys
// unqualified without `table`.
QString TakenRows(const QStringList& keys, const QString& table = {}) {
    const QString held = table.isEmpty()
                             ? KeyNames(keys)
                             : Joined(
                                   keys, [&](const QString& k) { return Cell(table, k); }, ", ");
    return QStringLiteral("(%1) IN (SELECT %2 FROM temp.[%3])")
        .arg(held, KeyNames(keys), QLatin1String(kTaken));
}

// Whether the changed columns `names` ("|c1|c3|", Null for all of them) hold `column`.
QString NamesHold(const QString& names, const QString& column) {
    QString literal = QLatin1Char('|') + column + QLatin1Char('|');
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("(%1 IS NULL OR instr(%1, '%2') > 0)").arg(names, literal);
}

// The columns of `names` that `written` does not hold: "|c2|" ("|" for none).
QString NamesLeft(const QString& names, const QString& written, const QStringList& values) {
    QStringList terms{QStringLiteral("'|'")};
    for (const QString& c : values) {
        QString literal = c + QLatin1Char('|');
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        terms << QStringLiteral("CASE WHEN %1 AND NOT %2 THEN '%3' ELSE '' END")
                     .arg(NamesHold(names, c), NamesHold(written, c), literal);
    }
    return terms.join(QStringLiteral(" || "));
}

// "c1 = CASE WHEN <written holds c1> THEN [delivered].c1 ELSE [table].c1 END, ...".
QString TakeWritten(const QString& table, const QString& delivered, const QStringList& values) {
    const QString written = Cell(QString::fromLatin1(kTaken), QStringLiteral("SyncColumns"));
    return Joined(
        values,
        [&](const QString& c) {
            return QStringLiteral("%1 = CASE WHEN %2 THEN %3 ELSE %4 END")
                .arg(Br(c), NamesHold(written, c), Cell(delivered, c), Cell(table, c));
        },
        ", ");
}

QStringList ValueColumns(const QStringList& columns, const QStringList& keys) {
    QStringList values;
    for (const QString& c : columns) {
        if (!keys.contains(c)) {
            values << c;
        }
    }
    return values;
}

bool EnsureNotes(platform::ado::Connection& local) {
    return local.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Side text PRIMARY KEY)")
                             .arg(QLatin1String(kSendsBegun)));
}

QString AddNoteStatement(const QString& word) {
    return QStringLiteral("INSERT OR IGNORE INTO %1 VALUES ('%2')")
        .arg(QLatin1String(kSendsBegun), word);
}

// The statement that forgets the side's send mark.
QString ForgetMarkStatement(bool toDestination) {
    const QString head = SideWord(toDestination) + QLatin1String(kMark);
    return QStringLiteral("DELETE FROM %1 WHERE substr(Side, 1, %2) = '%3'")
        .arg(QLatin1String(kSendsBegun))
        .arg(head.size())
        .arg(head);
}

// Runs `statements` on the notes in one transaction of the work database (one commit).
bool ChangeNotes(clsGeneralData& profile, const QStringList& statements) {
    platform::ado::Connection* local = profile.cnnLocal();
    QString ignored;
    return local != nullptr && EnsureNotes(*local) &&
           ApplyInOneTransaction(*local, statements, &ignored);
}

bool AddNote(clsGeneralData& profile, const QString& word) {
    platform::ado::Connection* local = profile.cnnLocal();
    return local != nullptr && EnsureNotes(*local) && local->Execute(AddNoteStatement(word));
}

bool AnyRow(platform::ado::Connection& local, const QString& sql) {
    QSqlQuery query(local.Database());
    return query.exec(sql) && query.next();
}

bool WorkTableExists(platform::ado::Connection& local, const QString& table) {
    return AnyRow(local,
                  QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = "
                                 "'%1' COLLATE NOCASE")
                      .arg(table));
}

// One side a stopped run began to send to, and the tables that tell what it delivered.
struct Delivery {
    QString to;         // the side's work table
    QString toFresh;    // its fresh copy of this run
    QString toOwn;      // its own values, kept by the stopped run's conflict check
    QString from;       // the other side's work table
    QString delivered;  // what the side stored, read in the stopped run's send
    bool withOwn = false;
};

// Names under `said` the keys `select` reads (the key columns, in order), one line a row.
void NameRows(platform::ado::Connection& local, const Delivery& d, const QStringList& keys,
              const QString& select, const QString& said) {
    QSqlQuery query(local.Database());
    query.setForwardOnly(true);
    if (!query.exec(select)) {
        return;
    }
    QStringList lines;
    while (query.next()) {
        QStringList terms;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QVariant value = query.value(static_cast<int>(i));
            terms << keys[i] + QStringLiteral(" = ") +
                         (value.isNull() ? QStringLiteral("Null") : value.toString());
        }
        lines << terms.join(QStringLiteral(", "));
    }
    if (!lines.isEmpty()) {
        WriteLog(said.arg(ConflictSideWord(d.to)) + QStringLiteral("\r\n") +
                 lines.join(QStringLiteral("\r\n")));
    }
}

QString DeliveredKeys(const Delivery& d, const QStringList& keys) {
    return Joined(
        keys, [&](const QString& k) { return Cell(d.delivered, k); }, ", ");
}

// The delivered new rows of the other side that the side no longer holds: the run sends them
// again, as it would any new row, and names them under `said`, a deletion made there or a
// row the side may never have got does not stand unsaid.
void NameRowsSentAgain(platform::ado::Connection& local, const Delivery& d, const QStringList& keys,
                       const QString& said) {
    NameRows(local, d, keys,
             QStringLiteral("SELECT %1 FROM %2 JOIN %3 ON %4 WHERE %3.SyncStatus = 'A' AND "
                            "%2.SyncStatus IS NOT 'R' AND NOT EXISTS (SELECT 1 FROM %5 WHERE %6) "
                            "ORDER BY %1")
                 .arg(DeliveredKeys(d, keys), Br(d.delivered), Br(d.from),
                      KeysMatch(d.from, d.delivered, keys), Br(d.toFresh),
                      KeysMatch(d.toFresh, d.delivered, keys)),
             said);
}

// Where the send's commit is not known: the changed rows the side holds as before the send in
// every column it wrote. The side never got them, or got them and its user set them back:
// which, nothing tells. The run sends them again, and names them under `said`.
void NameRowsHeldAsBefore(platform::ado::Connection& local, const Delivery& d,
                          const QStringList& keys, const QStringList& values, const QString& said) {
    const QString fromChanged = ChangedColumnsTable(d.from);
    const QString sent = QStringLiteral("CASE WHEN %1.SyncStatus = 'U' THEN %2.SyncColumns END")
                             .arg(Br(d.from), Br(fromChanged));
    QStringList asBefore;
    QStringList asDelivered;
    for (const QString& c : values) {
        asBefore << QStringLiteral("(NOT %1 OR %2 IS %3)")
                        .arg(NamesHold(sent, c), Cell(d.toFresh, c), Cell(d.to, c));
        asDelivered << QStringLiteral("(NOT %1 OR %2 IS %3)")
                           .arg(NamesHold(sent, c), Cell(d.toFresh, c), Cell(d.delivered, c));
    }
    if (values.isEmpty()) {
        return;
    }
    NameRows(local, d, keys,
             QStringLiteral("SELECT %1 FROM %2 JOIN %3 ON %4 LEFT JOIN %5 ON %6 JOIN %7 ON %8 "
                            "JOIN %9 ON %10 WHERE %3.SyncStatus = 'U' AND %2.SyncStatus IS NOT "
                            "'R' AND %11 AND NOT (%12) ORDER BY %1")
                 .arg(DeliveredKeys(d, keys), Br(d.delivered), Br(d.from),
                      KeysMatch(d.from, d.delivered, keys), Br(fromChanged),
                      KeysMatch(fromChanged, d.delivered, keys), Br(d.toFresh),
                      KeysMatch(d.toFresh, d.delivered, keys), Br(d.to))
                 .arg(KeysMatch(d.to, d.delivered, keys), asBefore.join(QStringLiteral(" AND ")),
                      asDelivered.join(QStringLiteral(" AND "))),
             said);
}

QString SaidInRun(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

}  // namespace

QString DeliveredTable(bool destination) {
    return (destination ? kDestinationWork : kSourceWork) + QStringLiteral("_delivered");
}

bool NoteSendBegun(clsGeneralData& profile, bool toDestination) {
    return AddNote(profile, SideWord(toDestination));
}

bool NoteSendDone(clsGeneralData& profile, bool toDestination) {
    return AddNote(profile, SideWord(toDestination) + QLatin1String(kSent));
}

bool NoteSendMark(clsGeneralData& profile, bool toDestination, const QString& mark) {
    QString literal = mark;
    literal.replace(u'\'', QStringLiteral("''"));
    return ChangeNotes(profile, {ForgetMarkStatement(toDestination),
                                 AddNoteStatement(SideWord(toDestination) + QLatin1String(kMark) +
                                                  literal)});
}

QString SendMark(clsGeneralData& profile, bool toDestination) {
    platform::ado::Connection* local = profile.cnnLocal();
    if (local == nullptr || !EnsureNotes(*local)) {
        return {};
    }
    const QString head = SideWord(toDestination) + QLatin1String(kMark);
    QSqlQuery query(local->Database());
    query.prepare(QStringLiteral("SELECT Side FROM %1 WHERE substr(Side, 1, ?) = ?")
                      .arg(QLatin1String(kSendsBegun)));
    query.addBindValue(head.size());
    query.addBindValue(head);
    return query.exec() && query.next() ? query.value(0).toString().mid(head.size()) : QString();
}

void ForgetSendMark(clsGeneralData& profile, bool toDestination) {
    ChangeNotes(profile, {ForgetMarkStatement(toDestination)});
}

QString ForgetSendsBegunStatement() {
    return QStringLiteral("DELETE FROM ") + QLatin1String(kSendsBegun);
}

bool SendNoted(clsGeneralData& profile, bool toDestination) {
    platform::ado::Connection* local = profile.cnnLocal();
    return local != nullptr && EnsureNotes(*local) &&
           AnyRow(*local, QStringLiteral("SELECT 1 FROM %1 WHERE Side = '%2'")
                              .arg(QLatin1String(kSendsBegun), SideWord(toDestination)));
}

bool RecordDelivered(clsGeneralData& profile, bool toDestination, platform::ado::Connection& side,
                     const std::vector<QVariantList>& refusedKeys, QString* error) {
    platform::ado::Connection* local = profile.cnnLocal(error);
    if (local == nullptr) {
        return false;
    }
    // Only a send the run noted as begun, one that writes rows of a two-way run.
    if (!SendNoted(profile, toDestination)) {
        return true;
    }
    const QString delivered = DeliveredTable(toDestination);
    if (!CreateDeliveryTable(*local,
                             QString::fromLatin1(toDestination ? kTblDestTmp : kTblSourceTmp),
                             delivered, error)) {
        return false;
    }
    if (!CopySideRowsInto(profile, toDestination ? 1 : 0, side, delivered,
                          WrittenRowConditions(profile, toDestination))) {
        *error = QStringLiteral("the rows written to the side could not be read back");
        return false;
    }
    // A row the side refused holds what it held: nothing of it was delivered. It stays, marked,
    // for the run's settling, which takes what the side holds of every row it wrote.
    const QStringList keys = WorkColumns(profile, QString::fromLatin1(kTblConflict));
    for (const QVariantList& refused : refusedKeys) {
        QSqlQuery mark(local->Database());
        QStringList terms;
        for (qsizetype i = 0; i < keys.size() && i < refused.size(); ++i) {
            terms << Br(keys[i]) + (refused[i].isNull() ? QStringLiteral(" IS NULL")
                                                        : QStringLiteral(" = ?"));
        }
        mark.prepare(QStringLiteral("UPDATE ") + Br(delivered) +
                     QStringLiteral(" SET SyncStatus = 'R' WHERE ") +
                     terms.join(QStringLiteral(" AND ")));
        for (const QVariant& value : refused) {
            if (!value.isNull()) {
                mark.addBindValue(value);
            }
        }
        if (!mark.exec()) {
            *error = local->LastError();
            return false;
        }
    }
    // How many rows it holds: a record lost or cut since is known by its count.
    QSqlQuery count(local->Database());
    if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM [") + delivered + u']') || !count.next()) {
        *error = local->LastError();
        return false;
    }
    const qint64 rows = count.value(0).toLongLong();
    count.finish();
    return ApplyInOneTransaction(
        *local,
        {AddNoteStatement(SideWord(toDestination) + QLatin1String(kRows) + QString::number(rows)),
         AddNoteStatement(SideWord(toDestination) + QLatin1String(kRecorded))},
        error);
    return true;
}

bool DeliveredRecorded(clsGeneralData& profile, bool toDestination) {
    platform::ado::Connection* local = profile.cnnLocal();
    return local != nullptr && EnsureNotes(*local) &&
           AnyRow(*local, QStringLiteral("SELECT 1 FROM %1 WHERE Side = '%2'")
                              .arg(QLatin1String(kSendsBegun),
                                   SideWord(toDestination) + QLatin1String(kRecorded)));
}

QStringList TakeDeliveryStatements(const QString& to, const QString& toFresh, const QString& from,
                                   const QString& delivered, const QStringList& columns,
                                   const QStringList& keys, bool withOwn,
                                   bool onlyRowsHeldAsDelivered) {
    const QString taken = QString::fromLatin1(kTaken);
    const QString toOwn = OwnValuesTable(to);
    const QString fromOwn = OwnValuesTable(from);
    const QString toChanged = ChangedColumnsTable(to);
    const QString fromChanged = ChangedColumnsTable(from);
    const QStringList values = ValueColumns(columns, keys);
    const QString written = Cell(taken, QStringLiteral("SyncColumns"));
    const QString inTaken = TakenRows(keys);
    // Where the send's commit is not known, a row is taken only where the side holds what it
    // stored in every column written: one the side holds as before never got it, and one
    // holding neither is the side's own change, which meets the other side's by the
    // conflict rule.
    QString heldAsDelivered;
    if (onlyRowsHeldAsDelivered) {
        const QString sent = QStringLiteral("CASE WHEN %1.SyncStatus = 'U' THEN %2.SyncColumns END")
                                 .arg(Br(from), Br(fromChanged));
        QStringList alike{KeysMatch(toFresh, delivered, keys)};
        for (const QString& c : values) {
            alike << QStringLiteral("(NOT %1 OR %2 IS %3)")
                         .arg(NamesHold(sent, c), Cell(toFresh, c), Cell(delivered, c));
        }
        heldAsDelivered = QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 WHERE %2)")
                              .arg(Br(toFresh), alike.join(QStringLiteral(" AND ")));
    }
    // The rows taken: each delivered row of the other side's changes and new rows that the side
    // still holds, with the columns the send wrote (Null: all of them, a new row's). A new row
    // it no longer holds stays new, to be sent again.
    QStringList statements{
        QStringLiteral("DROP TABLE IF EXISTS temp.[%1]").arg(taken),
        QStringLiteral("CREATE TEMP TABLE [%1] AS SELECT %2, CASE WHEN %3.SyncStatus = 'U' THEN "
                       "%4.SyncColumns END AS SyncColumns FROM %5 JOIN %3 ON %6 LEFT JOIN %4 ON "
                       "%7 WHERE %3.SyncStatus IN ('A', 'U') AND %5.SyncStatus IS NOT 'R' AND "
                       "(%3.SyncStatus = 'U' OR EXISTS "
                       "(SELECT 1 FROM %8 WHERE %9))%10")
            .arg(taken,
                 Joined(
                     keys, [&](const QString& k) { return Cell(delivered, k); }, ", "),
                 Br(from), Br(fromChanged), Br(delivered), KeysMatch(from, delivered, keys),
                 KeysMatch(fromChanged, delivered, keys), Br(toFresh),
                 KeysMatch(toFresh, delivered, keys), heldAsDelivered),
        QStringLiteral("CREATE UNIQUE INDEX temp.[%1_key] ON [%1] (%2)").arg(taken, KeyNames(keys)),
    };
    // The side holds what it stored in the columns written; it keeps its own changes of the
    // others to send, and those of the columns written are overwritten by the delivery.
    if (!values.isEmpty()) {
        statements << QStringLiteral("UPDATE %1 SET %2 FROM [%3] JOIN %4 ON %5 WHERE %6")
                          .arg(Br(to), TakeWritten(to, delivered, values), taken, Br(delivered),
                               KeysMatch(delivered, taken, keys), KeysMatch(to, taken, keys));
    }
    statements << QStringLiteral(
                      "INSERT INTO %1 (SyncStatus, %2) SELECT 'S', %3 FROM [%4] JOIN %5 ON %6 "
                      "WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE %7)")
                      .arg(Br(to), KeyNames(columns),
                           Joined(
                               columns, [&](const QString& c) { return Cell(delivered, c); }, ", "),
                           taken, Br(delivered), KeysMatch(delivered, taken, keys),
                           KeysMatch(to, delivered, keys));
    if (withOwn) {
        statements
            << QStringLiteral("UPDATE %1 SET %2%3SyncColumns = %4 FROM [%5] JOIN %6 ON %7 WHERE %8")
                   .arg(Br(toOwn), TakeWritten(toOwn, delivered, values),
                        values.isEmpty() ? QString() : QStringLiteral(", "),
                        NamesLeft(Cell(toOwn, QStringLiteral("SyncColumns")), written, values),
                        taken, Br(delivered), KeysMatch(delivered, taken, keys),
                        KeysMatch(toOwn, taken, keys))
            << QStringLiteral("DELETE FROM %1 WHERE SyncColumns = '|' AND %2")
                   .arg(Br(toOwn), inTaken);
    }
    statements << QStringLiteral("UPDATE %1 SET SyncColumns = %2 FROM [%3] WHERE %4")
                      .arg(Br(toChanged),
                           NamesLeft(Cell(toChanged, QStringLiteral("SyncColumns")), written,
                                     values),
                           taken, KeysMatch(toChanged, taken, keys))
               << QStringLiteral(
                      "UPDATE %1 SET SyncStatus = 'S' WHERE %2 AND (SyncStatus = 'B' OR "
                      "(SyncStatus IN ('U', 'V') AND %3(SyncStatus = 'V' OR (%4) IN (SELECT %4 "
                      "FROM %5 WHERE SyncColumns = '|'))))")
                      .arg(Br(to), inTaken,
                           withOwn ? QStringLiteral("(%1) NOT IN (SELECT %1 FROM %2) AND ")
                                         .arg(KeyNames(keys), Br(toOwn))
                                   : QString(),
                           KeyNames(keys), Br(toChanged))
               << QStringLiteral("DELETE FROM %1 WHERE SyncColumns = '|' AND %2")
                      .arg(Br(toChanged), inTaken);
    // The other side's changes are delivered: its row is in step, holding its own values.
    if (withOwn && !values.isEmpty()) {
        statements << QStringLiteral("UPDATE %1 SET %2 FROM %3 WHERE %4 AND %5")
                          .arg(Br(from),
                               Joined(
                                   values,
                                   [&](const QString& c) {
                                       return Br(c) + QStringLiteral(" = ") + Cell(fromOwn, c);
                                   },
                                   ", "),
                               Br(fromOwn), KeysMatch(from, fromOwn, keys),
                               TakenRows(keys, fromOwn));
    }
    if (withOwn) {
        statements << QStringLiteral("DELETE FROM %1 WHERE %2").arg(Br(fromOwn), inTaken);
    }
    statements << QStringLiteral("DELETE FROM %1 WHERE %2").arg(Br(fromChanged), inTaken)
               << QStringLiteral("UPDATE %1 SET SyncStatus = 'S' WHERE %2").arg(Br(from), inTaken)
               << QStringLiteral("DROP TABLE temp.[%1]").arg(taken);
    return statements;
}

namespace {

// The number of rows the stopped send recorded as delivered to the side, from its note (-1
// for a note of an older release, which did not count them).
qint64 RecordedRows(const QStringList& notes, const QString& word) {
    const QString head = word + QLatin1String(kRows);
    for (const QString& note : notes) {
        if (note.startsWith(head)) {
            return note.mid(head.size()).toLongLong();
        }
    }
    return -1;
}

// Whether the delivery file still holds what the stopped send recorded: it may have been
// deleted, emptied or cut since, or set aside as damaged (AttachDeliveryFile).
bool DeliveryRecordHeld(platform::ado::Connection& local, const QString& delivered, qint64 rows) {
    if (!WorkOrDeliveryTableExists(local, delivered)) {
        return false;
    }
    if (rows < 0) {
        return true;
    }
    QSqlQuery query(local.Database());
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM [") + delivered + u']') &&
           query.next() && query.value(0).toLongLong() == rows;
}

// The record of what a stopped send delivered is lost: the side is taken to have stored what
// it was sent, the sending side's rows as they were sent. A value the side holds otherwise is
// then its own change, never overwritten unsaid; the loss is named with the file.
bool RecordFromWhatWasSent(clsGeneralData& profile, platform::ado::Connection& local,
                           const Delivery& d, const QStringList& columns, QString* error) {
    WriteLog(SaidInRun("strconsegnaperduta",
                       "Ciò che un'esecuzione interrotta ha consegnato al lato %1 era annotato "
                       "nel file %2, ora mancante, vuoto o danneggiato: si prende per consegnato "
                       "ciò che le è stato inviato")
                 .arg(ConflictSideWord(d.to), profile.DeliveryFilePath()));
    if (!CreateDeliveryTable(local, d.toFresh, d.delivered, error)) {
        return false;
    }
    if (!local.Execute(QStringLiteral("INSERT INTO [%1] (SyncStatus, %2) SELECT SyncStatus, %2 "
                                      "FROM [%3] WHERE SyncStatus IN ('A', 'U')")
                           .arg(d.delivered, KeyNames(columns), d.from))) {
        *error = local.LastError();
        return false;
    }
    return true;
}

}  // namespace

bool TakeRowsAStoppedRunDelivered(clsGeneralData& profile, QString* error) {
    platform::ado::Connection* local = profile.cnnLocal(error);
    if (local == nullptr) {
        return false;
    }
    if (!EnsureNotes(*local)) {
        *error = local->LastError();
        return false;
    }
    QStringList notes;
    QSqlQuery query(local->Database());
    if (!query.exec(QStringLiteral("SELECT Side FROM ") + QLatin1String(kSendsBegun))) {
        *error = local->LastError();
        return false;
    }
    while (query.next()) {
        notes << query.value(0).toString();
    }
    query.finish();
    if (notes.isEmpty()) {
        return true;
    }
    const QStringList columns = WorkColumns(profile, kDestinationWork);
    const QStringList keys = WorkColumns(profile, QString::fromLatin1(kTblConflict));
    // The destination's send comes first: what it delivered is settled before the source's
    // is told, whose rows it may have settled.
    for (const bool destination : {true, false}) {
        const QString word = SideWord(destination);
        if (!notes.contains(word)) {
            continue;
        }
        Delivery d;
        d.to = destination ? kDestinationWork : kSourceWork;
        d.toFresh = QString::fromLatin1(destination ? kTblDestTmp : kTblSourceTmp);
        d.toOwn = OwnValuesTable(d.to);
        d.from = destination ? kSourceWork : kDestinationWork;
        d.delivered = DeliveredTable(destination);
        d.withOwn =
            WorkTableExists(*local, d.toOwn) && WorkTableExists(*local, OwnValuesTable(d.from));
        QStringList statements;
        // A send stopped before it read back what it delivered never committed.
        if (!keys.isEmpty() && notes.contains(word + QLatin1String(kRecorded)) &&
            WorkTableExists(*local, ChangedColumnsTable(d.to)) &&
            WorkTableExists(*local, ChangedColumnsTable(d.from))) {
            const SideNote commit = notes.contains(word + QLatin1String(kSent))
                                        ? SideNote::Committed
                                        : ReadSendNote(profile, destination);
            if (commit != SideNote::NotCommitted &&
                !DeliveryRecordHeld(*local, d.delivered, RecordedRows(notes, word)) &&
                !RecordFromWhatWasSent(profile, *local, d, columns, error)) {
                return false;
            }
            if (commit == SideNote::Unknown) {
                NameRowsHeldAsBefore(
                    *local, d, keys, ValueColumns(columns, keys),
                    SaidInRun("strforsetornati",
                              "Record che un'esecuzione interrotta può aver già inviato al lato "
                              "%1, che ora li ha come prima dell'invio: non si sa se li ha "
                              "ricevuti e poi riportati indietro, sono inviati di nuovo "
                              "(chiave):"));
            }
            if (commit != SideNote::NotCommitted) {
                NameRowsSentAgain(
                    *local, d, keys,
                    commit == SideNote::Committed
                        ? SaidInRun("strconsegnatiassenti",
                                    "Record inviati al lato %1 da un'esecuzione interrotta e "
                                    "ora assenti là: sono inviati di nuovo (chiave):")
                        : SaidInRun("strforseconsegnati",
                                    "Record che un'esecuzione interrotta può aver già inviato "
                                    "al lato %1, che ora non li ha: non si sa se li ha "
                                    "ricevuti, sono inviati di nuovo (chiave):"));
                statements << TakeDeliveryStatements(d.to, d.toFresh, d.from, d.delivered, columns,
                                                     keys, d.withOwn, commit == SideNote::Unknown);
            }
        }
        statements << QStringLiteral("DELETE FROM %1 WHERE Side LIKE '%2%'")
                          .arg(QLatin1String(kSendsBegun), word);
        if (!ApplyInOneTransaction(*local, statements, error)) {
            return false;
        }
        // Emptied once the notes are gone: without them no run reads it again, and a
        // transaction over both files would not be one (each file commits on its own).
        EmptyDeliveryTables(*local, {d.delivered});
        DropWhatAStoppedSendLeft(profile, destination);
    }
    return true;
}
