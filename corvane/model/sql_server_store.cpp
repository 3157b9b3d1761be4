/*
 * Keeps the sync tables and their primary keys on SQL Server, and the matching links and keys in
 * Locale.mdb. Statements go through ExecuteOnStore, which hands them to an installed sink or to a
 * session from OpenStoreSession; mustRunOnStore turns a false answer into a CorvaneError for
 * sequences that cannot go on. alterKeyColumns prepares the key columns for both AddStoreKeys and
 * RebuildSyncKeysSQL, which then add the constraints and make the links with AddLink. The sink,
 * the session factory and gcnnSQLServer are shared by all callers. DropLink, AddLink and
 * RebuildSyncKeysSQL report a CorvaneError and return false, while AddStoreKeys lets it out.
 */
#include "corvane/model/sql_server_store.h"

#include <QRegularExpression>

#include "corvane/model/config_sql.h"
#include "corvane/model/engine_services.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/linked_tables.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/type_converters.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/clock/clock.h"
#include "platform/jet/catalog.h"
#include "platform/jet/rebuild.h"
#include "platform/jet/sql_tokens.h"

using namespace corvane::model;

namespace {

// The function-local static is built on first use and returned by reference, so the setter and
// ExecuteOnStore work on the same object. An empty function means that no sink is installed.
std::function<bool(const QString&)>& storeSink() {
    static std::function<bool(const QString&)> sink;
    return sink;
}

ServerSessionFactory& storeSessions() {
    static ServerSessionFactory sessions;
    return sessions;
}

void reportLinkFailure(const QString& operation, const CorvaneError& error) {
    const QString text = error.source + QStringLiteral(" - ") + operation + QStringLiteral("\r\n") +
                         error.description + QStringLiteral(" (") + QString::number(error.number) +
                         u')';
    ShowMessage(text, 16);
    WriteLog(text);
}

// The SQL Server type of a store column as the key statements write it: the name alone, or
// name(size) when the size is a number other than 0.
QString storeKeyType(const platform::ado::Field& field) {
    QString typeName;
    QString size;
    ConvertAdoFieldToSQLOLEDB(AdoColumn{field.Name(), field.Type(), field.DefinedSize()}, typeName,
                              size);
    bool numeric = false;
    // Text that is not a number, such as "max", leaves numeric false and the type name stands
    // alone. For example varchar with size "50" gives varchar(50), and with size "0" gives
    // varchar.
    const int value = size.trimmed().toInt(&numeric);
    return numeric && value != 0 ? typeName + u'(' + size.trimmed() + u')' : typeName;
}

// For steps that later ones depend on: the first statement that fails ends the whole sequence by
// exception, where a plain ExecuteOnStore would leave the result to the caller.
void mustRunOnStore(const QString& sql) {
    if (!ExecuteOnStore(sql)) {
        throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("SQL Server"),
                           gcnnSQLServer ? gcnnSQLServer->LastError() : QStringLiteral("not open"));
    }
}

// The store's key columns made not null and the key list "[a],[b]," built, in order.
QString alterKeyColumns(const QString& t, const QStringList& keyColumns) {
    if (!gcnnSQLServer || !gcnnSQLServer->IsOpen()) {
        throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("SQL Server"),
                           QStringLiteral("The SQL Server store is not open."));
    }
    QString keyList;
    platform::ado::Recordset rst;
    if (!rst.Open(QStringLiteral("Select * from [") + t + u']', *gcnnSQLServer)) {
        throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("SQL Server"), rst.LastError());
    }
    // The statements are collected while the recordset supplies the column types and run only
    // after it is closed, so no ALTER TABLE is sent while this method still has a SELECT open on
    // the same table.
    QStringList statements;
    // Each key column yields two statements, one for the table and one for its Sync_ shadow, with
    // the same type. Keys a and b give four statements and the list "[a],[b],"; the trailing comma
    // is left for the caller to cut off or build on.
    for (const QString& k : keyColumns) {
        const QString type = storeKeyType(rst.Fields(k));
        statements << QStringLiteral("Alter table dbo.[") + t + QStringLiteral("] Alter column [") +
                          k + QStringLiteral("] ") + type + QStringLiteral(" not null ")
                   << QStringLiteral("Alter table dbo.[Sync_") + t +
                          QStringLiteral("] Alter column [") + k + QStringLiteral("] ") + type +
                          QStringLiteral(" not null ");
        keyList += u'[' + k + QStringLiteral("],");
    }
    rst.Close();
    for (const QString& statement : statements) {
        mustRunOnStore(statement);
    }
    // SyncDove is part of the shadow table's primary key, and SQL Server accepts no nullable
    // column in a primary key.
    mustRunOnStore(QStringLiteral("Alter table dbo.[Sync_") + t +
                   QStringLiteral("] Alter column [SyncDove] varchar(3) not null "));
    return keyList;
}

// Constraint names are written into the statements without brackets, so spaces must go: prefix
// "PRIMARIA_" and table "Righe Ordine" give PRIMARIA_Righe_Ordine.
QString keyName(const QString& prefix, const QString& t) {
    QString name = t;
    name.replace(u' ', u'_');
    return prefix + name;
}

// Allows letters, digits and underscores, plus spaces after the first character; an empty name
// fails. Quotes and square brackets do not match, which matters because these names are placed
// between [ and ] in the SQL.
bool isPlainName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_ ]*$"));
    return plain.match(name).hasMatch();
}

// A single CREATE TABLE statement of `table`, nothing before or after it.
bool isSingleCreateOf(const QString& statement, const QString& table) {
    // Four tokens are the minimum: CREATE, TABLE, the name and at least one more. Text that cannot
    // be tokenized is refused as well.
    const auto tokens = platform::jet::sql::tokenize(statement);
    if (!tokens || tokens->size() < 4 || !(*tokens)[0].isWord(u"create") ||
        !(*tokens)[1].isWord(u"table") || !(*tokens)[2].isName() ||
        (*tokens)[2].name().compare(table, Qt::CaseInsensitive) != 0) {
        return false;
    }
    // A semicolon may only be the last token: "CREATE TABLE [T] (a int);" passes, but the same
    // text followed by another statement does not.
    for (qsizetype i = 3; i < tokens->size(); ++i) {
        if ((*tokens)[i].isSymbol(u';') && i + 1 < tokens->size()) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<ServerSession> OpenStoreSession() {
    // An installed factory is asked first, so the state of gcnnSQLServer plays no part while one
    // is set.
    if (storeSessions()) {
        return storeSessions()();
    }
    if (!gcnnSQLServer || !gcnnSQLServer->IsOpen()) {
        return nullptr;
    }
    return SessionOn(*gcnnSQLServer);
}

void SetStoreSessionsForTesting(ServerSessionFactory sessions) {
    storeSessions() = std::move(sessions);
}

bool ExecuteOnStore(const QString& sql) {
    // The sink is tested before a session is opened, so with a sink installed no session is
    // requested at all.
    if (storeSink()) {
        return storeSink()(sql);
    }
    const std::unique_ptr<ServerSession> store = OpenStoreSession();
    QString error;
    return store && store->execute(sql, nullptr, &error);
}

void SetStoreStatementSinkForTesting(std::function<bool(const QString&)> sink) {
    storeSink() = std::move(sink);
}

// Removes the link definition, then a local table of that name, then the table on the store. The
// answer of ExecuteOnStore is not looked at, so a table that does not exist yet is no obstacle;
// RebuildSyncKeysSQL relies on this when it clears the way for its CREATE statements. False is
// returned only when a CorvaneError was caught and reported.
bool Specifica::DropLink(const QString& strLinkName) {
    const QString name = LinkName(strLinkName);
    try {
        RemoveLinkDefinition(name);
        ExecuteIgnoringErrors(&Locale(), QStringLiteral("DROP TABLE IF EXISTS [") + name + u']');
        ExecuteOnStore(QStringLiteral("Drop table [") + name + u']');
        if (gblnTrace) {
            WriteLog(QStringLiteral("The link ") + strLinkName +
                     QStringLiteral(" successfully droped!"));
        }
        return true;
    } catch (const CorvaneError& error) {
        reportLinkFailure(QStringLiteral("DropLink"), error);
        return false;
    }
}

bool Specifica::AddLink(const QString& strLinkName, bool /*blnDoNotCloseConn*/) {
    // The registry is read through gcnnLocale itself, so the connection need not be opened
    // again to see a new link. The copy of the table made in Locale.mdb when the table set
    // was built stays as the link's description of its columns and keys.
    const QString name = LinkName(strLinkName);
    try {
        while (true) {
            // Any earlier definition is removed before each attempt, so the new one replaces it,
            // and the loop ends only when the definition can be found again.
            RemoveLinkDefinition(name);
            SaveLinkDefinition(name, StoreConnectText(false));
            if (LinkDefinitionExists(name)) {
                break;
            }
            // intLink_ is a member and is not reset here, so misses add up over calls on the same
            // record. Counting from 0, the first two misses are retried and the third raises; the
            // handler below turns that into a report and false.
            ++intLink_;
            if (intLink_ >= 3) {
                throw CorvaneError(1, QStringLiteral("AddLink"),
                                   QStringLiteral("AddLink procedure cannot create the link") +
                                       QStringLiteral("\r\n") + name);
            }
        }
        if (gblnTrace) {
            WriteLog(QStringLiteral("The link ") + strLinkName +
                     QStringLiteral(" successfully added and intLink is ") +
                     QString::number(intLink_) + u' ');
        }
        return true;
    } catch (const CorvaneError& error) {
        reportLinkFailure(QStringLiteral("AddLink"), error);
        return false;
    }
}

// Looks the constraint up in sysobjects as the 'PK' child of the table. An empty result has three
// causes: the store is not open, the query failed (a message is shown), or the table has no
// primary key.
QString Specifica::GiveMeTheNameOfPk(const QString& strTable) {
    if (!gcnnSQLServer || !gcnnSQLServer->IsOpen()) {
        return {};
    }
    platform::ado::Recordset rst;
    if (!rst.Open(QStringLiteral("Select sysobjects.name from sysobjects where parent_obj in ") +
                      QStringLiteral(" (Select sysobjects.id from sysobjects ") +
                      QStringLiteral(" where sysobjects.name = '") + Doubled(strTable) +
                      QStringLiteral("') and xtype = 'PK' "),
                  *gcnnSQLServer)) {
        ShowMessage(QStringLiteral("SQL Server - GiveMeTheNameOfPk\r\n") + rst.LastError() +
                        QStringLiteral("(") + QString::number(kDatabaseErrorNumber) + u')',
                    16);
        return {};
    }
    return rst.Eof() ? QString() : rst.Value(QStringLiteral("name")).toString();
}

void Specifica::DropSQLKeys(const QString& strTable) {
    const QString constraint = GiveMeTheNameOfPk(strTable);
    // No name means nothing to drop, and no statement is sent.
    if (!constraint.isEmpty()) {
        ExecuteOnStore(QStringLiteral("ALTER TABLE dbo.[") + strTable + QStringLiteral("]\r\n") +
                       QStringLiteral(" DROP CONSTRAINT ") + constraint);
    }
}

void AddStoreKeys(Specifica& sync, const QStringList& keyColumns) {
    const QString t = sync.ID_Specifica();
    // The columns must be NOT NULL before a primary key can be put on them, so this comes before
    // both constraints. keyColumns must not be empty, since the first constraint would then have
    // an empty column list.
    QString keyList = alterKeyColumns(t, keyColumns);
    // Cuts the trailing comma: "[a],[b]," becomes "[a],[b]".
    keyList.chop(1);
    mustRunOnStore(QStringLiteral(" ALTER TABLE dbo.[") + t + QStringLiteral("] ADD CONSTRAINT ") +
                   u' ' + sync.GetPrimaryKeyName(false) +
                   QStringLiteral(" PRIMARY KEY NONCLUSTERED ") + u'(' + keyList +
                   QStringLiteral(") ON [PRIMARY]"));
    // The shadow key is the table's key with SyncDove in front, so the same key values can occur
    // once for each SyncDove value.
    mustRunOnStore(QStringLiteral(" ALTER TABLE dbo.[Sync_") + t +
                   QStringLiteral("] ADD CONSTRAINT ") + u' ' + sync.GetPrimaryKeyName(true) +
                   QStringLiteral(" PRIMARY KEY NONCLUSTERED ") + QStringLiteral("([SyncDove],") +
                   keyList + QStringLiteral(") ON [PRIMARY]"));
    // The copies in Locale.mdb describe the links: they take the store's keys, under the
    // store's names, which the run and its imports key the rows by.
    const QSqlDatabase db = Locale().Database();
    QString error;
    // Both local tables lose their old key first, since a table can hold only one primary key.
    platform::jet::dropPrimaryKey(db, t);
    platform::jet::dropPrimaryKey(db, QStringLiteral("Sync_") + t);
    // The shadow table comes first, and the || stops at the first failure, so error holds the text
    // of the key that could not be added.
    if (!platform::jet::addPrimaryKey(db, QStringLiteral("Sync_") + t, sync.GetPrimaryKeyName(true),
                                      QStringList{QStringLiteral("SyncDove")} + keyColumns,
                                      &error) ||
        !platform::jet::addPrimaryKey(db, t, sync.GetPrimaryKeyName(false), keyColumns, &error)) {
        throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Locale.mdb"), error);
    }
    // The links are made only after the keys are in place on the store and on the local copies.
    sync.AddLink(QStringLiteral("Sync_") + t, false);
    sync.AddLink(t, false);
    sync.SetTabella(t);
}

// Only looks the definitions up; no link is created or changed here. The lookups go on after a
// miss so that the trace line can name all the missing links, and a CorvaneError during a lookup
// is logged and answered with false.
bool RefreshLinks(const QString& table, bool withWorkTable, bool withSyncWorkTable) {
    bool ok = true;
    QString missing;
    try {
        if (!LinkDefinitionExists(table)) {
            ok = false;
            missing = table;
        }
        if (!LinkDefinitionExists(QStringLiteral("Sync_") + table)) {
            ok = false;
            missing += QStringLiteral(",Sync_") + table;
        }
        if (withWorkTable && !LinkDefinitionExists(LinkName(TMP_TABLE_NAME))) {
            ok = false;
            missing += u',' + TMP_TABLE_NAME;
        }
        if (withSyncWorkTable && !LinkDefinitionExists(LinkName(TMP_TABLE_SYNC))) {
            ok = false;
            missing += u',' + TMP_TABLE_SYNC;
        }
    } catch (const CorvaneError& error) {
        WriteLog(error.source + QStringLiteral(" - RefreshLinks:\r\n") + error.description +
                 QStringLiteral(" (") + QString::number(error.number) + u')');
        return false;
    }
    if (!ok && gblnTrace) {
        WriteLog(
            QStringLiteral("The following link tables cannot be refresh because doesn't exist :") +
            missing);
    }
    return ok;
}

bool RebuildSyncKeysSQL(const QString& table, const QString& selectSql,
                        const QStringList& keyColumns, const QString& sourceName,
                        const QString& groupName, const QString& createSql,
                        const QString& createSyncSql, const QVariant& groupNr, short writeBack) {
    const QString t = table;
    try {
        // The model document comes from the site: its names and statements are accepted
        // only in the one shape this operation needs.
        QStringList keys;
        // Blank entries are dropped and the rest trimmed, so {" a ", ""} becomes {"a"} and may
        // even end up empty.
        for (const QString& key : keyColumns) {
            if (!key.trimmed().isEmpty()) {
                keys.append(key.trimmed());
            }
        }
        bool valid = isPlainName(t) && isSingleCreateOf(createSql, t) &&
                     isSingleCreateOf(createSyncSql, QStringLiteral("Sync_") + t);
        for (const QString& key : keys) {
            valid = valid && isPlainName(key);
        }
        // Raised before the first drop, so an entry that fails these checks leaves the existing
        // tables untouched.
        if (!valid) {
            throw CorvaneError(QStringLiteral("RebuildSyncKeysSQL"),
                               QStringLiteral("invalid model entry"));
        }
        if (gblnUseSQLServer) {
            // This record serves only to reach DropLink, which also drops the store table; without
            // that the CREATE statements would collide with tables left from an earlier run.
            Specifica links;
            links.DropLink(t);
            links.DropLink(QStringLiteral("Sync_") + t);
            mustRunOnStore(ConvertAccessDDLToSQL(createSql));
            mustRunOnStore(ConvertAccessDDLToSQL(createSyncSql));
        } else {
            // Errors are ignored because on a first run neither table exists yet.
            ExecuteIgnoringErrors(&Locale(), QStringLiteral("Drop table [") + t + u']');
            ExecuteIgnoringErrors(&Locale(), QStringLiteral("Drop table [Sync_") + t + u']');
            ExecuteLocaleDdl(createSql);
            ExecuteLocaleDdl(createSyncSql);
        }
        if (!gobjGruppi) {
            throw CorvaneError(QStringLiteral("RebuildSyncKeysSQL"), QStringLiteral("gobjGruppi"));
        }
        // Crea refuses a name already present in PRG_Specifiche, so the old row must be gone
        // before this function is called. The sync is created as an e-commerce one, without an
        // alias.
        Specifica& sync =
            gobjGruppi->Item(groupName)
                .FontiDati()
                .Item(sourceName)
                .Specifiche()
                .Crea(t, sourceName, selectSql, writeBack, 0, 0, 0, true, false, false, QString());
        if (gblnUseSQLServer) {
            // The store branch needs at least one key column. The Locale.mdb branch below accepts
            // none: the shadow table is then keyed by SyncDove alone and the table itself gets no
            // key.
            if (keys.isEmpty()) {
                throw CorvaneError(QStringLiteral("RebuildSyncKeysSQL"), QStringLiteral("no key"));
            }
            QString keyList = alterKeyColumns(t, keys);
            // From "[a],[b]," come "[a],[b]" for the table and "[a],[b],[SyncDove]" for the
            // shadow. SyncDove stands last here, while AddStoreKeys puts it first.
            const QString tableKey = keyList.left(keyList.size() - 1);
            keyList += QStringLiteral("[SyncDove]");
            mustRunOnStore(QStringLiteral(" ALTER TABLE dbo.[Sync_") + t +
                           QStringLiteral("] ADD CONSTRAINT ") +
                           keyName(QStringLiteral(" PRIMARIA_Sync_"), t) +
                           QStringLiteral(" PRIMARY KEY NONCLUSTERED ") + u'(' + keyList +
                           QStringLiteral(") ON [PRIMARY]"));
            mustRunOnStore(QStringLiteral(" ALTER TABLE dbo.[") + t +
                           QStringLiteral("] ADD CONSTRAINT ") +
                           keyName(QStringLiteral(" PRIMARIA_"), t) +
                           QStringLiteral(" PRIMARY KEY NONCLUSTERED ") + u'(' + tableKey +
                           QStringLiteral(") ON [PRIMARY]"));
            sync.AddLink(QStringLiteral("Sync_") + t, true);
            sync.AddLink(t, true);
        } else {
            const QSqlDatabase db = Locale().Database();
            platform::jet::dropPrimaryKey(db, t);
            platform::jet::dropPrimaryKey(db, QStringLiteral("Sync_") + t);
            QString error;
            if (!platform::jet::addPrimaryKey(
                    db, QStringLiteral("Sync_") + t, QStringLiteral("PRIMARIA"),
                    QStringList{QStringLiteral("SyncDove")} + keys, &error) ||
                (!keys.isEmpty() &&
                 !platform::jet::addPrimaryKey(db, t, QStringLiteral("PRIMARIA"), keys, &error))) {
                throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Locale.mdb"), error);
            }
        }
        // A null or blank groupNr leaves the row's GroupNr as Crea wrote it.
        if (!groupNr.toString().trimmed().isEmpty()) {
            ExecuteCounted(Locale(), QStringLiteral("Update prg_specifiche set GroupNr = '") +
                                         Doubled(groupNr.toString()) + u'\'' +
                                         QStringLiteral(" where ID_Oggetto = '") + Doubled(t) +
                                         u'\'');
        }
        RefreshConfigurationTree();
        return true;
    } catch (const std::exception&) {
        // Every standard exception from the steps above ends here, including the refusals of Crea;
        // the message names the table but not the cause.
        const QString text =
            QStringLiteral("ESpecifica:") + t + QStringLiteral(" no e stata creata!");
        ShowOrLog(text, 64);
        return false;
    }
}
