/*
 * Copies sync definitions and their tables from another SQLite configuration file into the
 * application's own. load opens the file on a private read-only connection and lists the syncs
 * whose names are not in use here. importTicked then attaches the same file to the configuration
 * connection, so that plain Insert ... Select statements can cross between the two, and runs
 * importOne for each ticked sync in a transaction of its own. path_ links the two phases: load
 * sets it on success, and importTicked refuses to run while it is empty. After an import the list
 * is read again, so the syncs taken over drop out of it.
 */
#include "corvane/tools/sync_import.h"
#include "corvane/shared/config_queries.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>

#include "corvane/model/engine_services.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"
#include "platform/jet/write_transaction.h"

namespace corvane::tools {
namespace {

// The schema name under which the other file is attached; the copying helpers and importOne build
// their statements on it, so they work only while an Attached object lives. SQLite refuses a
// second attachment under the same name on one connection.
const QString kAlias = QStringLiteral("importsrc");
const QString kGeneric = QStringLiteral("GenericDatabase");

QString bracketed(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + escaped + QLatin1Char(']');
}

// Null, 0 and negative numbers count as not set; 1 counts as set. The TypeS test in load differs:
// it takes any non-zero number.
bool flagSet(const QVariant& value) {
    return !value.isNull() && value.toDouble() > 0;
}

// A statement on the configuration database, failing with the database's own words.
class Statements {
  public:
    // QSqlDatabase is a handle, so the copy kept here is the same connection, and the statements
    // take part in whatever transaction the caller has begun on it.
    explicit Statements(QSqlDatabase db) : db_(std::move(db)) {}

    // The values are bound by position, so they must come in the order of the question marks in
    // the text. error_ keeps the last failure and is not reset by a success; read it right after a
    // false answer.
    bool run(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery query(db_);
        if (!query.prepare(sql)) {
            error_ = query.lastError().text();
            return false;
        }
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        if (!query.exec()) {
            error_ = query.lastError().text();
            return false;
        }
        return true;
    }

    // The first column of the first row, invalid when there is none.
    QVariant single(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            error_ = query.lastError().text();
            return {};
        }
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        // A failed statement and an empty result both come back as an invalid value, which toInt
        // turns into 0 and toString into an empty string.
        if (!query.exec() || !query.next()) {
            error_ = query.lastError().text();
            return {};
        }
        return query.value(0);
    }

    // The columns of a table of schema `schema`, in stored order; empty when it has none.
    QStringList columns(const QString& schema, const QString& table) {
        QStringList names;
        QSqlQuery query(db_);
        if (query.exec(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".table_info(") +
                       SqlText(table) + QLatin1Char(')'))) {
            while (query.next()) {
                // In a table_info row, column 0 is the column's position and column 1 its name.
                names << query.value(1).toString();
            }
        }
        return names;
    }

    // SQLite matches table names without regard to ASCII letter case, hence the nocase comparison:
    // an existing "clienti" would also block the creation of "Clienti".
    bool tableExists(const QString& schema, const QString& table) {
        return single(QStringLiteral("Select count(*) from ") + schema +
                          QStringLiteral(".sqlite_schema where type = 'table' and name = ? "
                                         "collate nocase"),
                      {table})
                   .toInt() > 0;
    }

    const QString& error() const { return error_; }

  private:
    QSqlDatabase db_;
    QString error_;
};

QString columnList(const QStringList& columns) {
    QStringList bracketedColumns;
    for (const QString& column : columns) {
        bracketedColumns << bracketed(column);
    }
    return bracketedColumns.join(QLatin1Char(','));
}

// The configuration database's own connection, with the other file attached read-only for
// as long as this object lives.
class Attached {
  public:
    // The path is turned into a file URI because mode=ro can only be given that way; this relies
    // on URI names being enabled on the connection. Full encoding keeps a ? or # in a folder name
    // from being read as the end of the path.
    Attached(QSqlDatabase db, const QString& path) : db_(std::move(db)) {
        QUrl url = QUrl::fromLocalFile(path);
        url.setQuery(QStringLiteral("mode=ro"));
        QSqlQuery query(db_);
        ok_ =
            query.exec(QStringLiteral("ATTACH DATABASE ") +
                       SqlText(url.toString(QUrl::FullyEncoded)) + QStringLiteral(" AS ") + kAlias);
        error_ = query.lastError().text();
    }
    ~Attached() {
        // Detaching is skipped when the attachment failed. Copying is ruled out below because a
        // second object would detach the same alias again.
        if (ok_) {
            QSqlQuery(db_).exec(QStringLiteral("DETACH DATABASE ") + kAlias);
        }
    }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;
    bool ok() const { return ok_; }
    const QString& error() const { return error_; }

  private:
    QSqlDatabase db_;
    bool ok_ = false;
    QString error_;
};

// Copies table `name` of the other file: its statement as written there (types, key,
// defaults) under its own name here, then its rows.
bool copyTable(Statements& sql, const QString& name, QString& problem) {
    // The stored statement is reused from its first parenthesis on, with a new head: CREATE TABLE
    // "Clienti" (Id INTEGER PRIMARY KEY) becomes CREATE TABLE main.[Clienti] (Id INTEGER PRIMARY
    // KEY). Since the new table has the same columns in the same order, Select * can fill it.
    // Indexes made by separate CREATE INDEX statements are not part of this text.
    const QString create =
        sql.single(QStringLiteral("Select sql from ") + kAlias +
                       QStringLiteral(".sqlite_schema where type = 'table' and name = ?"),
                   {name})
            .toString();
    const qsizetype open = create.indexOf(QLatin1Char('('));
    if (create.isEmpty() || open < 0) {
        problem = QStringLiteral("the table %1 is missing from the other database").arg(name);
        return false;
    }
    if (!sql.run(QStringLiteral("CREATE TABLE main.") + bracketed(name) + QLatin1Char(' ') +
                 create.mid(open)) ||
        !sql.run(QStringLiteral("Insert into main.") + bracketed(name) +
                 QStringLiteral(" Select * from ") + kAlias + QLatin1Char('.') + bracketed(name))) {
        problem = sql.error();
        return false;
    }
    return true;
}

// Copies the rows of `table` that belong to the sync, with the other file's columns.
bool copyRows(Statements& sql, const QString& table, const QString& syncName, QString& problem) {
    const QStringList columns = sql.columns(kAlias, table);
    if (columns.isEmpty()) {
        problem = QStringLiteral("the table %1 is missing from the other database").arg(table);
        return false;
    }
    const QString list = columnList(columns);
    // The target table is one that many syncs share and that exists here already, so columns are
    // matched by name and may stand in another order. A column that the table here lacks makes the
    // insert fail, and with it the sync.
    if (!sql.run(QStringLiteral("Insert into main.") + bracketed(table) + QStringLiteral(" (") +
                     list + QStringLiteral(") Select ") + list + QStringLiteral(" from ") + kAlias +
                     QLatin1Char('.') + bracketed(table) + QStringLiteral(" where ID_Oggetto = ?"),
                 {syncName})) {
        problem = sql.error();
        return false;
    }
    return true;
}

}  // namespace

// The kind is set even when the answer is false. An e-commerce sync is offered just when it is a
// text sync too; for the others, either flag gives TextOrWebProduct, and importOne reads the flags
// again to tell the two apart.
bool KindOfImportableSync(bool typeS, bool txtSync, bool ziduru, ImportKind& kind) {
    if (typeS) {
        kind = ImportKind::ECommerceText;
        return txtSync;
    }
    kind = txtSync || ziduru ? ImportKind::TextOrWebProduct : ImportKind::DatabaseSync;
    return true;
}

// Qt keeps connection names for the whole process, so each object gets a unique one; with a shared
// name, a second object would replace the first one's connection.
SyncImport::SyncImport()
    : connectionName_(QStringLiteral("syncimport-") +
                      QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

SyncImport::~SyncImport() {
    if (QSqlDatabase::contains(connectionName_)) {
        // The false argument keeps Qt from opening the connection just to close it. The temporary
        // handle is gone when the statement ends, as removeDatabase requires that nothing still
        // uses the connection.
        QSqlDatabase::database(connectionName_, false).close();
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

bool SyncImport::isOpen() const {
    return QSqlDatabase::contains(connectionName_) &&
           QSqlDatabase::database(connectionName_, false).isOpen();
}

// By value: after an import the list is read again from path_ itself, which this clears.
bool SyncImport::load(QString path) {
    if (QSqlDatabase::contains(connectionName_)) {
        QSqlDatabase::database(connectionName_, false).close();
        QSqlDatabase::removeDatabase(connectionName_);
    }
    // Cleared before the attempt: when the file cannot be opened, the old list stays but
    // importTicked refuses to run on it.
    path_.clear();
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        other.setDatabaseName(path);
        // SQLite reads a file's content at the first statement, not when opening it, so a file of
        // another format gets past open() and is found out by the query in the condition below.
        other.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // A file that is not a configuration database reads as one that cannot be opened.
        if (!QFileInfo::exists(path) || !other.open() ||
            !QSqlQuery(other).exec(QStringLiteral("Select ID_Oggetto from PRG_Specifiche"))) {
            other.close();
            return false;
        }
    }
    path_ = path;
    syncs_.clear();
    // Names already in use here, to be left out of the list. Without a configuration connection
    // nothing is filtered.
    QStringList local;
    if (gcnnLocale) {
        QSqlQuery names(gcnnLocale->Database());
        if (names.exec(QStringLiteral("Select ID_Oggetto from PRG_Specifiche"))) {
            while (names.next()) {
                local << names.value(0).toString();
            }
        }
    }
    QSqlQuery rows(QSqlDatabase::database(connectionName_, false));
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("Select * from PRG_Specifiche"))) {
        return true;
    }
    const QSqlRecord record = rows.record();
    // A column that the other file's table lacks has index -1 and reads as a flag not set, so
    // files without it can still be listed.
    const auto flag = [&rows, &record](const char* column) {
        const int at = record.indexOf(QString::fromLatin1(column));
        return at >= 0 && flagSet(rows.value(at));
    };
    while (rows.next()) {
        const QString name = rows.value(QStringLiteral("ID_Oggetto")).toString();
        if (local.contains(name, Qt::CaseInsensitive)) {
            continue;
        }
        const int typeAt = record.indexOf(QStringLiteral("TypeS"));
        const bool typeS =
            typeAt >= 0 && !rows.value(typeAt).isNull() && rows.value(typeAt).toInt() != 0;
        ImportKind kind;
        if (KindOfImportableSync(typeS, flag("IsTxtSync"), flag("IsZIDuru"), kind)) {
            syncs_.push_back({name, kind, false});
        }
    }
    return true;
}

// Makes sure the generic data source exists, creating it in the group of the chosen source when it
// is missing. This runs before the sync's transaction begins, so a source created here stays even
// if the sync then fails. Exceptions from the model end here and become the text in `problem`.
bool SyncImport::ensureGenericSource(const QString& targetSource, QString& problem) {
    Statements sql(gcnnLocale->Database());
    if (sql.single(QStringLiteral("Select count(*) from PRG_Fonti where ID_Fonte = ?"), {kGeneric})
            .toInt() > 0) {
        return true;
    }
    try {
        if (!gobjGruppi) {
            problem = QStringLiteral("the configuration is not loaded");
            return false;
        }
        const QString group = gobjGruppi->IdentificaGruppo(targetSource);
        gobjGruppi->Item(group).FontiDati().Crea(kGeneric, group, QStringLiteral("Generic"), {}, {},
                                                 true, {}, {}, {}, {}, {}, false);
        return true;
    } catch (const CorvaneError& error) {
        problem = error.description;
        return false;
    } catch (const std::exception& error) {
        problem = QString::fromUtf8(error.what());
        return false;
    }
}

// Expects the other file attached and a write transaction open. It returns at the first failure
// without undoing anything; the caller's rollback removes what was already written.
bool SyncImport::importOne(const ImportableSync& sync, const QString& targetSource,
                           QString& problem) {
    Statements sql(gcnnLocale->Database());
    const QString& name = sync.name;
    const QString shadow = QStringLiteral("Sync_") + name;
    // load left out the names in use when it read the list, but that can have changed since: the
    // other file may hold "Clienti" and "CLIENTI", and once the first is imported the second
    // clashes here.
    if (sql.single(QStringLiteral("Select count(*) from main.PRG_Specifiche where ID_Oggetto = ? "
                                  "collate nocase"),
                   {name})
            .toInt() > 0) {
        problem = QStringLiteral("a sync of that name exists already");
        return false;
    }
    for (const QString& table : {name, shadow}) {
        if (sql.tableExists(QStringLiteral("main"), table)) {
            problem = QStringLiteral("the table %1 exists already").arg(table);
            return false;
        }
    }
    const QVariant ziduru = sql.single(QStringLiteral("Select IsZIDuru from ") + kAlias +
                                           QStringLiteral(".PRG_Specifiche where ID_Oggetto = ?"),
                                       {name});
    const QVariant txt = sql.single(QStringLiteral("Select IsTxtSync from ") + kAlias +
                                        QStringLiteral(".PRG_Specifiche where ID_Oggetto = ?"),
                                    {name});
    const bool webProduct = flagSet(ziduru);
    const bool textFlag = flagSet(txt);

    // The definition row, bound to the chosen data source (an e-commerce text sync always to
    // the generic one).
    const QStringList columns = sql.columns(kAlias, QStringLiteral("PRG_Specifiche"));
    // Runs parallel to `columns`, with a placeholder where the data source stands: ID_Oggetto,
    // Cod_Fonte, TypeS gives [ID_Oggetto],? as Cod_Fonte,[TypeS]. The other columns are taken over
    // as they are.
    QStringList selected;
    for (const QString& column : columns) {
        if (column.compare(QLatin1String("Cod_Fonte"), Qt::CaseInsensitive) == 0) {
            selected << QStringLiteral("? as Cod_Fonte");
        } else {
            selected << bracketed(column);
        }
    }
    const QString source = sync.kind == ImportKind::ECommerceText ? kGeneric : targetSource;
    QVariantList values;
    // The placeholder in the select list comes before the one in the where clause, so the source
    // is bound first. Without a Cod_Fonte column there is just one placeholder, and an extra value
    // would make the statement fail.
    if (columns.contains(QStringLiteral("Cod_Fonte"), Qt::CaseInsensitive)) {
        values << source;
    }
    values << name;
    if (!sql.run(QStringLiteral("Insert into main.PRG_Specifiche (") + columnList(columns) +
                     QStringLiteral(") Select ") + selected.join(QLatin1Char(',')) +
                     QStringLiteral(" from ") + kAlias +
                     QStringLiteral(".PRG_Specifiche where ID_Oggetto = ?"),
                 values)) {
        problem = sql.error();
        return false;
    }
    if (!copyTable(sql, name, problem) || !copyTable(sql, shadow, problem)) {
        return false;
    }
    // The text flag is looked at first: a sync with both flags set gets its text specification
    // rows and not the Prg_As ones. E-commerce text syncs take this branch too, as they are listed
    // only with the text flag set. A plain database sync needs nothing beyond its two tables.
    if (textFlag) {
        return copyRows(sql, QStringLiteral("PRG_TxtSpecification"), name, problem) &&
               copyRows(sql, QStringLiteral("PRG_TxtCampi"), name, problem);
    }
    if (webProduct) {
        return copyRows(sql, QStringLiteral("Prg_As"), name, problem) &&
               copyRows(sql, QStringLiteral("Prg_As_Q"), name, problem);
    }
    return true;
}

bool SyncImport::importTicked(const QString& targetSource, QStringList& problems) {
    if (!gcnnLocale || path_.isEmpty()) {
        problems << QStringLiteral("no database to import from is open");
        return false;
    }
    bool anyLeft = false;
    {
        QSqlDatabase db = gcnnLocale->Database();
        for (ImportableSync& sync : syncs_) {
            if (!sync.ticked) {
                continue;
            }
            QString problem;
            if (sync.kind == ImportKind::ECommerceText &&
                !ensureGenericSource(targetSource, problem)) {
                // This failure is reported but does not stop the import. `problem` is emptied so
                // that a later line carries the import's own error; one sync can thus give two
                // lines.
                problems << sync.name + QStringLiteral(": ") + problem;
                problem.clear();
            }
            // One sync, one transaction: a failure half-way leaves nothing of it behind.
            Attached attached(db, path_);
            bool imported = false;
            QSqlError notBegun;
            if (!attached.ok()) {
                problem = attached.error();
            } else if (platform::jet::beginWriteTransaction(db, &notBegun)) {
                // The commit is part of the success. When it fails, importOne has left `problem`
                // empty, and the text is taken from the connection before the rollback. `attached`
                // was made before the transaction and is destroyed after its end, because SQLite
                // will not detach a database that a transaction still uses.
                imported = importOne(sync, targetSource, problem) && db.commit();
                if (!imported) {
                    if (problem.isEmpty()) {
                        problem = db.lastError().text();
                    }
                    db.rollback();
                }
            } else {
                problem = notBegun.text();
            }
            if (imported) {
                sync.ticked = false;
            } else {
                anyLeft = true;
                problems << sync.name + QStringLiteral(": ") + problem;
            }
        }
    }
    RefreshConfigurationTree();
    // load builds syncs_ anew with every entry unticked, so the answer comes from anyLeft and not
    // from the ticks.
    load(path_);
    return !anyLeft;
}

}  // namespace corvane::tools
