#include "corvane/writeback/set_writeback.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <utility>

#include "corvane/model/specifica.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/failure_for_user.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/writeback/declared_columns.h"
#include "corvane/writeback/query_analysis.h"
#include "corvane/writeback/query_table.h"
#include "corvane/writeback/row_savepoint.h"
#include "corvane/writeback/web_form.h"
#include "corvane/writeback/writeback_settlement.h"
#include "platform/ado/bound_command.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/driver_locale.h"

namespace {

QString clsback(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("clsback"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

QString bracket(const QString& name) {
    return QLatin1Char('[') + name + QLatin1Char(']');
}

}  // namespace

QList<WebRow> rowsOfIds(const QList<WebRow>& rows, const QList<qint64>& ids) {
    QList<WebRow> out;
    for (const qint64 id : ids) {
        if (id >= 1 && id <= rows.size()) {
            out.append(rows[id - 1]);
        }
    }
    return out;
}

clsBack::clsBack(Specifica& sync) : RowWriteBack(sync, QStringLiteral("ACCESS")) {}

bool clsBack::execute(const QString& sql) {
    QSqlQuery q(cnn_->Database());
    if (!q.exec(sql)) {
        lastError_ = platform::ado::errorText(q.lastError());
        return false;
    }
    return true;
}

// A statement of the apply: shown in the log first when the operator asked to see them.
bool clsBack::executeLogged(const QString& sql) {
    if (gblnViewStatementSync) {
        WriteLog(sql, true);
    }
    return execute(sql);
}

std::optional<QList<qint64>> clsBack::selectRowIds(const QString& sql) {
    QSqlQuery q(cnn_->Database());
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        lastError_ = platform::ado::errorText(q.lastError());
        return std::nullopt;
    }
    QList<qint64> ids;
    while (q.next()) {
        ids.append(q.value(0).toLongLong());
    }
    return ids;
}

QList<qint64> clsBack::rowIdsWithStatus(const QString& status) {
    return selectRowIds(QStringLiteral("SELECT rowid FROM ") + tmp() +
                        QStringLiteral(" WHERE SyncStatus = '") + status +
                        QStringLiteral("' ORDER BY rowid"))
        .value_or(QList<qint64>{});
}

WebRow clsBack::workRow(qint64 rowId) {
    WebRow row;
    QStringList names;
    for (const WriteBackColumn& c : context_.columns) {
        names.append(bracket(c.webName));
    }
    QSqlQuery q(cnn_->Database());
    q.prepare(QStringLiteral("SELECT SyncStatus, ") + names.join(QStringLiteral(", ")) +
              QStringLiteral(" FROM ") + tmp() + QStringLiteral(" WHERE rowid = ?"));
    q.addBindValue(rowId);
    if (q.exec() && q.next()) {
        row.status = q.value(0).toString().trimmed().toUpper();
        for (int i = 0; i < context_.columns.size(); ++i) {
            row.values.append(q.value(i + 1));
        }
    }
    return row;
}

QString clsBack::keyText(const WebRow& row) const {
    QString line;
    for (int i = 0; i < context_.columns.size(); ++i) {
        if (context_.columns[i].isKey) {
            const QVariant v = row.values.value(i);
            line += context_.columns[i].webName + QStringLiteral(" = ") +
                    (v.isNull() ? QString() : v.toString()) + QLatin1Char('\t');
        }
    }
    return line;
}

void clsBack::applyRows(const QList<WebRow>& rows) {
    staged_.clear();
    for (const WebRow& row : rows) {
        if (AsksTheSource(row)) {
            staged_.append(row);
        }
    }
    if (staged_.isEmpty()) {
        return;
    }
    try {
        if (StartSyncBackToServer(WorkTableName())) {
            SyncStepCForAcces();
        }
    } catch (const CorvaneError& e) {
        fail(e.source + QStringLiteral(" - StartSyncBackToServer:") + e.description +
             QStringLiteral(" (") + QString::number(e.number) + QLatin1Char(')'));
        tellUser(e.description);
        applied_.clear();
    }
    cnn_.reset();
}

bool clsBack::StartSyncBackToServer(const QString& TMP) {
    TMP_TMP = TMP;
    mstrConnection_ = connectionString_;
    CompactEquals(mstrConnection_);
    mstrServer_ = platform::ado::ConnectionString::parse(mstrConnection_)
                      .value(QStringLiteral("Data Source"));
    if (mstrServer_.trimmed().isEmpty()) {
        // Nothing can be written without the file: said, never passed over as a success.
        fail(QStringLiteral("Corvane - StartSyncBackToServer:") +
             QStringLiteral("The connection string of the data source names no Data Source."));
        return false;
    }
    // The catalog of the file knows the table by its bare name, however the query quotes it.
    strTableName = GetBareTableFromQuery(sync_.StringaSql());
    if (!FillColl(sync_, map_)) {
        fail(QStringLiteral("Corvane - StartSyncBackToServer:") +
             QStringLiteral("The sync maps no web column to a source column."));
        return false;
    }
    return true;
}

void clsBack::tellUser(const QString& reason) const {
    WriteFailureForUser(
        clsback("strfilefailed",
                QStringLiteral("La sincronizzazione indietro nel file %1 non è riuscita: %2"))
            .arg(mstrServer_, reason.trimmed()));
}

void clsBack::SyncStepCForAcces() {
    cnn_ = std::make_unique<platform::ado::Connection>();
    if (!cnn_->Open(connectionString_, user_, password_)) {
        const QString text =
            clsback("strmsg6", QStringLiteral("Impossibile collegare al server ")) +
            QLatin1Char(' ') + mstrServer_;
        ShowMessage(QStringLiteral("Corvane - ") + text, 16);
        fail(QStringLiteral("Corvane - SyncStepCForAcces:") + text + QStringLiteral(" (") +
             cnn_->LastError() + QLatin1Char(')'));
        tellUser(cnn_->LastError());
        return;
    }
    if (!platform::jet::tableExists(cnn_->Database(), strTableName)) {
        fail(QStringLiteral("Corvane - SyncStepCForAcces:The table '") + strTableName +
             QStringLiteral("' does not exist."));
        tellUser(clsback("strnotable", QStringLiteral("la tabella \"%1\" non esiste nel file."))
                     .arg(strTableName));
        return;
    }
    QString error;
    const auto source = platform::jet::describeTable(cnn_->Database(), strTableName, &error);
    const auto local =
        platform::jet::describeTable(gcnnLocale->Database(), sync_.ID_Specifica(), &error);
    if (!source || !local) {
        fail(QStringLiteral("Corvane - SyncStepCForAcces:") + error);
        tellUser(error);
        return;
    }
    source_ = *source;
    heedDeclaredColumns(context_.columns, readDeclaredColumns(cnn_->Database(), strTableName));
    heedKeyCollation(cnn_->Database());
    const QString k = RetrivePKeysCondition(table(), tmp());
    if (k.isEmpty()) {
        // Without a key every statement would reach every row of the table.
        fail(QStringLiteral("Corvane - SyncStepCForAcces:") +
             QStringLiteral("I don't have primary key into table ") + strTableName);
        tellUser(
            clsback("strnokey", QStringLiteral("la tabella \"%1\" non ha una chiave primaria e la "
                                               "sincronizzazione non ha una chiave."))
                .arg(strTableName));
        return;
    }

    // A work table of the same name left by an earlier run goes first.
    execute(QStringLiteral("DROP TABLE IF EXISTS ") + tmp());
    if (!cnn_->BeginTrans()) {
        fail(QStringLiteral("Corvane - SyncStepCForAcces:") + cnn_->LastError());
        tellUser(cnn_->LastError());
        return;
    }
    bool committed = false;
    struct Rollback {
        platform::ado::Connection& cnn;
        const bool& committed;
        ~Rollback() {
            if (!committed) {
                cnn.RollbackTrans();
            }
        }
    } rollback{*cnn_, committed};

    // The work table: the status and the sync's columns under their web names, without a
    // declared type, so that each value stays exactly as it is put there: a source value
    // kept for a column the web left alone (a whole number beyond a double's digits, a
    // date without its time) reaches the source unchanged, and the source's own column
    // types convert the web's values as they would convert them in any statement. Row id n
    // is the run's nth row.
    QStringList columns{QStringLiteral("[SyncStatus] text(1)")};
    QStringList names{QStringLiteral("rowid"), QStringLiteral("[SyncStatus]")};
    QStringList marks{QStringLiteral("?"), QStringLiteral("?")};
    for (const WriteBackColumn& c : context_.columns) {
        columns.append(bracket(c.webName));
        names.append(bracket(c.webName));
        marks.append(QStringLiteral("?"));
    }
    if (!execute(QStringLiteral("CREATE TABLE ") + tmp() + QStringLiteral(" (") +
                 columns.join(QStringLiteral(", ")) + QLatin1Char(')'))) {
        const QString text =
            clsback("strmsg7",
                    QStringLiteral("Impossibile creare la tabella temporanea sul server ")) +
            QLatin1Char(' ') + mstrServer_;
        ShowMessage(QStringLiteral("Corvane - ") + text, 16);
        fail(QStringLiteral("Corvane - SyncStepCForAcces:") + text + QStringLiteral(" (") +
             lastError_ + QLatin1Char(')'));
        tellUser(lastError_);
        return;
    }
    const QString insertRow = QStringLiteral("INSERT INTO ") + tmp() + QStringLiteral(" (") +
                              names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                              marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    // A date column declared a day or a time of day gets the web's values in that form.
    QList<SourceDateForm> dateForms;
    for (const WriteBackColumn& c : context_.columns) {
        const platform::jet::Column* column = source_.column(map_.sourceOf(c.webName));
        dateForms.append(column != nullptr && typeGroup(c.type) == TypeGroup::Date
                             ? sourceDateFormOf(column->type.jetWord)
                             : SourceDateForm::DateTime);
    }
    QSqlQuery q(cnn_->Database());
    q.prepare(insertRow);
    for (int i = 0; i < staged_.size(); ++i) {
        q.addBindValue(i + 1);
        q.addBindValue(staged_[i].status);
        for (qsizetype c = 0; c < staged_[i].values.size(); ++c) {
            q.addBindValue(inSourceDateForm(staged_[i].values[c], dateForms.value(c)));
        }
        if (!q.exec()) {
            fail(QStringLiteral("Corvane - SyncStepCForAcces:") +
                 platform::ado::errorText(q.lastError()));
            tellUser(platform::ado::errorText(q.lastError()));
            return;
        }
    }
    QStringList keyNames;
    for (const WriteBackColumn& c : context_.columns) {
        if (c.isKey) {
            keyNames.append(bracket(c.webName));
        }
    }
    execute(QStringLiteral("CREATE INDEX ") + bracket(TMP_TMP + QStringLiteral("_key")) +
            QStringLiteral(" ON ") + tmp() + QStringLiteral(" (") +
            keyNames.join(QStringLiteral(", ")) + QLatin1Char(')'));
    KillPoint("writeback-staged");  // the work table is filled, the source unchanged

    // The checks, each report logged as it comes.
    auto logReport = [this](const QString& report) {
        if (!report.trimmed().isEmpty()) {
            WriteLog(report);
            outcome_.someRowsNotWritten = true;
        }
    };
    logReport(CheckAccesValidationRules());
    logReport(CheckAccesForeignKeys());
    logReport(CheckSQLIndexes());
    leaveOutUnreachableRows();
    keepSourceValuesTheWebLeftAlone();
    KillPoint("writeback-checked");

    // The statements.
    const QString defaults = GiveMeCriteriaForDefaultValues(context_.defaults, strTableName, true);
    const QString onDefaults =
        defaults.trimmed().isEmpty() ? QString() : defaults + QStringLiteral(" AND ");
    const QString del = QStringLiteral("DELETE FROM ") + table() +
                        QStringLiteral(" WHERE rowid IN (SELECT ") + table() +
                        QStringLiteral(".rowid FROM ") + table() + QStringLiteral(" JOIN ") +
                        tmp() + QStringLiteral(" ON ") + k + QStringLiteral(" WHERE ") +
                        onDefaults + tmp() + QStringLiteral(".[SyncStatus] = 'D')");
    QStringList assignments, insertColumns, selectList;
    for (const WriteBackColumn& c : context_.columns) {
        const QString s = map_.sourceOf(c.webName);
        if (s.isEmpty()) {
            throw CorvaneError(QStringLiteral("SyncStepCForAcces"),
                               QStringLiteral("The column ") + c.webName +
                                   QStringLiteral(" of the sync has no source column."));
        }
        if (c.sourceComputes) {
            continue;  // the source computes it: a value written there is refused
        }
        insertColumns.append(bracket(s));
        selectList.append(tmp() + QLatin1Char('.') + bracket(c.webName));
        if (!c.isKey) {
            assignments.append(bracket(s) + QStringLiteral(" = ") + tmp() + QLatin1Char('.') +
                               bracket(c.webName));
        }
    }
    const QString defaultNames = GiveMeTheDefaultValues(context_.defaults, true, false, true);
    const QString defaultValues = GiveMeTheDefaultValues(context_.defaults, false, true, true);
    if (!defaultNames.isEmpty()) {
        insertColumns.append(defaultNames);
        selectList.append(defaultValues);
    }
    // Wide tables get their changes in statements of at most 100 columns.
    QStringList updates;
    for (qsizetype from = 0; from < assignments.size(); from += 100) {
        updates.append(QStringLiteral("UPDATE ") + table() + QStringLiteral(" SET ") +
                       assignments.mid(from, 100).join(QStringLiteral(", ")) +
                       QStringLiteral(" FROM ") + tmp() + QStringLiteral(" WHERE ") + k +
                       QStringLiteral(" AND ") + onDefaults + tmp() +
                       QStringLiteral(".[SyncStatus] = 'U'"));
    }
    const QString insert = QStringLiteral("INSERT INTO ") + table() + QStringLiteral(" (") +
                           insertColumns.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") +
                           selectList.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                           tmp() + QStringLiteral(" WHERE ") + tmp() +
                           QStringLiteral(".[SyncStatus] = 'A'");

    QList<qint64> applied = applyKind(QStringLiteral("D"), {del});
    applied += applyKind(QStringLiteral("U"), updates);
    execute(QStringLiteral("DELETE FROM ") + tmp() + QStringLiteral(" WHERE SyncStatus = 'U'"));
    KillPoint("writeback-changed");  // deletions and changes are not committed yet

    // New rows are checked again against the source as it stands now.
    logReport(CheckSQLIndexes());
    applied += applyKind(QStringLiteral("A"), {insert});
    execute(QStringLiteral("DROP TABLE ") + tmp());
    // The rows written, as the statements left them, read before the commit: a program
    // writing one of them right after the commit must find its change sent at the next
    // run, not taken into the local copy as already known.
    QList<WebRow> reached = rowsOfIds(staged_, applied) + decided_;
    {
        const platform::ado::DriverLocaleScope driverLocale;
        readStoredForms(cnn_->Database(), reached);
    }
    KillPoint("writeback-applied");  // everything is applied, nothing committed yet
    if (const QString failed = settlement_.noteLocalCopy(reached); !failed.isEmpty()) {
        fail(failed);
        return;
    }
    if (!cnn_->CommitTrans()) {
        fail(QStringLiteral("Corvane - SyncStepCForAcces:") + cnn_->LastError());
        tellUser(cnn_->LastError());
        return;
    }
    committed = true;
    KillPoint("writeback-source-committed");  // the store has not noted the commit yet
    settlement_.noteSourceCommitted(reached);
    KillPoint("writeback-committed");  // local copy and web not settled yet
    identity_.writeNames();
    applied_ = std::move(reached);
}

QList<qint64> clsBack::applyKind(const QString& kind, const QStringList& statements) {
    const QList<qint64> rows = rowIdsWithStatus(kind);
    RowSavepoint savepoint(cnn_->Database(), true);
    for (const QString& sql : statements) {
        if (!executeLogged(sql)) {
            // The source refuses the whole statement for some row the checks could not
            // foresee: reported, and that kind of change applied row by row.
            WriteLog(QStringLiteral("Corvane - SyncStepCForAcces:") + lastError_ +
                         QStringLiteral("\r\n") + sql,
                     true);
            savepoint.undo();
            return applyOneByOne(kind);
        }
    }
    savepoint.keep();
    return rows;
}

QList<qint64> clsBack::applyOneByOne(const QString& kind) {
    QList<qint64> reached;
    for (const qint64 id : rowIdsWithStatus(kind)) {
        const WebRow row = workRow(id);
        // A row whose statement cannot be written costs only itself: the others are sent.
        RowStatement s;
        try {
            s = buildRowStatement(context_, kind, row.values);
        } catch (const CorvaneError& e) {
            refuseRow(keyText(row), e.description);
            continue;
        }
        if (gblnViewStatementSync) {
            WriteLog(s.text, true);
        }
        RowSavepoint savepoint(cnn_->Database(), true);
        bool refused = false;
        qint64 affected = -1;
        QString reason;
        {
            platform::ado::BoundCommand command(cnn_->Database());
            refused = !command.Execute(s.sql, s.values, s.types);
            reason = command.LastError();
            affected = command.RecordsAffected();
        }
        if (refused) {
            savepoint.undo();
            refuseRow(s.text, reason);
            continue;
        }
        savepoint.keep();
        if (kind == QLatin1String("U") && affected == 0) {
            outcome_.someRowsNotWritten = true;
            continue;
        }
        reached.append(id);
    }
    return reached;
}
