/*
 * Keeps a registry of links to store tables and uses it to decide where a statement written for
 * Locale.mdb has to run. The registry is a table that the first save creates; until then the other
 * functions take its absence to mean that there are no links. PlaceOfStatement compares the names
 * in a statement with the links and the local tables, and ExecuteThroughLinks runs the statement
 * on the side found.
 */
#include "corvane/model/linked_tables.h"

#include "corvane/model/config_sql.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/scrambler.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/recordset.h"
#include "platform/jet/catalog.h"
#include "platform/jet/sql_tokens.h"

namespace corvane::model {

namespace {

bool registryExists() {
    return platform::jet::tableExists(Locale().Database(), QString::fromLatin1(kLinkRegistryTable));
}

// NOCASE on the key makes names that differ only in the case of ASCII letters one link: saving
// "ORDINI" after "Ordini" replaces the row instead of adding a second.
void ensureRegistry() {
    if (!registryExists()) {
        ExecuteLocaleDdl(QStringLiteral("CREATE TABLE [") +
                         QString::fromLatin1(kLinkRegistryTable) +
                         QStringLiteral("] ([Name] text(255) NOT NULL COLLATE NOCASE, "
                                        "[SourceTable] text(255), [Connect] memo, "
                                        "CONSTRAINT [PrimaryKey] PRIMARY KEY ([Name]))"));
    }
}

}  // namespace

QString LinkName(const QString& text) {
    QString name = text;
    name.remove(u'[');
    name.remove(u']');
    return name;
}

bool LinkDefinitionExists(const QString& name) {
    if (!registryExists()) {
        return false;
    }
    return FirstValue(Locale(), QStringLiteral("SELECT [Name] FROM [") +
                                    QString::fromLatin1(kLinkRegistryTable) +
                                    QStringLiteral("] WHERE [Name] = '") + Doubled(name) + u'\'')
        .has_value();
}

void SaveLinkDefinition(const QString& name, const QString& connectText) {
    ensureRegistry();
    // The name goes into both [Name] and [SourceTable], so a link saved here always bears the name
    // of its store table. OR REPLACE overwrites the connect text of a link that already exists.
    ExecuteCounted(Locale(), QStringLiteral("INSERT OR REPLACE INTO [") +
                                 QString::fromLatin1(kLinkRegistryTable) +
                                 QStringLiteral("] ([Name], [SourceTable], [Connect]) VALUES ('") +
                                 Doubled(name) + QStringLiteral("', '") + Doubled(name) +
                                 QStringLiteral("', '") + Doubled(connectText) +
                                 QStringLiteral("')"));
}

void RemoveLinkDefinition(const QString& name) {
    // The connection is tested before the registry is looked up, so the call does nothing when
    // Locale.mdb is not open.
    if (gcnnLocale && gcnnLocale->IsOpen() && registryExists()) {
        ExecuteIgnoringErrors(gcnnLocale.get(), QStringLiteral("DELETE FROM [") +
                                                    QString::fromLatin1(kLinkRegistryTable) +
                                                    QStringLiteral("] WHERE [Name] = '") +
                                                    Doubled(name) + u'\'');
    }
}

QStringList LinkDefinitionNames() {
    QStringList names;
    if (!registryExists()) {
        return names;
    }
    platform::ado::Recordset rst;
    if (rst.Open(QStringLiteral("SELECT [Name] FROM [") + QString::fromLatin1(kLinkRegistryTable) +
                     QStringLiteral("] ORDER BY [Name]"),
                 Locale())) {
        for (; !rst.Eof(); rst.MoveNext()) {
            names.append(rst.Value(0).toString());
        }
    }
    return names;
}

QString StoreConnectText(bool withPassword) {
    const auto store = platform::ado::ConnectionString::parse(
        gcnnSQLServer ? gcnnSQLServer->ConnectionString() : QString());
    QString text = QStringLiteral("ODBC;") + QStringLiteral("Driver={SQL Server};") +
                   QStringLiteral("Server=") + store.value(QStringLiteral("Data source")) + u';' +
                   QStringLiteral("Database=") + store.value(QStringLiteral("Initial Catalog")) +
                   u';' + QStringLiteral("Trusted_Connection=No;") + QStringLiteral("Uid=") +
                   store.value(QStringLiteral("User id")) + u';';
    if (withPassword) {
        // The password comes from prg_sql and not from the open connection's text. When no row is
        // found or the value is null, the text ends in "Pwd=;".
        const auto password = FirstValue(
            Locale(), QStringLiteral("Select prg_pass from prg_sql Where prg_Server <> ''"));
        // Stored scrambled, like the web password.
        text += QStringLiteral("Pwd=") +
                (password && !password->isNull() ? EncodeDecodeText(password->toString(), false)
                                                 : QString()) +
                u';';
    }
    return text;
}

StatementPlace PlaceOfStatement(const QString& sql, QString* why) {
    const QStringList links = LinkDefinitionNames();
    // Without links nothing can belong to the store, so the statement is not even tokenized.
    if (links.isEmpty()) {
        return StatementPlace::Locale;
    }
    const auto tokens = platform::jet::sql::tokenize(sql);
    if (!tokens) {
        return StatementPlace::Locale;  // Locale.mdb reports what is wrong with it
    }
    QString linked, local;
    const QSqlDatabase db = Locale().Database();
    for (const auto& token : *tokens) {
        // Every name in the statement is tested, not just those after FROM, so a column or alias
        // that bears a table's name counts too.
        if (!token.isName()) {
            continue;
        }
        const QString name = token.name();
        // Links are tested first, so a name that is both a link and a local table counts as linked
        // and does not cause a refusal. Once one local table is found, the catalog is not asked
        // again.
        if (links.contains(name, Qt::CaseInsensitive)) {
            linked = name;
        } else if (local.isEmpty() && platform::jet::tableExists(db, name)) {
            local = name;
        }
    }
    if (linked.isEmpty()) {
        return StatementPlace::Locale;
    }
    // With a link Ordini and a local table Clienti, "SELECT * FROM ordini" goes to the store,
    // while a join of the two is refused, and a statement naming only Clienti stays in Locale.mdb.
    if (!local.isEmpty()) {
        if (why != nullptr) {
            *why = QStringLiteral("The statement names the table ") + local +
                   QStringLiteral(" of the configuration database and the table ") + linked +
                   QStringLiteral(" of the SQL Server store: it cannot run on either.");
        }
        return StatementPlace::Refused;
    }
    return StatementPlace::Store;
}

// Unlike `why` in PlaceOfStatement, `error` must not be null, since the failure branches write to
// it directly. For a refused statement PlaceOfStatement has already filled it.
bool ExecuteThroughLinks(const QString& sql, QString* error) {
    switch (PlaceOfStatement(sql, error)) {
        case StatementPlace::Refused:
            return false;
        case StatementPlace::Store: {
            // The session is held for this one statement and released on return.
            const std::unique_ptr<ServerSession> store = OpenStoreSession();
            if (!store) {
                *error = QStringLiteral("The SQL Server store is not open.");
                return false;
            }
            return store->execute(sql, nullptr, error);
        }
        case StatementPlace::Locale:
            break;
    }
    if (!Locale().Execute(sql)) {
        *error = Locale().LastError();
        return false;
    }
    return true;
}

}  // namespace corvane::model
