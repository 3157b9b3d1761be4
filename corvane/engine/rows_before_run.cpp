#include "corvane/engine/rows_before_run.h"

#include <sqlite3.h>
#include <QSqlError>
#include <QSqlQuery>

#include "corvane/engine/list_builders.h"
#include "corvane/shared/translation.h"
#include "platform/jet/sqlite_handle.h"
#include "platform/jet/write_transaction.h"

namespace {

// The names the statements use for one sync's local copy and its rows before.
struct Names {
    QString local;      // main.[local copy]
    QString bareLocal;  // [local copy], as a correlated subquery names the outer row
    QString before;     // [rows before], unqualified: a trigger's body names no database
    QString mainBefore;
    QString triggerStem;  // the triggers' names without their ending
    QStringList columns;  // every column but SyncStatus, bracketed
    QStringList keys;     // the key columns, bracketed
};

Names namesOf(const SyncSettings& sync) {
    Names n;
    const QString before = RowsBeforeRunTable(sync.ID_Specifica);
    n.bareLocal = bracketName(sync.ID_Specifica);
    n.local = QStringLiteral("main.") + n.bareLocal;
    n.before = bracketName(before);
    n.mainBefore = QStringLiteral("main.") + n.before;
    n.triggerStem = before;
    for (const SyncColumn& c : sync.Tabella.columns) {
        if (c.name != QLatin1String("SyncStatus")) {
            n.columns.append(bracketName(c.name));
        }
    }
    for (const QString& k : sync.primaryKeyColumns()) {
        n.keys.append(bracketName(k));
    }
    return n;
}

QString trigger(const Names& n, const char* ending) {
    return bracketName(n.triggerStem + QLatin1String(ending));
}

// `alias.column` for each of `columns`.
QString prefixed(const QString& alias, const QStringList& columns) {
    QStringList out;
    for (const QString& c : columns) {
        out.append(alias + QLatin1Char('.') + c);
    }
    return out.join(QStringLiteral(", "));
}

// Each key column of `a` equal to the same of `b`, as spelt: a row kept has its local
// row's key.
QString sameKey(const Names& n, const QString& a, const QString& b) {
    QStringList terms;
    for (const QString& k : n.keys) {
        terms.append(a + QLatin1Char('.') + k + QStringLiteral(" = ") + b + QLatin1Char('.') + k);
    }
    return terms.join(QStringLiteral(" AND "));
}

// The columns of `table` in the store, in order, joined.
QString storeColumnsOf(const QSqlDatabase& store, const QString& table) {
    QSqlQuery q(store);
    q.prepare(QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_info(?)"));
    q.addBindValue(table);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

// How many of the kept rows are the markers of a run begun ("I") or settled ("Z"), and all.
struct KeptMarkers {
    qint64 begun = 0;
    qint64 settled = 0;
    qint64 rows = 0;
};

KeptMarkers keptMarkersOf(const QSqlDatabase& store, const QString& mainBefore) {
    KeptMarkers m;
    QSqlQuery q(store);
    if (q.exec(QStringLiteral("SELECT COALESCE(SUM(SyncStatus = 'I'), 0), "
                              "COALESCE(SUM(SyncStatus = 'Z'), 0), COUNT(*) FROM ") +
               mainBefore) &&
        q.next()) {
        m.begun = q.value(0).toLongLong();
        m.settled = q.value(1).toLongLong();
        m.rows = q.value(2).toLongLong();
    }
    return m;
}

bool tableExists(const QSqlDatabase& store, const QString& table) {
    QSqlQuery q(store);
    q.prepare(QStringLiteral(
        "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    q.addBindValue(table);
    return q.exec() && q.next();
}

}  // namespace

bool RunStoreStatements(const QSqlDatabase& store, const QStringList& statements, QString* error) {
    QSqlQuery q(store);
    for (const QString& statement : statements) {
        if (!q.exec(statement)) {
            *error = q.lastError().text() + QStringLiteral("\r\n") + statement;
            return false;
        }
    }
    return true;
}

bool RunStoreStatementsTogether(const QSqlDatabase& store, const QStringList& statements,
                                QString* error) {
    QSqlError failed;
    if (!platform::jet::beginWriteTransaction(store, &failed)) {
        *error = failed.text();
        return false;
    }
    if (!RunStoreStatements(store, statements, error)) {
        QSqlDatabase(store).rollback();
        return false;
    }
    if (!QSqlDatabase(store).commit()) {
        *error = store.lastError().text();
        QSqlDatabase(store).rollback();
        return false;
    }
    return true;
}

QString RowsBeforeRunTable(const QString& syncId) {
    return QStringLiteral("SyncPrima_") + syncId;
}

bool RowsBeforeRunKept(const QSqlDatabase& store, const QString& syncId) {
    QSqlQuery q(store);
    q.prepare(QStringLiteral(
        "SELECT 1 FROM temp.sqlite_schema WHERE type = 'trigger' AND name = ? COLLATE NOCASE"));
    q.addBindValue(RowsBeforeRunTable(syncId) + QStringLiteral("_lascia"));
    return q.exec() && q.next();
}

bool RestoreRowsBeforeStoppedRun(const QSqlDatabase& store, const SyncSettings& sync,
                                 QString* error) {
    const Names n = namesOf(sync);
    if (n.keys.isEmpty()) {
        return true;
    }
    if (!sync.writesBack) {
        // Without the write-back a row holding the web's values is settled as such, and a
        // run keeps nothing. Dropped without asking first: the drop of a table that is not
        // there costs less than the question.
        return RunStoreStatements(store, {QStringLiteral("DROP TABLE IF EXISTS ") + n.mainBefore},
                                  error);
    }
    if (!tableExists(store, RowsBeforeRunTable(sync.ID_Specifica))) {
        return true;
    }
    // A run that keeps its rows marks the table begun ("I") first and settled ("Z") last,
    // each in the statement that makes it so: after a run that ended well there is nothing
    // to put back, and no transaction then.
    const KeptMarkers markers = keptMarkersOf(store, n.mainBefore);
    if (markers.begun == 0 && markers.settled > 0 && markers.rows == markers.settled) {
        return true;
    }
    if (markers.begun == 0) {
        // Neither begun nor settled: emptied or replaced since. It cannot say what a stopped
        // run put in the local copy; only a local copy all settled has nothing to lose.
        QSqlQuery unsettled(store);
        if (markers.rows > 0 ||
            !unsettled.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + n.local +
                            QStringLiteral(" WHERE SyncStatus <> 'S')")) ||
            !unsettled.next() || unsettled.value(0).toBool()) {
            *error = KeptRowsIncompleteText(RowsBeforeRunTable(sync.ID_Specifica));
            return false;
        }
        return true;
    }
    const QString back = bracketName(n.triggerStem + QStringLiteral("_ripristino"));
    const QString localRow = QStringLiteral("(SELECT 1 FROM ") + n.local +
                             QStringLiteral(" l WHERE ") +
                             sameKey(n, QStringLiteral("l"), QStringLiteral("b"));
    const QStringList statements = {
        QStringLiteral("DROP TABLE IF EXISTS temp.") + back,
        // A local row holding the web's values takes its row before back; so does a local
        // row a new web row took the place of, when nothing took its key. A row the web
        // deleted stays marked so: the exploration gives it back to the web as new if the
        // source changed it meanwhile, and the conflict rule decides; else the deletion
        // reaches the source, even where a later upload took its mark off the web.
        QStringLiteral("CREATE TEMP TABLE ") + back +
            QStringLiteral(" AS SELECT b.rowid AS kept FROM ") + n.mainBefore +
            QStringLiteral(" b WHERE b.SyncStatus <> 'N' AND (EXISTS ") + localRow +
            QStringLiteral(" AND l.SyncStatus = 'W') OR (b.SyncStatus = 'X' AND NOT "
                           "EXISTS ") +
            localRow + QStringLiteral(")))"),
        QStringLiteral("DELETE FROM ") + n.local +
            QStringLiteral(" WHERE SyncStatus = 'W' AND EXISTS (SELECT 1 FROM ") + n.mainBefore +
            QStringLiteral(" b WHERE ") + sameKey(n, QStringLiteral("b"), n.bareLocal) +
            QLatin1Char(')'),
        QStringLiteral("INSERT INTO ") + n.local + QStringLiteral(" (SyncStatus, ") +
            n.columns.join(QStringLiteral(", ")) + QStringLiteral(") SELECT 'S', ") +
            n.columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + n.mainBefore +
            QStringLiteral(" WHERE rowid IN (SELECT kept FROM temp.") + back + QLatin1Char(')'),
        QStringLiteral("DROP TABLE temp.") + back,
        QStringLiteral("DELETE FROM ") + n.mainBefore + QStringLiteral(" WHERE SyncStatus <> 'I'")};
    return RunStoreStatementsTogether(store, statements, error);
}

bool ForgetRowsBeforeRun(const QSqlDatabase& store, const QString& syncId, QString* error) {
    if (!tableExists(store, RowsBeforeRunTable(syncId))) {
        return true;
    }
    // Outside a transaction of the caller's, in one of their own: one commit (and its syncs of
    // the file) instead of one a statement.
    sqlite3* handle = platform::jet::sqliteHandle(store);
    const bool alone = handle != nullptr && sqlite3_get_autocommit(handle) != 0;
    const QString before = QStringLiteral("main.") + bracketName(RowsBeforeRunTable(syncId));
    return (alone ? RunStoreStatementsTogether : RunStoreStatements)(
        store,
        {QStringLiteral("DELETE FROM ") + before + QStringLiteral(" WHERE SyncStatus <> 'I'"),
         QStringLiteral("UPDATE ") + before +
             QStringLiteral(" SET SyncStatus = 'Z' WHERE SyncStatus = 'I'")},
        error);
}

QString KeptRowsIncompleteText(const QString& table) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                           QStringLiteral("strprimaincompleta"),
                           QStringLiteral("La tabella %1 della configurazione, che tiene le righe "
                                          "della copia locale di un'esecuzione interrotta, è stata "
                                          "svuotata o sostituita: senza di essa le modifiche della "
                                          "fonte fatte dopo l'interruzione andrebbero perse. La "
                                          "sincronizzazione non prosegue. Eliminando la tabella si "
                                          "prosegue senza."))
        .arg(table);
}

bool WatchWebChangesBeforeRun(const QSqlDatabase& store, const SyncSettings& sync, QString* error) {
    const Names n = namesOf(sync);
    QStringList newKey;
    for (const QString& k : n.keys) {
        newKey.append(QStringLiteral("new.") + k);
    }
    QStringList keyTerms;
    for (const QString& k : n.keys) {
        keyTerms.append(k + QStringLiteral(" = new.") + k);
    }
    return RunStoreStatements(
        store,
        {// A settled row a new web row of its key replaces.
         QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS ") + trigger(n, "_tolto") +
             QStringLiteral(" BEFORE DELETE ON ") + n.local +
             QStringLiteral(" WHEN old.SyncStatus = 'S' BEGIN INSERT INTO ") + n.before +
             QStringLiteral(" (SyncStatus, ") + n.columns.join(QStringLiteral(", ")) +
             QStringLiteral(") VALUES ('X', ") + prefixed(QStringLiteral("old"), n.columns) +
             QStringLiteral("); END"),
         // A web row of a key the local copy did not hold.
         QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS ") + trigger(n, "_nuovo") +
             QStringLiteral(" AFTER INSERT ON ") + n.local +
             QStringLiteral(" WHEN new.SyncStatus = 'W' AND NOT EXISTS (SELECT 1 FROM ") +
             n.before + QStringLiteral(" WHERE ") + keyTerms.join(QStringLiteral(" AND ")) +
             QStringLiteral(") BEGIN INSERT INTO ") + n.before + QStringLiteral(" (SyncStatus, ") +
             n.keys.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ('N', ") +
             newKey.join(QStringLiteral(", ")) + QStringLiteral("); END")},
        error);
}

RowsBeforeRun::RowsBeforeRun(const QSqlDatabase& store, const SyncSettings& sync)
    : store_(store), syncId_(sync.ID_Specifica) {
    const Names n = namesOf(sync);
    if (n.keys.isEmpty()) {
        return;  // a sync without a key does not run
    }
    // Made again only where it does not follow the local copy's columns, its mark of a run
    // begun with it; else that mark is set on the settled table.
    const QString table = RowsBeforeRunTable(sync.ID_Specifica);
    const QString columns = storeColumnsOf(store_, sync.ID_Specifica);
    const bool fits = !columns.isEmpty() && storeColumnsOf(store_, table) == columns;
    QSqlError failed;
    if (fits) {
        // In one transaction, for one commit.
        RunStoreStatementsTogether(
            store_,
            {QStringLiteral("DELETE FROM ") + n.mainBefore +
                 QStringLiteral(" WHERE SyncStatus NOT IN ('I', 'Z')"),
             QStringLiteral("UPDATE ") + n.mainBefore +
                 QStringLiteral(" SET SyncStatus = 'I' WHERE SyncStatus = 'Z'"),
             QStringLiteral("INSERT INTO ") + n.mainBefore +
                 QStringLiteral(" (SyncStatus) SELECT 'I' WHERE NOT EXISTS (SELECT "
                                "1 FROM ") +
                 n.mainBefore + QStringLiteral(" WHERE SyncStatus = 'I')")},
            &failure_);
    } else if (!platform::jet::beginWriteTransaction(store_, &failed)) {
        failure_ = failed.text();
    } else if (RunStoreStatements(
                   store_,
                   {QStringLiteral("DROP TABLE IF EXISTS ") + n.mainBefore,
                    QStringLiteral("CREATE TABLE ") + n.mainBefore +
                        QStringLiteral(" AS SELECT * FROM ") + n.local + QStringLiteral(" WHERE 0"),
                    QStringLiteral("CREATE INDEX main.") +
                        bracketName(n.triggerStem + QStringLiteral("_chiavi")) +
                        QStringLiteral(" ON ") + n.before + QStringLiteral(" (") +
                        n.keys.join(QStringLiteral(", ")) + QLatin1Char(')'),
                    QStringLiteral("INSERT INTO ") + n.mainBefore +
                        QStringLiteral(" (SyncStatus) VALUES ('I')")},
                   &failure_)) {
        if (!QSqlDatabase(store_).commit()) {
            failure_ = store_.lastError().text();
        }
    }
    if (!failure_.isEmpty()) {
        QSqlDatabase(store_).rollback();
        return;
    }
    RunStoreStatements(
        store_,
        {// A settled row leaving that state: only its first departure in the run counts,
         // as the run's later steps start from a state it gave the row itself.
         QStringLiteral("CREATE TEMP TRIGGER ") + trigger(n, "_lascia") +
         QStringLiteral(" BEFORE UPDATE OF SyncStatus ON ") + n.local +
         QStringLiteral(" WHEN old.SyncStatus = 'S' AND new.SyncStatus <> 'S' BEGIN "
                        "INSERT INTO ") +
         n.before + QStringLiteral(" (SyncStatus, ") + n.columns.join(QStringLiteral(", ")) +
         QStringLiteral(") VALUES (new.SyncStatus, ") + prefixed(QStringLiteral("old"), n.columns) +
         QStringLiteral("); END")},
        &failure_);
}

RowsBeforeRun::~RowsBeforeRun() {
    QSqlQuery q(store_);
    for (const char* ending : {"_lascia", "_tolto", "_nuovo"}) {
        q.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.") +
               bracketName(RowsBeforeRunTable(syncId_) + QLatin1String(ending)));
    }
}
