#include "corvane/engine/exploration.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <vector>

#include <sqlite3.h>

#include "corvane/engine/direct_source_copy.h"
#include "corvane/engine/duplicated_keys.h"
#include "corvane/engine/empty_source_guard.h"
#include "corvane/engine/engine_globals.h"
#include "corvane/engine/exploration_marks.h"
#include "corvane/engine/exploration_sql.h"
#include "corvane/engine/freed_twins.h"
#include "corvane/engine/key_cleanup.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/shared_web_rows.h"
#include "corvane/engine/source_export.h"
#include "corvane/engine/sqlite_rows.h"
#include "corvane/engine/temp_table_load.h"
#include "corvane/engine/text_source.h"
#include "corvane/engine/unheld_texts.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/run_tally.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/clock/clock.h"
#include "platform/jet/catalog.h"
#include "platform/jet/sqlite_handle.h"
#include "platform/jet/write_transaction.h"

namespace {

QString progress(const char* key, const QString& italian) {
    const QString text = TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                                         QLatin1String(key), italian);
    WriteLog(text);
    return text;
}

// Work-table rows per window of a statement run window by window: a few hundred kilobytes
// of SQLite's own memory per window.
constexpr qint64 kRowsPerWindow = 50000;
qint64 rowsPerWindow = kRowsPerWindow;

struct StepFailure {
    QString text;
};

class Runner {
  public:
    explicit Runner(const QSqlDatabase& store) : store_(store), query_(store) {}
    const QSqlDatabase& store() const { return store_; }
    void run(const QString& statement) {
        if (!query_.exec(statement)) {
            fail(query_, statement);
        }
        query_.finish();
    }
    // Runs a statement over the work table window by window of rowsPerWindow rows, all
    // windows or none. The windows follow the rowids the table has, which may lie far
    // apart (a key that is the rowid).
    void runByWindows(const std::function<QString(qint64, qint64)>& statement,
                      const QString& rowidsInOrder) {
        if (!query_.exec(rowidsInOrder)) {
            fail(query_, rowidsInOrder);
        }
        std::vector<std::pair<qint64, qint64>> windows;
        for (qint64 row = 0; query_.next(); ++row) {
            const qint64 rowid = query_.value(0).toLongLong();
            if (row % rowsPerWindow == 0) {
                windows.emplace_back(rowid, rowid);
            } else {
                windows.back().second = rowid;
            }
        }
        query_.finish();
        allOrNothing(QStringLiteral("exploration_windows"), [&] {
            for (const auto& [first, last] : windows) {
                run(statement(first, last));
            }
        });
    }
    // Runs `body` inside a savepoint of that name: everything it changed stays, or, when it
    // throws, nothing does.
    // Outside a transaction it takes the store's write lock at once, so that another run's
    // write makes it wait rather than fail.
    void allOrNothing(const QString& name, const std::function<void()>& body) {
        platform::jet::WriteSavepoint savepoint(store_, name);
        if (!savepoint.isOpen()) {
            failWith(savepoint.error(), QStringLiteral("savepoint ") + name);
        }
        body();  // a throw leaves the savepoint to roll back
        if (!savepoint.release()) {
            failWith(savepoint.error(), QStringLiteral("release ") + name);
        }
    }
    bool answersOne(const QString& statement) {
        if (!query_.exec(statement)) {
            fail(query_, statement);
        }
        const bool one = query_.next() && query_.value(0).toLongLong() == 1;
        query_.finish();
        return one;
    }

  private:
    [[noreturn]] static void fail(const QSqlQuery& query, const QString& statement) {
        failWith(query.lastError().text(), statement);
    }
    [[noreturn]] static void failWith(const QString& reason, const QString& statement) {
        throw StepFailure{QStringLiteral("Corvane - SyncStepA_optimized() - ") + reason +
                          QStringLiteral(" (") + QString::number(kDefaultErrorNumber) +
                          QStringLiteral(")\r\n") + statement};
    }

    QSqlDatabase store_;
    QSqlQuery query_;
};

// A setting of the store's connection changed for as long as the object lives, then given
// back as it was.
class ConnectionSetting {
  public:
    ConnectionSetting(const QSqlDatabase& store, const QString& pragma, const QString& value)
        : store_(store), pragma_(QStringLiteral("pragma ") + pragma) {
        QSqlQuery query(store_);
        if (query.exec(pragma_) && query.next()) {
            was_ = query.value(0).toString();
        }
        query.finish();
        // secure_delete reads back as 2 but is set back only by its name.
        if (pragma.endsWith(QLatin1String("secure_delete")) && was_ == QLatin1String("2")) {
            was_ = QStringLiteral("fast");
        }
        if (!was_.isEmpty()) {
            query.exec(pragma_ + QStringLiteral(" = ") + value);
        }
    }
    ~ConnectionSetting() {
        if (!was_.isEmpty()) {
            QSqlQuery(store_).exec(pragma_ + QStringLiteral(" = ") + was_);
        }
    }
    ConnectionSetting(const ConnectionSetting&) = delete;
    ConnectionSetting& operator=(const ConnectionSetting&) = delete;

  private:
    QSqlDatabase store_;
    QString pragma_;
    QString was_;
};

bool directCopyAllowed = true;
bool keysSeenTrusted = true;

// The work table, made afresh with the local copy's columns and declared types; when
// `keyed` and the key allows it, with the key as its rowid. True when it is so keyed.
class WorkTable {
  public:
    WorkTable(Runner& runner, const ExplorationNames& names, QStringList declared)
        : runner_(runner), names_(names), declared_(std::move(declared)) {}

    bool make(bool keyed) {
        const ExplorationDialect& dialect = sqliteExplorationDialect();
        dropOldTable(dialect);
        if (keyed) {
            if (const auto statement = sqliteWorkTableKeyedByRowid(names_, declared_)) {
                runner_.run(*statement);
                return true;
            }
        }
        for (const QString& statement : dialect.createWorkTable(names_, declared_)) {
            runner_.run(statement);
        }
        return false;
    }

  private:
    void dropOldTable(const ExplorationDialect& dialect) {
        dropTemporaryTable(runner_.store(), dialect.dropWorkTable(names_));
    }

    Runner& runner_;
    const ExplorationNames& names_;
    const QStringList declared_;
};

// The exploration's marks in the local copy: in one pass when the store allows it, else by
// the phase statements; an empty local copy takes every source row as new, at once. Gives
// the local rows gone from the source or deleted on the web that met no source row, when
// the marks were made in one pass; nothing when the phase statements made them.
std::optional<std::vector<qint64>> markLocalCopy(Runner& runner, const ExplorationNames& names,
                                                 const ExplorationStatements& s, bool localRows) {
    if (localRows) {
        QString failure;
        std::vector<qint64> leftTheSource;
        switch (markLocalCopyInOnePass(names, runner.store(), failure, &leftTheSource)) {
            case MarksInOnePass::Marked:
                progress("strmsg18", QStringLiteral("Pulizia locale del database ..."));
                progress("strmsg19", QStringLiteral("Esplorando per i record modificati..."));
                progress("strmsg20", QStringLiteral("Esplorando per i record cancellati..."));
                progress("strmsg21", QStringLiteral("Esplorando per i nuovi record..."));
                return leftTheSource;
            case MarksInOnePass::Failed:
                throw StepFailure{QStringLiteral("Corvane - SyncStepA_optimized() - ") + failure +
                                  QStringLiteral(" (") + QString::number(kDefaultErrorNumber) +
                                  QLatin1Char(')')};
            case MarksInOnePass::GivenWay:
                break;
        }
    }
    progress("strmsg18", QStringLiteral("Pulizia locale del database ..."));
    runner.run(s.clearUnsent);
    progress("strmsg19", QStringLiteral("Esplorando per i record modificati..."));
    for (const QStringList& group : s.changedGroups) {
        for (const QString& statement : group) {
            runner.run(statement);
        }
    }
    progress("strmsg20", QStringLiteral("Esplorando per i record cancellati..."));
    runner.run(s.deleted);
    progress("strmsg21", QStringLiteral("Esplorando per i nuovi record..."));
    for (const QString& statement : s.reappearingGroups) {
        runner.run(statement);
    }
    if (!s.localCopyHasRows.isEmpty() && !runner.answersOne(s.localCopyHasRows)) {
        runner.run(s.newRowsIntoEmptyCopy);
    } else {
        for (qsizetype i = 0; i < s.newRows.size(); ++i) {
            if (i == 0 && s.newRowsWindow) {
                runner.runByWindows(s.newRowsWindow, s.workRowids);
            } else {
                runner.run(s.newRows[i]);
            }
        }
    }
    if (!localRows) {
        return std::vector<qint64>{};
    }
    return std::nullopt;
}

QString loadRowsIntoWorkTable(const SyncSettings& sync, const ExplorationPlace& place,
                              const QString& textFolder, const QString& tableFile,
                              WorkTable& workTable, bool keyed, UnheldTextNotes& unheld) {
    if (sync.IsTxtSync == 1) {
        return loadTextFileIntoTemporaryTable(sync, place.store, textFolder, tableFile, SCHEMA_FILE,
                                              place.workTable, &unheld);
    }
    if (directCopyAllowed) {
        QString error;
        KeysSeen keysSeen = KeysSeen::Unknown;
        int longestTextKey = -1;
        DirectCopy copy =
            copySourceIntoWorkTable(sync, *place.source, place.store, place.workTable, error, keyed,
                                    &keysSeen, &longestTextKey, &unheld);
        if (keyed && copy == DirectCopy::Copied) {
            // Its rowid is its key: one value a row, never Null, never twice. Nothing is
            // left out, and no index is needed.
            gblnSomeRowsSkipped = false;
            return {};
        }
        if (keyed && copy != DirectCopy::Failed) {
            workTable.make(false);
            if (copy == DirectCopy::KeyOutOfOrder) {
                copy = copySourceIntoWorkTable(sync, *place.source, place.store, place.workTable,
                                               error, false, &keysSeen, &longestTextKey, &unheld);
            }
        }
        switch (copy) {
            case DirectCopy::Copied:
                return keySourceRowsInWorkTable(sync, place.store, place.workTable,
                                                keysSeenTrusted ? keysSeen : KeysSeen::Unknown,
                                                longestTextKey, &unheld);
            case DirectCopy::Failed:
                return error;
            case DirectCopy::GivenWay:
            case DirectCopy::KeyOutOfOrder:
                break;
        }
    }
    if (QString error = saveRecordsetSourceIntoTextFile(sync, *place.source, place.runFolder,
                                                        TMP_DB_FILE, SCHEMA_FILE, &unheld);
        !error.isEmpty()) {
        return error;
    }
    return loadTextFileIntoTemporaryTable(sync, place.store, textFolder, tableFile, SCHEMA_FILE,
                                          place.workTable, &unheld);
}

QString loadSourceIntoWorkTable(const SyncSettings& sync, const ExplorationPlace& place,
                                const QString& textFolder, const QString& tableFile,
                                WorkTable& workTable, bool keyed, UnheldTextNotes& unheld) {
    QString error =
        loadRowsIntoWorkTable(sync, place, textFolder, tableFile, workTable, keyed, unheld);
    // A web table the site made holds its texts to its own lengths: a longer value is never
    // sent cut, nor fails the whole upload; its row waits until the source is put right.
    if (error.isEmpty() && !sync.webTextLengths.isEmpty()) {
        setAsideOverlongTextRows(place.store, sync.primaryKeyColumns(), place.workTable,
                                 sync.webTextLengths, sync.ID_Specifica, &error);
    }
    return error;
}

// Names the noted values whose rows the run sends: the local rows the marks made new or
// changed ("A", "U") that meet the work-table row the value went to. A work table's rows
// keep their rowids through the marks and the clean-up of its keys. The clean-up may put
// the local copy's rows of a key left out in its place under a rowid a deleted row had;
// those rows stand as the local copy holds them, so the marks leave them unsent and no
// value is named for them.
void nameSentUnheldTexts(UnheldTextNotes& unheld, const ExplorationNames& names,
                         const QSqlDatabase& store) {
    if (unheld.isEmpty()) {
        return;
    }
    sqlite3* db = platform::jet::sqliteHandle(store);
    SqliteStatement sent;
    if (db == nullptr ||
        !sent.prepare(
            db, (QStringLiteral("select 1 from ") + names.workTable + QStringLiteral(" join ") +
                 bracketName(names.table) + QStringLiteral(" on ") + sqliteKeyJoin(names) +
                 QStringLiteral(" where ") + names.workTable + QStringLiteral(".rowid = ? and ") +
                 bracketName(names.table) + QStringLiteral(".SyncStatus in ('A', 'U')"))
                    .toUtf8())) {
        throw StepFailure{QStringLiteral("Corvane - SyncStepA_optimized() - ") +
                          (db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString()) +
                          QStringLiteral(" (") + QString::number(kDefaultErrorNumber) +
                          QLatin1Char(')')};
    }
    // Each row is looked up once, however many of its values were noted, all in one read
    // of the store: a look-up of its own would take and give back the store's locks. A run
    // that sends nothing looks up none.
    std::vector<qint64> sentRows;
    const bool oneRead =
        sqlite3_exec(db, "SAVEPOINT unheld_rows", nullptr, nullptr, nullptr) == SQLITE_OK;
    SqliteStatement anySent;
    const bool sendsSome =
        !anySent.prepare(db, (QStringLiteral("select 1 from ") + bracketName(names.table) +
                              QStringLiteral(" where SyncStatus in ('A', 'U') limit 1"))
                                 .toUtf8()) ||
        sqlite3_step(anySent.get()) == SQLITE_ROW;
    sqlite3_reset(anySent.get());
    for (const qint64 row : sendsSome ? unheld.rows() : std::vector<qint64>()) {
        sqlite3_bind_int64(sent.get(), 1, row);
        if (sqlite3_step(sent.get()) == SQLITE_ROW) {
            sentRows.push_back(row);
        }
        sqlite3_reset(sent.get());
    }
    if (oneRead) {
        sqlite3_exec(db, "RELEASE unheld_rows", nullptr, nullptr, nullptr);
    }
    unheld.nameSent(names.table, [&](qint64 row) {
        return std::binary_search(sentRows.begin(), sentRows.end(), row);
    });
}

}  // namespace

void dropTemporaryTable(const QSqlDatabase& store, const QString& dropStatement) {
    const ConnectionSetting freedPagesKept(store, QStringLiteral("temp.secure_delete"),
                                           QStringLiteral("fast"));
    QSqlQuery(store).exec(dropStatement);
}

void setDirectSourceCopyForTesting(bool allowed) {
    directCopyAllowed = allowed;
}

void setCopiedKeysTrustedForTesting(bool trusted) {
    keysSeenTrusted = trusted;
}

void setExplorationWindowRowsForTesting(qint64 rows) {
    rowsPerWindow = rows > 0 ? rows : kRowsPerWindow;
}

void SyncStepA_optimized(const SyncSettings& sync, const ExplorationPlace& place,
                         QString& errorText) {
    errorText.clear();
    const QString T = sync.ID_Specifica;
    // What an earlier run noted of the source's duplicated keys is not this source's now: a
    // load whose keys show no duplicate never looks for them.
    ForgetDuplicatedKeys(T);
    ForgetTwinRows(T);
    try {
        SetStatusBar(
            progress("strmsg15",
                     QStringLiteral("Iniziando la procedura di esplorazione della sorgente di "
                                    "dati originale...")),
            0);
        const QStringList keys = sync.primaryKeyColumns();
        if (keys.isEmpty()) {
            throw StepFailure{
                QStringLiteral(
                    "Corvane - SyncStepA_optimized() - the table %1 has no primary key (%2)")
                    .arg(T)
                    .arg(kDefaultErrorNumber)};
        }
        // 1. A text-file source is made ready to read.
        QString textFolder = place.runFolder;
        QString tableFile = TMP_DB_FILE;
        if (sync.IsTxtSync == 1) {
            QString readFolder;
            if (!prepareTextFileSource(sync, place.configuration, place.runFolder, place.silent,
                                       errorText, readFolder, tableFile)) {
                if (errorText.isEmpty()) {
                    errorText =
                        QStringLiteral(
                            "Corvane - SyncStepA_optimized() - prepareTextFileSource() failed (%1)")
                            .arg(kDefaultErrorNumber);
                }
                return;
            }
            textFolder = readFolder;
        } else {
            progress("strmsg16", QStringLiteral("Dati protetti da datasource originale..."));
            if (!place.source) {
                errorText =
                    QStringLiteral(
                        "Corvane - SyncStepA_optimized() - the data source %1 is not open: %2 (%3)")
                        .arg(sync.NomeFonte, place.sourceFailure)
                        .arg(kDefaultErrorNumber);
                return;
            }
        }

        // 2. A fresh work table with the local copy's columns and types.
        const ExplorationNames names = explorationNames(sync, place.workTable);
        QString error;
        const auto local = platform::jet::describeTable(place.store, T, &error);
        if (!local) {
            throw StepFailure{QStringLiteral("Corvane - SyncStepA_optimized() - ") + error};
        }
        QStringList declared;
        for (const QString& c : names.allColumns) {
            const auto* column = local->column(c);
            declared.append(column ? column->declaredType : QString());
        }
        const ExplorationDialect& dialect = sqliteExplorationDialect();
        Runner runner(place.store);
        // The exploration reads the work table several times over: with the temporary
        // database's usual 2 MB of pages, a second run of 100,000 rows reads most of it back
        // from the file at each pass.
        const ConnectionSetting cache(place.store, QStringLiteral("temp.cache_size"),
                                      QStringLiteral("-16384"));
        WorkTable workTable(runner, names, declared);
        // A source read straight from its connection may give its key in rising order.
        const bool keyed = workTable.make(sync.IsTxtSync != 1 && directCopyAllowed);

        // 3. The load: a database source the store can read itself straight from its
        // connection, any other through the export file.
        progress("strmsg17",
                 QStringLiteral("Dati di caricamento da datasource originale nella base di dati "
                                "dell'applicazione..."));
        if (gblnTrace) {
            WriteLog(QStringLiteral("The time before loading data in temporary table is ") +
                     platform::clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        }
        UnheldTextNotes unheld;
        // Set again by each row the load leaves out: an empty work table with none left out
        // is a source that gave no row.
        gblnSomeRowsSkipped = false;
        const qint64 leftOutBefore = CurrentRunTally().rowsLeftOut;
        errorText =
            loadSourceIntoWorkTable(sync, place, textFolder, tableFile, workTable, keyed, unheld);
        if (gblnTrace) {
            WriteLog(QStringLiteral("The time after loading data in temporary table is ") +
                     platform::clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        }
        if (!errorText.isEmpty()) {
            return;
        }
        errorText = EmptySourceRefusal(place.store, sync, place.workTable,
                                       CurrentRunTally().rowsLeftOut - leftOutBefore,
                                       place.silent);
        // A run from the window is refused there only by the operator's No.
        if (!errorText.isEmpty() && !place.silent && place.operatorStopped) {
            place.operatorStopped();
        }
        if (errorText.isEmpty() && place.sourceRead) {
            errorText = place.sourceRead();
        }
        if (!errorText.isEmpty()) {
            return;
        }

        // 4. The phases.
        const ExplorationStatements s = dialect.statements(names);
        // The marks of a run all at once: a run stopped half-way must not leave rows it
        // cleared without their new marks, nor some changes marked and others not.
        runner.allOrNothing(QStringLiteral("exploration_marks"), [&] {
            // A local copy with rows is marked in one pass when the store allows it; an
            // empty one takes every source row as new, at once.
            const bool localRows =
                s.localCopyHasRows.isEmpty() || runner.answersOne(s.localCopyHasRows);
            const auto leftTheSource = markLocalCopy(runner, names, s, localRows);
            if (!leftTheSource || !leftTheSource->empty()) {
                if (const QString failure = keepWebRowsStillNeeded(
                        place.store, names, leftTheSource ? &*leftTheSource : nullptr);
                    !failure.isEmpty()) {
                    throw StepFailure{QStringLiteral("Corvane - SyncStepA_optimized() - ") +
                                      failure + QStringLiteral(" (") +
                                      QString::number(kDefaultErrorNumber) + QLatin1Char(')')};
                }
            }
        });
        nameSentUnheldTexts(unheld, names, place.store);
        SetStatusBar(
            progress("strmsg22",
                     QStringLiteral("Terminata correttamente la procedura di esplorazione della "
                                    "sorgente di dati originale.")),
            0);
    } catch (const StepFailure& failure) {
        if (errorText.isEmpty()) {
            errorText = failure.text;
        }
    } catch (const std::exception& e) {
        if (errorText.isEmpty()) {
            errorText = QStringLiteral("Corvane - SyncStepA_optimized() - ") +
                        QString::fromUtf8(e.what()) + QStringLiteral(" (") +
                        QString::number(kDefaultErrorNumber) + QLatin1Char(')');
        }
    }
}
