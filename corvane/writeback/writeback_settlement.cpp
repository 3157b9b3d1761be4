#include "corvane/writeback/writeback_settlement.h"

#include <QSqlError>

#include "corvane/engine/delivered_web_rows.h"
#include "corvane/engine/final_states.h"
#include "corvane/engine/rows_before_run.h"
#include "corvane/engine/written_back_rows.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/shared/type_converters.h"
#include "corvane/web/remote_sql.h"
#include "corvane/web/web_marks.h"
#include "corvane/writeback/lost_web_rows.h"
#include "corvane/writeback/value_literals.h"
#include "corvane/writeback/web_form.h"
#include "platform/ado/server_session.h"
#include "platform/jet/catalog.h"
#include "platform/jet/write_transaction.h"

using namespace webrows;

QString webKeyLiteral(const QVariant& value, platform::ado::DataType type) {
    if (value.isNull()) {
        return QStringLiteral("NULL");
    }
    switch (typeGroup(type)) {
        case TypeGroup::Number:
            return QuerySyntax(value, type, LiteralStyle::brackets());
        case TypeGroup::Date: {
            const QDateTime when = dateTimeOf(value);
            if (when.isValid()) {
                return webLiteral(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            }
            return webLiteral(value.toString());
        }
        default:
            return webLiteral(value.toString());
    }
}

QStringList webSettlementStatements(const QString& webTable, const QStringList& letters,
                                    const QString& code, const QList<WriteBackColumn>& columns,
                                    const QList<WebRow>& rows, int rowsPerStatement,
                                    const QString& scope) {
    const QString marked =
        QStringLiteral(" where SyncStatus IN (") + SqlMarks(letters) + QLatin1Char(')') + scope;
    const QString head = (code == QLatin1String("D")
                              ? QStringLiteral("delete from ") + webName(webTable)
                              : QStringLiteral("update ") + webName(webTable) +
                                    QStringLiteral(" set SyncStatus = 'S'")) +
                         marked;
    QStringList statements;
    QStringList conditions;
    auto flush = [&] {
        if (!conditions.isEmpty()) {
            statements.append(head + QStringLiteral(" AND (") +
                              conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
            conditions.clear();
        }
    };
    QStringList ownStatements;
    for (const WebRow& row : rows) {
        QStringList terms;
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].isKey) {
                terms.append(webName(columns[i].webName) + QStringLiteral(" = ") +
                             webKeyLiteral(row.values.value(i), columns[i].type));
            }
        }
        const QString condition =
            QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        // A row the source made other values of takes them as it is settled, in a statement
        // of its own: a web edit made after this run then meets the source's values, not
        // a difference of the source's that would beat it.
        QString made;
        for (int i = 0; code != QLatin1String("D") && row.stored && i < columns.size(); ++i) {
            if (row.sourceMade.value(i)) {
                made += QStringLiteral(", ") + webName(columns[i].webName) + QStringLiteral(" = ") +
                        webKeyLiteral(row.stored->value(i), columns[i].type);
            }
        }
        if (!made.isEmpty()) {
            ownStatements.append(QStringLiteral("update ") + webName(webTable) +
                                 QStringLiteral(" set SyncStatus = 'S'") + made + marked +
                                 QStringLiteral(" AND ") + condition);
            continue;
        }
        conditions.append(condition);
        if (conditions.size() >= rowsPerStatement) {
            flush();
        }
    }
    flush();
    return statements + ownStatements;
}

QString StoredAssignments(const QList<WriteBackColumn>& columns, const QVariantList& stored,
                          bool withKey) {
    QString assignments;
    for (int i = 0; i < columns.size(); ++i) {
        const WriteBackColumn& c = columns[i];
        if (withKey || !c.isKey) {
            assignments += QStringLiteral(", [") + c.webName + QStringLiteral("] = ") +
                           QuerySyntax(stored.value(i), c.type, LiteralStyle::brackets());
        }
    }
    return assignments;
}

void NoteWhatTheSourceMade(const QList<WriteBackColumn>& columns, QList<WebRow>& applied) {
    for (WebRow& row : applied) {
        if (row.stored) {
            // Every column the web's value is no form of, the ones the statement left alone
            // too: the web user may have set again a value the source keeps but reads as
            // another (a date and time in a column of days).
            row.sourceMade =
                columnsTheSourceChanged(columns, row.values, *row.stored, row.before, {});
        }
    }
}

WriteBackSettlement::WriteBackSettlement(const Specifica& sync, const RowStatementContext& context)
    : sync_(sync), context_(context) {}

// On the store the settlement runs in one transaction of its own session, as it does in
// the configuration database.
QString WriteBackSettlement::settleStoreCopy(const QList<WebRow>& applied) const {
    QString error;
    const std::unique_ptr<ServerSession> store = openStore(&error);
    if (!store || !store->execute(QStringLiteral("BEGIN TRANSACTION"), nullptr, &error)) {
        return QStringLiteral("SyncDataToServer: ") + error;
    }
    const QString local = QLatin1Char('[') + sync_.ID_Specifica() + QLatin1Char(']');
    for (const WebRow& row : applied) {
        QString sql;
        QString stored;
        try {
            stored =
                row.stored ? StoredAssignments(context_.columns, *row.stored, false) : QString();
        } catch (const CorvaneError&) {
            // A value without literal: the row is settled as the web sent it.
        }
        try {
            const QString condition = keyLiterals(context_.columns, row);
            sql =
                row.status == QLatin1String("D")
                    ? QStringLiteral("DELETE FROM ") + local + QStringLiteral(" WHERE ") + condition
                    : QStringLiteral("UPDATE ") + local + QStringLiteral(" SET SyncStatus = 'S'") +
                          stored + QStringLiteral(" WHERE ") + condition;
        } catch (const CorvaneError& e) {
            error = e.description;
        }
        if (sql.isEmpty() || !store->execute(sql, nullptr, &error)) {
            QString ignored;
            store->execute(QStringLiteral("ROLLBACK TRANSACTION"), nullptr, &ignored);
            return QStringLiteral("SyncDataToServer: ") + error + QStringLiteral("\r\n") + sql;
        }
    }
    if (!store->execute(QStringLiteral("COMMIT TRANSACTION"), nullptr, &error)) {
        return QStringLiteral("SyncDataToServer: ") + error;
    }
    KillPoint("writeback-local-settled");  // the web's marks not settled yet
    return {};
}

bool WriteBackSettlement::localCopyInConfiguration() const {
    if (!inConfiguration_) {
        inConfiguration_ = !reachesStore(QStringLiteral("SELECT * FROM [") + sync_.ID_Specifica() +
                                         QLatin1Char(']'));
    }
    return *inConfiguration_;
}

QString WriteBackSettlement::noteLocalCopy(const QList<WebRow>& applied) const {
    if (applied.isEmpty() || !localCopyInConfiguration()) {
        return {};
    }
    QSqlDatabase store = gcnnLocale->Database();
    const QString noted =
        QStringLiteral("main.[") + WrittenBackRowsTable(sync_.ID_Specifica()) + QLatin1Char(']');
    QStringList names, marks, keyNames, keyMarks;
    for (const WriteBackColumn& c : context_.columns) {
        names.append(QLatin1Char('[') + c.webName + QLatin1Char(']'));
        marks.append(QStringLiteral("?"));
        if (c.isKey) {
            keyNames.append(names.last());
            keyMarks.append(marks.last());
        }
    }
    const QString storedRow = QStringLiteral("INSERT INTO ") + noted +
                              QStringLiteral(" (SyncStatus, ") + names.join(QStringLiteral(", ")) +
                              QStringLiteral(") VALUES ('S', ") + marks.join(QStringLiteral(", ")) +
                              QLatin1Char(')');
    const QString keyRow = QStringLiteral("INSERT INTO ") + noted +
                           QStringLiteral(" (SyncStatus, ") + keyNames.join(QStringLiteral(", ")) +
                           QStringLiteral(") VALUES (?, ") + keyMarks.join(QStringLiteral(", ")) +
                           QLatin1Char(')');
    platform::jet::beginWriteTransaction(store);
    QString error;
    QStringList notes = NoteWrittenBackRows(sync_.ID_Specifica());
    if (TookAChangeOfAnUnknownKey(applied)) {
        // Owed from before the commit: a run stopped after it leaves a next run that finds
        // the edited row settled and would not ask.
        notes.append(NoteLostWebRowsCheck(sync_.ID_Specifica()));
    }
    if (!RunStoreStatements(store, notes, &error)) {
        store.rollback();
        return QStringLiteral("SyncDataToServer: ") + error;
    }
    // Each statement is prepared once for all the rows: preparing it again for each row cost
    // a write-back more than the rows' own inserts.
    QSqlQuery storedInsert(store);
    QSqlQuery keyInsert(store);
    auto add = [&](QSqlQuery& q, const QString& sql, const QVariantList& values) {
        if (q.lastQuery().isEmpty() && !q.prepare(sql)) {
            error = q.lastError().text() + QStringLiteral("\r\n") + sql;
            return false;
        }
        // A row with fewer values would otherwise keep the row before's in the others.
        const qsizetype placeholders = &q == &storedInsert ? marks.size() : keyMarks.size() + 1;
        if (values.size() != placeholders) {
            error = QStringLiteral("Parameter count mismatch\r\n") + sql;
            return false;
        }
        for (qsizetype i = 0; i < values.size(); ++i) {
            q.bindValue(static_cast<int>(i), values[i]);
        }
        if (!q.exec()) {
            error = q.lastError().text() + QStringLiteral("\r\n") + sql;
        }
        return error.isEmpty();
    };
    for (const WebRow& row : applied) {
        // A row that reached the source takes the source's values in their stored form, as
        // the next exploration finds them, in every column, the ones the web left alone too;
        // its key as the source spells it. A row of another spelling of it (the web's, one
        // the source renamed in letter case) leaves the local copy, or the next run would
        // take it for a row the source deleted.
        const bool deleted = row.status == QLatin1String("D");
        const QVariantList key = !deleted && row.stored
                                     ? keyValues(context_.columns, WebRow{{}, *row.stored})
                                     : keyValues(context_.columns, row);
        for (const QVariantList& other :
             {keyValues(context_.columns, row), row.webKey.value_or(QVariantList{})}) {
            if (!other.isEmpty() && !sameKey(other, key) &&
                !add(keyInsert, keyRow,
                     QVariantList{QString(QLatin1Char(written_back::kOtherSpelling))} + other)) {
                break;
            }
        }
        if (!error.isEmpty() ||
            !(!deleted && row.stored
                  ? add(storedInsert, storedRow, *row.stored)
                  : add(keyInsert, keyRow,
                        QVariantList{QString(QLatin1Char(deleted ? written_back::kDeleted
                                                                 : written_back::kSettledAsHeld))} +
                            key))) {
            store.rollback();
            return QStringLiteral("SyncDataToServer: ") + error;
        }
    }
    if (!store.commit()) {
        return QStringLiteral("SyncDataToServer: ") + store.lastError().text();
    }
    noted_ = true;
    return {};
}

void WriteBackSettlement::noteSourceCommitted(const QList<WebRow>& applied) const {
    if (applied.isEmpty() || !localCopyInConfiguration()) {
        return;
    }
    QSqlQuery q(gcnnLocale->Database());
    if (!q.exec(SourceCommittedRow(sync_.ID_Specifica()))) {
        // The next run then takes the commit for unknown, as after a stop right before it.
        WriteLog(QStringLiteral("SyncDataToServer: ") + q.lastError().text());
    }
}

QString WriteBackSettlement::settleLocalCopy(const QList<WebRow>& applied) const {
    if (applied.isEmpty()) {
        return {};
    }
    if (!localCopyInConfiguration()) {
        return settleStoreCopy(applied);
    }
    QSqlDatabase store = gcnnLocale->Database();
    // A write-back that commits the source without a stop in between notes it here.
    if (!noted_ && !platform::jet::tableExists(store, WrittenBackRowsTable(sync_.ID_Specifica()))) {
        if (const QString failed = noteLocalCopy(applied); !failed.isEmpty()) {
            return failed;
        }
    }
    QStringList keyColumns;
    for (const WriteBackColumn& c : context_.columns) {
        if (c.isKey) {
            keyColumns.append(QLatin1Char('[') + c.webName + QLatin1Char(']'));
        }
    }
    platform::jet::beginWriteTransaction(store);
    if (QString error; !RunStoreStatements(
            store, SettleFromWrittenBackRows(store, sync_.ID_Specifica(), keyColumns), &error)) {
        store.rollback();
        return QStringLiteral("SyncDataToServer: ") + error;
    }
    if (!store.commit()) {
        return QStringLiteral("SyncDataToServer: ") + store.lastError().text();
    }
    KillPoint("writeback-local-settled");  // the web's marks not settled yet
    return {};
}

QString WriteBackSettlement::settleWeb(const QList<WebRow>& applied) const {
    if (applied.isEmpty()) {
        return {};
    }
    const WebMarks siteMarks = SiteWebMarks();
    // The table the run fetched from: a web-product sync's rows live in its alias's table,
    // and a contacts sync owns only the rows of its own series and kind there.
    const QString webTable = sync_.AliasSync().isEmpty() ? sync_.ID_Specifica() : sync_.AliasSync();
    QString seriesCondition;
    if (webTable.compare(QLatin1String("zk_contacts"), Qt::CaseInsensitive) == 0 ||
        sync_.ID_Specifica().compare(QLatin1String("zk_contacts"), Qt::CaseInsensitive) == 0) {
        seriesCondition = QStringLiteral(" AND c_serie = ") +
                          webStandardLiteral(sync_.ContactsSerie()) +
                          QStringLiteral(" AND c_gentype = ") +
                          (sync_.TipoSerie() == QLatin1String("C") ? QStringLiteral("'company'")
                                                                   : QStringLiteral("'person'"));
    }
    const QList<std::pair<QString, QStringList>> codes = {{QStringLiteral("D"), siteMarks.deleted},
                                                      {QStringLiteral("U"), siteMarks.changed},
                                                      {QStringLiteral("A"), siteMarks.newRow}};
    for (const auto& [code, letters] : codes) {
        QList<WebRow> rows;
        QList<WebRow> changesDeleted;  // still marked as changed on the web
        for (const WebRow& row : applied) {
            if (row.status == code) {
                (row.deletionStands ? changesDeleted : rows).append(row);
            }
        }
        for (const QString& statement :
             webSettlementStatements(webTable, letters, code, context_.columns, rows, 100,
                                     seriesCondition) +
                 webSettlementStatements(webTable, siteMarks.changed, code, context_.columns,
                                         changesDeleted, 100, seriesCondition)) {
            QString err;
            if (!Remote_DoSqlCmd(statement, err)) {
                return QStringLiteral("SincronizzazionePosterioreWeb: ") +
                       (err.isEmpty() ? QStringLiteral("the request was stopped") : err) +
                       QStringLiteral("\r\n") + statement;
            }
        }
        KillPoint("writeback-web-settling");  // this code settled on the web, the next not yet
    }
    if (QString error;
        !ForgetWebRowsDelivered(gcnnLocale->Database(), sync_.ID_Specifica(), &error)) {
        return QStringLiteral("SincronizzazionePosterioreWeb: ") + error;
    }
    return {};
}
