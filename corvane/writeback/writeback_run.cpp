#include "corvane/writeback/writeback_run.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

#include "corvane/engine/engine_globals.h"
#include "corvane/engine/final_states.h"
#include "corvane/engine/key_cleanup.h"
#include "corvane/engine/stored_form.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/linked_tables.h"
#include "corvane/model/source_name_marks.h"
#include "corvane/model/specifica.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/type_converters.h"
#include "corvane/shared/ui.h"
#include "corvane/shared/web_key_types.h"
#include "corvane/shared/write_session.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/writeback/declared_columns.h"
#include "corvane/writeback/lost_web_rows.h"
#include "corvane/writeback/oracle_preparation.h"
#include "corvane/writeback/query_analysis.h"
#include "corvane/writeback/query_table.h"
#include "corvane/writeback/row_savepoint.h"
#include "corvane/writeback/row_selection.h"
#include "corvane/writeback/source_numbering.h"
#include "corvane/writeback/stored_source_row.h"
#include "corvane/writeback/web_form.h"
#include "platform/ado/bound_command.h"
#include "platform/ado/connection.h"
#include "platform/ado/driver_locale.h"
#include "platform/ado/schema.h"
#include "platform/ado/server_session.h"
#include "platform/jet/catalog.h"

using namespace webrows;

namespace {

QString runText(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

bool isBookkeeping(const QString& name) {
    const QString upper = name.trimmed().toUpper();
    return upper == QLatin1String("SYNCSTATUS") || upper == QLatin1String("SYNCDOVE");
}

// The same on the source, whose driver may need this layer's own binding.
bool execBound(platform::ado::BoundCommand& command, const QString& sql, const QVariantList& values,
               const QList<platform::ado::DataType>& types, bool nativeDates) {
    QVariantList bound;
    for (int i = 0; i < values.size(); ++i) {
        bound.append(bindable(values[i], types.value(i, platform::ado::adEmpty), nativeDates));
    }
    return command.Execute(sql, bound, types);
}

}  // namespace

bool AsksTheSource(const WebRow& row) {
    return row.status == QLatin1String("A") || row.status == QLatin1String("U") ||
           row.status == QLatin1String("D");
}

QString WorkTableName() {
    return TMP_TABLE_SERVER.isEmpty() ? QStringLiteral("tmp_tmp_tmp") : TMP_TABLE_SERVER;
}

RowWriteBack::RowWriteBack(Specifica& sync, QString serverKind)
    : sync_(sync), kind_(std::move(serverKind).toUpper()) {}

void RowWriteBack::fail(const QString& text) {
    WriteLog(text);
    outcome_.wasAnError = true;
}

void RowWriteBack::refuseRow(const QString& statement, const QString& reason) {
    WriteLog(QStringLiteral("Corvane - ") +
             runText("strmsg24", QStringLiteral("Il comando seguente non è stato eseguito: ")) +
             QStringLiteral("\r\n") + statement + QStringLiteral("\r\n") + reason);
    outcome_.someRowsNotWritten = true;
}

bool RowWriteBack::prepareContext(QString* error) {
    const QString id = sync_.ID_Specifica();
    const auto local = platform::jet::describeTable(gcnnLocale->Database(), id, error);
    if (!local) {
        return false;
    }
    // The column map: a web-product sync maps its web columns to source columns through
    // its mapping rows; a database sync keeps the names.
    QMap<QString, QString> map;
    const bool mapped = sync_.IsZIDuru() > 0;
    if (mapped) {
        QSqlQuery q(gcnnLocale->Database());
        q.prepare(QStringLiteral("SELECT WebCol, LocCol FROM PRG_As WHERE ID_Oggetto = ?"));
        q.addBindValue(id);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next()) {
            if (!q.value(1).toString().trimmed().isEmpty()) {
                map.insert(q.value(0).toString().toLower(), q.value(1).toString());
            }
        }
    }
    context_.columns.clear();
    for (const platform::jet::Column& c : local->columns) {
        if (isBookkeeping(c.name)) {
            continue;
        }
        WriteBackColumn column;
        column.webName = c.name;
        column.type = c.type.adoType;
        column.definedSize = c.type.definedSize;
        column.isKey = c.primaryKeyPosition > 0;
        const AdoColumn typed{c.name, static_cast<int>(c.type.adoType), c.type.definedSize};
        // A key of long text is a VARCHAR on the web, which keeps trailing blanks.
        column.webTrimsTrailingBlanks =
            column.isKey ? WebKeyTextLength(typed) > 0 && !WebKeyKeepsTrailingBlanks(typed)
                         : PreparaCampoPerMySql(typed).contains(QLatin1String("CHAR("));
        if (mapped) {
            if (!map.contains(c.name.toLower())) {
                *error = QStringLiteral("The column ") + c.name +
                         QStringLiteral(" of the sync has no source column.");
                return false;
            }
            column.sourceName = map.value(c.name.toLower());
        } else {
            column.sourceName = c.name;
        }
        context_.columns.append(column);
    }

    FonteDati source;
    source.setID_Fonte(sync_.NomeFonte());
    connectionString_ = source.StringaConnessione();
    user_ = source.Utente();
    password_ = source.Password();
    if (kind_ == QLatin1String("ORACLE")) {
        context_.style = LiteralStyle::oracle(sync_.DateFormat());
    } else if (kind_ == QLatin1String("OTHER")) {
        // The statements name the source's table and columns as the sync's read does: with
        // the data source's marks, else its driver's.
        platform::ado::Connection probe;
        const auto marks = NameMarksOfSource(source.dLeft(), source.dRight(), [&] {
            return probe.Open(connectionString_, user_, password_) ? &probe : nullptr;
        });
        context_.style = LiteralStyle::odbc(sync_.DateFormat(), marks ? marks->left : QString(),
                                            marks ? marks->right : QString(), source.SepString(),
                                            source.SepDate());
    } else {
        context_.style = LiteralStyle::brackets();
    }
    // A query over a join, a union, a filter or several tables names no one table the web's
    // rows belong to, nor does one whose table cannot be told for sure: nothing is written,
    // and the run says why. A web-product sync's query renames source columns to web
    // columns with "As" by construction; its column map turns them back.
    QString connection = connectionString_;
    if (!ICanSynchronizeBackThisQuerry(sync_.StringaSql(), connection, true,
                                       sync_.IsZIDuru() > 0)) {
        *error = TranslateString(QStringLiteral("frmspecifica"), QStringLiteral("vars"),
                                 QStringLiteral("strmsg5"),
                                 QStringLiteral("Questa query non può essere sincronizzata "
                                                "indietro sul server! Il problema è la "
                                                "connessione al database oppure il tipo di "
                                                "query!")) +
                 QStringLiteral("\r\n") + sync_.StringaSql();
        return false;
    }
    // Never empty here: a query whose table cannot be read is refused above.
    const QString table = GetFieldsFromQuery(sync_.StringaSql(), true);
    if (context_.style.kind == LiteralStyle::Kind::Brackets) {
        // Square brackets find the table however the query quoted it.
        context_.table =
            QLatin1Char('[') + GetBareTableFromQuery(sync_.StringaSql()) + QLatin1Char(']');
    } else {
        context_.table = kind_ == QLatin1String("ORACLE") ? table.toUpper() : table;
    }

    // Unread defaults would let a statement reach rows that hold other ones: the write-back
    // stops instead.
    // Read once: every check and statement of the write-back heeds the same ones.
    try {
        context_.defaults = syncDefaultValues(id);
    } catch (const CorvaneError& e) {
        *error = e.description;
        return false;
    }
    return true;
}

void RowWriteBack::prepareForOracle(const QString& workTable) {
    // Oracle refuses a Null in a NOT NULL column and a text longer than its column: the
    // staged rows get fillers and cuts first. Rows staged on the SQL Server store are the
    // store's, and stay as they are.
    if (kind_ != QLatin1String("ORACLE") ||
        reachesStore(QStringLiteral("SELECT * FROM [") + workTable + QLatin1Char(']'))) {
        return;
    }
    platform::ado::Connection source;
    if (!source.Open(connectionString_, user_, password_)) {
        return;  // the apply opens it again and reports why it cannot
    }
    PrepareWebRowsForOracle(sync_, workTable, context_.table, source);
}

bool RowWriteBack::readRows(const QString& workTable, QList<WebRow>* rows, QString* error) {
    const QString sql =
        QStringLiteral("SELECT * FROM [") + workTable + QStringLiteral("] WHERE SyncDove = 'Rem'");
    if (reachesStore(sql)) {
        return readStoreRows(sql, workTable, rows, error);
    }
    QSqlQuery q(gcnnLocale->Database());
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        *error = q.lastError().text();
        return false;
    }
    const QSqlRecord record = q.record();
    QList<int> positions;
    for (const WriteBackColumn& c : context_.columns) {
        const int at = record.indexOf(c.webName);
        if (at < 0) {
            *error = workTable + QStringLiteral(": no column ") + c.webName;
            return false;
        }
        positions.append(at);
    }
    const int status = record.indexOf(QStringLiteral("SyncStatus"));
    while (q.next()) {
        WebRow row;
        row.status = q.value(status).toString().trimmed().toUpper();
        for (int i = 0; i < positions.size(); ++i) {
            row.values.append(sourceFormOf(q.value(positions[i]), context_.columns[i]));
        }
        rows->append(row);
    }
    return true;
}

bool RowWriteBack::readStoreRows(const QString& sql, const QString& workTable, QList<WebRow>* rows,
                                 QString* error) {
    const std::unique_ptr<ServerSession> store = openStore(error);
    QList<ServerRow> read;
    if (!store || !store->query(sql, &read, error)) {
        return false;
    }
    for (const ServerRow& found : read) {
        WebRow row;
        row.status = found.value(QStringLiteral("SyncStatus")).toString().trimmed().toUpper();
        for (const WriteBackColumn& c : context_.columns) {
            if (!found.has(c.webName)) {
                *error = workTable + QStringLiteral(": no column ") + c.webName;
                return false;
            }
            row.values.append(sourceFormOf(found.value(c.webName), c));
        }
        rows->append(row);
    }
    return true;
}

void RowWriteBack::matchKeysToLocalCopy(QList<WebRow>& rows) {
    const QString local = QLatin1Char('[') + sync_.ID_Specifica() + QLatin1Char(']');
    localCopyMatched_ = !reachesStore(QStringLiteral("SELECT * FROM ") + local);
    if (localCopyMatched_) {
        identity_.matchToLocalCopy(gcnnLocale->Database(), local, rows);
    }
}

QList<QVariantList> RowWriteBack::readSourceKeys(const QSqlDatabase& db, bool inTransaction) const {
    QList<QVariantList> keys;
    const RowStatement read = buildKeysRead(context_);
    // A read the source refuses must not end the transaction.
    RowSavepoint reading(db, inTransaction);
    {
        platform::ado::BoundCommand command(db);
        if (!command.Execute(read.sql, {}, {})) {
            reading.undo();
            return keys;
        }
        const int width =
            static_cast<int>(std::count_if(context_.columns.begin(), context_.columns.end(),
                                           [](const WriteBackColumn& c) { return c.isKey; }));
        while (command.Next()) {
            QVariantList key;
            for (int k = 0; k < width; ++k) {
                key.append(command.Value(k));
            }
            keys.append(key);
        }
    }  // the read ends before its savepoint is released
    reading.keep();
    return keys;
}

std::optional<QVariantList> RowWriteBack::asTheExplorationRead(const WebRow& row) const {
    if (!localCopyMatched_ || TMP_TABLE_NAME.isEmpty()) {
        return std::nullopt;
    }
    QStringList names;
    for (const WriteBackColumn& c : context_.columns) {
        names.append(QLatin1Char('[') + c.webName + QLatin1Char(']'));
    }
    // The key exactly as the local copy spells it: a row of another letter case or trailing
    // blanks the run read is another source row.
    const QString key = keyPlaceholders(context_.columns, [](const WriteBackColumn& c) {
        return QLatin1Char('[') + c.webName + QStringLiteral("] COLLATE BINARY");
    });
    // A run without the exploration has the work table empty, and a write-back outside a
    // run has none at all: either way no row was read.
    QSqlQuery read(gcnnLocale->Database());
    read.setForwardOnly(true);
    if (!read.prepare(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                      QStringLiteral(" FROM ") + TMP_TABLE_NAME + QStringLiteral(" WHERE ") + key +
                      QStringLiteral(" LIMIT 1"))) {
        return std::nullopt;
    }
    for (const QVariant& part : keyValues(context_.columns, row)) {
        read.addBindValue(part);
    }
    if (!read.exec() || !read.next()) {
        return std::nullopt;
    }
    QVariantList values;
    for (int c = 0; c < names.size(); ++c) {
        values.append(read.value(c));
    }
    return values;
}

KeyIdentity::Missing RowWriteBack::decideMissingRow(const QSqlDatabase& db, bool inTransaction,
                                                    WebRow& row) {
    if (!localCopyMatched_) {
        // Without the local copy's record nothing tells a row the web added from one the
        // source deleted: the web's row comes back only when it wins, and otherwise waits.
        return gblnWebWins ? KeyIdentity::Missing::Insert : KeyIdentity::Missing::Unreachable;
    }
    KeyIdentity::Missing decision = identity_.decideMissing(
        row, gblnWebWins, [&] { return readSourceKeys(db, inTransaction); });
    // A row this run read from the source and that is gone now went while the run was on:
    // another program reloading the table. Neither a deletion nor the web's row may stand on
    // that: the one would lose the web's change, the other would take the reload's key.
    if (decision != KeyIdentity::Missing::Unreachable && asTheExplorationRead(row)) {
        decision = KeyIdentity::Missing::GoneSinceRead;
    }
    identity_.nameDiscarded(row, decision);
    if (decision == KeyIdentity::Missing::DeletionStands) {
        row.status = QStringLiteral("D");
        row.deletionStands = true;
    }
    return decision;
}

RowWriteBack::SourceRows RowWriteBack::readSourceRows(const QSqlDatabase& db, const WebRow& row,
                                                      bool nativeDates) const {
    SourceRows found;
    const RowStatement read = buildRowRead(context_, row.values);
    {
        platform::ado::BoundCommand current(db);
        if (!execBound(current, read.sql, read.values, read.types, nativeDates)) {
            return found;  // the statement itself then says what is wrong
        }
        while (found.count < 2 && current.Next()) {
            if (found.count == 0) {
                for (int c = 0; c < context_.columns.size(); ++c) {
                    found.first.append(current.Value(c));
                }
            }
            ++found.count;
        }
    }  // some drivers allow one open result per connection: the command ends here
    return found;
}

void RowWriteBack::heedKeyCollation(const QSqlDatabase& source) {
    if (!keyCollationRead_) {
        context_.keyCollation = keyCollationOf(source, GetBareTableFromQuery(sync_.StringaSql()));
        keyCollationRead_ = true;
    }
}

RowStatementContext RowWriteBack::withSourceDateTypes(
    const platform::ado::Connection& source) const {
    RowStatementContext sent = context_;
    if (kind_ != QLatin1String("OTHER")) {
        return sent;
    }
    heedDeclaredColumns(
        sent.columns,
        readDeclaredColumns(source.Database(), GetBareTableFromQuery(sync_.StringaSql())));
    std::vector<platform::ado::ColumnDescription> described;
    if (!platform::ado::listColumns(source, GetBareTableFromQuery(sync_.StringaSql()), described)) {
        return sent;  // the dates then go as dates and times, as the source's driver takes them
    }
    for (WriteBackColumn& c : sent.columns) {
        for (const platform::ado::ColumnDescription& d : described) {
            const platform::ado::DataType type = d.type.type;
            if (typeGroup(c.type) == TypeGroup::Date &&
                d.name.compare(c.sourceName, Qt::CaseInsensitive) == 0 &&
                (type == platform::ado::adDBDate || type == platform::ado::adDBTime)) {
                c.type = type;
            }
        }
    }
    return sent;
}

void RowWriteBack::applyRows(const QList<WebRow>& rows) {
    // Deletions first: a web row may take the place of a source row whose key the source's
    // collation takes for its own (a new row of one code both sides added in two letter
    // cases, which the web's row won), and the source holds both keys only on the way.
    QList<WebRow> ordered = rows;
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const WebRow& row) { return row.status == QLatin1String("D"); });
    // Every statement is written before the first is sent: a row that cannot be written
    // (no key, a value without literal) stops the write-back before the source is touched.
    QList<RowStatement> statements;
    QList<WebRow> kept;
    try {
        for (const WebRow& row : ordered) {
            RowStatement s = buildRowStatement(context_, row.status, row.values);
            if (s.kind.isEmpty()) {
                continue;  // a status that asks for nothing ("S", "W")
            }
            statements.append(std::move(s));
            kept.append(row);
        }
    } catch (const CorvaneError& e) {
        fail(e.source + QStringLiteral(" - SyncDataToServer:") + e.description +
             QStringLiteral(" (") + QString::number(e.number) + QLatin1Char(')'));
        return;
    }
    if (statements.isEmpty()) {
        return;
    }

    platform::ado::Connection source;
    if (!source.Open(connectionString_, user_, password_)) {
        fail(QStringLiteral("SyncDataToServer: ") + source.LastError());
        return;
    }
    // The driver turns the bound numbers into the source's text: "." whatever the locale.
    const platform::ado::DriverLocaleScope driverLocale;
    heedKeyCollation(source.Database());
    const bool nativeDates = kind_ != QLatin1String("ACCESS");
    // A source column of days or of times of day takes the web's dates as such, and a key the
    // source's collation would fold is compared byte for byte as well: the statements as sent.
    const RowStatementContext sent = withSourceDateTypes(source);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        statements[i] = buildRowStatement(sent, kept[i].status, kept[i].values);
    }
    // Never a session that would store a value its column cannot hold changed: the web's row
    // would then be rewritten to it.
    if (const QString stop = WhyTheSessionMayNotWrite(source, context_.table); !stop.isEmpty()) {
        fail(QStringLiteral("SyncDataToServer: ") + stop);
        return;
    }
    const bool inTransaction = source.BeginTrans();
    if (!inTransaction) {
        WriteLog(QStringLiteral("SyncDataToServer: the source allows no transaction (") +
                 source.LastError() + QLatin1Char(')'));
    }
    QSqlDatabase db = source.Database();
    readFormsBefore(db, inTransaction, kept);
    QList<WebRow> applied;
    bool inserted = false;
    for (int i = 0; i < statements.size(); ++i) {
        RowStatement s = statements[i];
        WebRow& row = kept[i];
        const SourceRows current = readSourceRows(db, row, nativeDates);
        if (current.count > 1 || row.severalInLocalCopy) {
            // The web's row cannot say which of them it means: it reaches none, and keeps
            // its mark on the web until the source is put right.
            WriteLog(duplicateKeysMessage() + QStringLiteral("\r\n") + s.text);
            outcome_.someRowsNotWritten = true;
            continue;
        }
        if (current.count == 1 && s.kind != QLatin1String("D")) {
            // A new web row whose key the source already holds becomes a change of that
            // row; a change leaves alone the columns the web did not change: those whose
            // web value is the source's as its driver gives it here or as the exploration
            // read it (a driver may give here what it made another value of there, as
            // SQLite's gives the text of a number column).
            row.leftAlone = columnsTheWebLeftAlone(context_.columns, row.values, current.first);
            if (row.before) {
                const QList<bool> asRead =
                    columnsTheWebHoldsAsStored(context_.columns, row.values, *row.before);
                for (qsizetype c = 0; c < row.leftAlone.size(); ++c) {
                    row.leftAlone[c] = row.leftAlone[c] || asRead.value(c);
                }
            }
            s = buildRowStatement(sent, QStringLiteral("U"), row.values, row.leftAlone);
        } else if (current.count == 0 && s.kind == QLatin1String("U")) {
            // A change of a row the source does not hold: a row the web added, or one the
            // source deleted, which the priority decides.
            const KeyIdentity::Missing decision = decideMissingRow(db, inTransaction, row);
            if (decision == KeyIdentity::Missing::Insert) {
                s = buildRowStatement(sent, QStringLiteral("A"), row.values);
            } else if (decision == KeyIdentity::Missing::GoneSinceRead) {
                outcome_.someRowsNotWritten = true;  // the web row keeps its mark
                continue;
            } else if (decision != KeyIdentity::Missing::Unreachable) {
                applied.append(row);  // settled on both sides without a statement
                continue;
            }
        }
        if (gblnViewStatementSync) {
            WriteLog(s.text, true);
        }
        RowSavepoint savepoint(db, inTransaction);
        bool refused = false;
        QString refusal;
        qint64 affected = -1;
        {
            platform::ado::BoundCommand query(db);
            refused = !execBound(query, s.sql, s.values, s.types, nativeDates);
            refusal = query.LastError();
            affected = query.RecordsAffected();
        }  // the statement ends before its savepoint is released or undone
        if (refused) {
            savepoint.undo();
            refuseRow(s.text, refusal);
            continue;
        }
        savepoint.keep();
        if (s.kind == QLatin1String("U") && affected == 0 && current.count == 0) {
            // The source has no row of that key (or not with the sync's default values):
            // the change did not arrive; the web row keeps its mark and is reported. A row
            // the source holds and that counts as unchanged (some drivers, MariaDB's, count
            // only the rows a change altered) already holds the web's values.
            WriteLog(runText("strmsg29", QStringLiteral("Nessun record del server corrisponde "
                                                        "alla modifica seguente:")) +
                     QStringLiteral("\r\n") + s.text);
            outcome_.someRowsNotWritten = true;
            continue;
        }
        applied.append(row);
        inserted = inserted || s.kind == QLatin1String("A");
    }
    if (inserted) {
        MoveSourceNumberingPastWrittenRows(db, inTransaction, sent);
    }
    {
        // The written rows as the statements left them, read inside the transaction,
        // whatever another program writes after the commit. A read the source refuses must
        // not end the transaction (some databases end it at any failed statement).
        RowSavepoint reading(db, inTransaction);
        if (readStoredForms(db, applied)) {
            reading.keep();
        } else {
            reading.undo();
        }
    }
    if (const QString failed = settlement_.noteLocalCopy(applied); !failed.isEmpty()) {
        if (inTransaction) {
            source.RollbackTrans();
        }
        fail(failed);
        return;
    }
    if (inTransaction && !source.CommitTrans()) {
        fail(QStringLiteral("SyncDataToServer: ") + source.LastError());
        return;
    }
    KillPoint("writeback-source-committed");  // the store has not noted the commit yet
    settlement_.noteSourceCommitted(applied);
    KillPoint("writeback-committed");  // local copy and web not settled yet
    identity_.writeNames();
    applied_ = applied;
}

// The run has put the web's values of changed rows into the local copy. For a change that
// did not reach the source (rolled back, refused, left out or not confirmed) the next run
// would take the difference for a change of the source and overwrite the web's change: the
// local copy takes the source's values back instead, and the web's change, still marked
// on the web, comes again in the next run.
void RowWriteBack::restoreLocalCopy(const QList<WebRow>& webRows) {
    QSet<QString> written;
    for (const WebRow& done : applied_) {
        written.insert(identity_.spelling(done.values));
    }
    QList<WebRow> changes;
    for (const WebRow& row : webRows) {
        if (row.status == QLatin1String("U") && !written.contains(identity_.spelling(row.values))) {
            changes.append(row);
        }
    }
    if (changes.isEmpty()) {
        return;
    }
    platform::ado::Connection source;
    if (!source.Open(connectionString_, user_, password_)) {
        WriteLog(QStringLiteral("SyncDataToServer: ") + source.LastError());
        return;
    }
    const platform::ado::DriverLocaleScope driverLocale;
    heedKeyCollation(source.Database());
    QStringList assignments;
    for (const WriteBackColumn& c : context_.columns) {
        assignments.append(QLatin1Char('[') + c.webName + QStringLiteral("] = ?"));
    }
    const QString localCondition = localKeyPlaceholders(context_.columns);
    const QString write = QStringLiteral("UPDATE [") + sync_.ID_Specifica() +
                          QStringLiteral("] SET SyncStatus = 'S', ") +
                          assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                          localCondition;
    std::unique_ptr<ServerSession> store;
    if (reachesStore(write)) {
        QString error;
        store = openStore(&error);
        if (!store) {
            WriteLog(QStringLiteral("SyncDataToServer: ") + error);
            return;
        }
    }
    // The source's values go into the local copy in the form the exploration stores them,
    // so that the next exploration finds the row unchanged and the web's change comes again.
    readStoredForms(source.Database(), changes);
    for (WebRow& row : changes) {
        if (!row.stored) {
            // A row gone from the source since the run read it: the local copy takes the
            // row as read, so that the next run finds no change of the source in it.
            row.stored = asTheExplorationRead(row);
        }
        if (!row.stored) {
            continue;
        }
        QVariantList values = *row.stored;
        if (store) {
            restoreStoreRow(*store, values, row);
            continue;
        }
        values += keyValues(context_.columns, row);
        QSqlQuery update(gcnnLocale->Database());
        if (!execBound(update, write, values, {}, false)) {
            WriteLog(QStringLiteral("SyncDataToServer: ") + update.lastError().text() +
                     QStringLiteral("\r\n") + write);
        }
    }
}

QString RowWriteBack::storedAssignments(const QVariantList& stored, bool withKey) const {
    return StoredAssignments(context_.columns, stored, withKey);
}

namespace {

bool lacksStoredForm(const WebRow& row) {
    return row.status != QLatin1String("D") && !row.stored;
}

}  // namespace

bool RowWriteBack::readStoredForms(const QSqlDatabase& source, QList<WebRow>& rows) const {
    QList<QVariantList> values;
    QList<qsizetype> at;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (lacksStoredForm(rows[i])) {
            values.append(rows[i].values);
            at.append(i);
        }
    }
    if (values.isEmpty()) {
        return true;
    }
    bool failed = false;
    const QList<std::optional<QVariantList>> stored =
        StoredSourceRow(context_).readAll(source, values, &failed);
    for (qsizetype k = 0; k < at.size(); ++k) {
        rows[at[k]].stored = stored.value(k);
    }
    return !failed;
}

void RowWriteBack::readFormsBefore(const QSqlDatabase& source, bool inTransaction,
                                   QList<WebRow>& rows) const {
    QList<WebRow> read = rows;  // none holds its stored form yet
    {
        // A read the source refuses must not end the transaction.
        RowSavepoint reading(source, inTransaction);
        if (readStoredForms(source, read)) {
            reading.keep();
        } else {
            reading.undo();
        }
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        rows[i].before = read[i].stored;
    }
}

void RowWriteBack::readStoredRows(QList<WebRow>& applied) {
    if (std::none_of(applied.begin(), applied.end(), lacksStoredForm)) {
        return;
    }
    platform::ado::Connection source;
    if (!source.Open(connectionString_, user_, password_)) {
        return;  // the rows are settled without their stored form, as the web sent them
    }
    const platform::ado::DriverLocaleScope driverLocale;
    heedKeyCollation(source.Database());
    readStoredForms(source.Database(), applied);
}

void RowWriteBack::restoreStoreRow(ServerSession& store, const QVariantList& sourceValues,
                                   const WebRow& row) {
    QString sql;
    try {
        sql = QStringLiteral("UPDATE [") + sync_.ID_Specifica() +
              QStringLiteral("] SET SyncStatus = 'S'") + storedAssignments(sourceValues, true) +
              QStringLiteral(" WHERE ") + keyLiterals(context_.columns, row);
    } catch (const CorvaneError& e) {
        WriteLog(QStringLiteral("SyncDataToServer: ") + e.description);
        return;
    }
    QString error;
    if (!store.execute(sql, nullptr, &error)) {
        WriteLog(QStringLiteral("SyncDataToServer: ") + error + QStringLiteral("\r\n") + sql);
    }
}

WriteBackOutcome RowWriteBack::Start() {
    if (sync_.IsEBussines() || sync_.IsTxtSync() > 0 || sync_.WriteBack() == 0) {
        return outcome_;
    }
    if (!gcnnLocale) {
        fail(QStringLiteral("SyncDataToServer: the configuration database is not open."));
        return outcome_;
    }
    const int mode = sync_.WriteBack();
    const bool manual = mode == 1 || mode == 3;
    try {
        QString error;
        if (!prepareContext(&error)) {
            fail(QStringLiteral("Corvane - SyncDataToServer:") + error);
            return outcome_;
        }
        identity_ = KeyIdentity(context_.columns);
        // The web rows of this run, as the shadow table holds them.
        if (!manual) {
            prepareForOracle(QStringLiteral("Sync_") + sync_.ID_Specifica());
        }
        QList<WebRow> webRows;
        if (!readRows(QStringLiteral("Sync_") + sync_.ID_Specifica(), &webRows, &error)) {
            fail(QStringLiteral("Corvane - SyncDataToServer:") + error);
            return outcome_;
        }
        matchKeysToLocalCopy(webRows);
        QList<WebRow> rows = webRows;
        if (manual) {
            if (!FillBackToServer(sync_)) {
                outcome_.wasAnError = true;
                restoreLocalCopy(webRows);
                return outcome_;
            }
            if (!AskRowSelection(sync_.ID_Specifica(), GetTableFromQuery(sync_.StringaSql()))) {
                restoreLocalCopy(webRows);
                return outcome_;
            }
            rows.clear();
            bool kept = DeleteUncheckedRows(&error);
            if (kept) {
                prepareForOracle(selectionTableName());
                kept = readRows(selectionTableName(), &rows, &error);
            }
            if (kept) {
                matchKeysToLocalCopy(rows);
            }
            if (!kept) {
                fail(QStringLiteral("Corvane - SyncDataToServer:") + error);
                restoreLocalCopy(webRows);
                return outcome_;
            }
        }
        // The engine announces the write-back of SQL Server and Access sources itself.
        if (kind_ == QLatin1String("ORACLE") || kind_ == QLatin1String("OTHER")) {
            const QString text23 =
                runText("strmsg23", QStringLiteral("Esegui sincronizzazione indietro sul server"));
            WriteLog(text23);
            SetStatusBar(text23, 0);
        }
        applyRows(rows);
        outcome_.rowsNotWritten =
            std::count_if(rows.begin(), rows.end(), AsksTheSource) - applied_.size();
        readStoredRows(applied_);
        NoteWhatTheSourceMade(context_.columns, applied_);
        for (const QString& failed :
             {settlement_.settleLocalCopy(applied_), settlement_.settleWeb(applied_)}) {
            if (!failed.isEmpty()) {
                fail(failed);
            }
        }
        restoreLocalCopy(webRows);
        // Asked here, once both sides are settled, and not earlier in a run that owes it: the
        // check forgets the rows the run kept from before it, which the run needs until then.
        const QSqlDatabase store = gcnnLocale->Database();
        if (!outcome_.wasAnError && (TookAChangeOfAnUnknownKey(applied_) ||
                                     LostWebRowsCheckOwed(store, sync_.ID_Specifica()))) {
            KillPoint("writeback-settled");  // the check for rows the web lost not done yet
            QString failed = SendAgainTheRowsTheWebLost(sync_, context_.columns);
            if (failed.isEmpty()) {
                ForgetLostWebRowsCheck(store, sync_.ID_Specifica(), &failed);
            }
            if (!failed.isEmpty()) {
                WriteLog(QStringLiteral("Corvane - SyncDataToServer: ") + failed);
            }
        }
    } catch (const CorvaneError& e) {
        fail(e.source + QStringLiteral(" - SyncDataToServer:") + e.description +
             QStringLiteral(" (") + QString::number(e.number) + QLatin1Char(')'));
    }
    const SyncRunEnvironment* environment = syncRunEnvironment();
    if ((outcome_.wasAnError || outcome_.someRowsNotWritten) && environment != nullptr &&
        environment->mailOnSyncError()) {
        Sendmail(shellUi().logText(), &sync_);
    }
    return outcome_;
}
