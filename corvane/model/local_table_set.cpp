// The local copy [t] and the shadow table [Sync_t] of a sync, built from its query's columns.

#include <algorithm>
#include <iterator>

#include "corvane/model/config_sql.h"
#include "corvane/model/specifica.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"
#include "platform/jet/ddl.h"

using namespace corvane::model;

namespace {

const QString kLocalTablesForm = QStringLiteral("specifica");

// Column types a local table cannot hold: they are left out of the table set.
bool isKept(int type) {
    // A type that is neither listed here nor handled in ConvertiTipoPerAccess, such as 12, passes
    // this filter and then raises there. A type taken off this list therefore needs a case in that
    // switch.
    static const int excluded[] = {0, 13, 64, 72, 128, 132, 136, 138, 204, 205};
    return std::find(std::begin(excluded), std::end(excluded), type) == std::end(excluded);
}

// Sizes 1 to 255 keep the given word; 0 and anything from 256 up become memo. So "text" with 50
// gives "text(50) null", and with 256 it gives "memo null".
QString sized(const QString& word, int size) {
    if (size == 0 || size >= 256) {
        return QStringLiteral("memo null");
    }
    return word + u'(' + QString::number(size) + QStringLiteral(") null");
}

// The query's columns the local tables hold, in the order they hold them.
std::vector<platform::ado::ColumnDescription> keptColumns(
    const std::vector<platform::ado::ColumnDescription>& oRs) {
    std::vector<platform::ado::ColumnDescription> columns;
    std::copy_if(oRs.begin(), oRs.end(), std::back_inserter(columns),
                 [](const auto& column) { return isKept(column.type.type); });
    // The order depends on the names and not on the query: b, A, C become A, b, C. The stable sort
    // keeps names that differ only in letter case in query order, so the same query always yields
    // the same layout.
    std::stable_sort(columns.begin(), columns.end(), [](const auto& a, const auto& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return columns;
}

}  // namespace

// Goes through keptColumns just as CreaStrutturaLocale does, so the names match the tables' query
// columns in content and order. The leading SyncDove and SyncStatus columns are not in the list.
QStringList LocalColumnNames(const std::vector<platform::ado::ColumnDescription>& oRs) {
    QStringList names;
    for (const auto& column : keptColumns(oRs)) {
        names.append(column.name);
    }
    return names;
}

// Every result ends in "null", so the query's columns accept nulls in the local tables, whereas
// SyncDove and SyncStatus are declared "not null". An unknown type raises instead of falling back
// to text.
QString ConvertiTipoPerAccess(const AdoColumn& column) {
    switch (column.type) {
        case 2:
            return QStringLiteral("short null");
        case 3:
        case 18:
            return QStringLiteral("long null");
        case 4:
            return QStringLiteral("single null");
        case 20:
            return QStringLiteral("bigint null");
        case 5:
        case 6:
        case 14:
        case 19:
        case 21:
        case 131:
        case 139:
            return QStringLiteral("double null");
        case 7:
        case 133:
        case 134:
        case 135:
            return QStringLiteral("datetime null");
        case 8:
        case 129:
            return sized(QStringLiteral("text"), column.definedSize);
        case 11:
            return QStringLiteral("bit null");
        case 16:
        case 17:
            return QStringLiteral("byte null");
        case 130:
        case 202:
            return sized(QStringLiteral("Text"), column.definedSize);
        case 200:
            return sized(QStringLiteral("varchar"), column.definedSize);
        case 201:
        case 203:
            return QStringLiteral("memo null");
        default:
            throw CorvaneError(QStringLiteral("Specifica: ConvertiTipoPerAccess"),
                               QStringLiteral("ConvertiTipoPerAccess:") + QStringLiteral("\r\n") +
                                   QStringLiteral("Tipo dati ADODB sconosciuto : ") +
                                   QString::number(column.type));
    }
}

// Builds the column lists, checks the local statements, replaces the tables in Locale.mdb and
// then, with gblnUseSQLServer, creates the pair in the store. The sync takes the new table name
// and is marked for saving only after all of this has succeeded. False means just that no column
// can be kept; other failures raise.
bool Specifica::CreaStrutturaLocale(const std::vector<platform::ado::ColumnDescription>& oRs) {
    const QString source = QStringLiteral("Specifica: CreaStrutturaLocale");
    // Tested outside the try block, so this error is raised directly and does not pass through
    // RethrowAs.
    if (!verificata_) {
        throw CorvaneError(
            source,
            Message(kLocalTablesForm, QStringLiteral("strmsg3"),
                    QStringLiteral("Occorre verificare la stringa SQL prima di procedere.")));
    }
    try {
        const QString t = idSpecifica_;
        // Every definition is made, and checked, before the old tables are touched: a query
        // that cannot be stored must not cost the sync its local copy.
        QString jetColumns;
        QString storeColumns;
        for (const auto& column : keptColumns(oRs)) {
            const AdoColumn field{column.name, column.type.type, column.type.definedSize};
            // Each column brings its own leading comma, because the list is appended after the
            // fixed SyncStatus column. A column Codice of type 200 and size 20 adds ", [Codice]
            // varchar(20) null".
            jetColumns += QStringLiteral(", [") + column.name + QStringLiteral("] ") +
                          ConvertiTipoPerAccess(field);
            if (gblnUseSQLServer) {
                // The call needs these two variables, but only the text it returns is used here.
                QString typeName;
                QString size;
                storeColumns += QStringLiteral(", [") + column.name + QStringLiteral("] ") +
                                ConvertAdoFieldToSQLOLEDB(field, typeName, size);
            }
        }
        // Also true when the query has columns but isKept leaves out each of them. Nothing has
        // been dropped yet, so the existing tables stay.
        if (jetColumns.isEmpty()) {
            ShowMessage(Message(kLocalTablesForm, QStringLiteral("strmsg4"),
                                QStringLiteral("Questa tabella ha nessun campo da sincronizzare!")),
                        64);
            return false;
        }
        const QString createLocal = QStringLiteral("create table [") + t +
                                    QStringLiteral("] (SyncStatus varchar(1) not null") +
                                    jetColumns + u')';
        const QString createShadow =
            QStringLiteral("create table [Sync_") + t +
            QStringLiteral("] (SyncDove varchar(3) not null, SyncStatus varchar(1) not null ") +
            jetColumns + u')';
        // The translation serves only as a check and its result is discarded; the same two
        // statements are executed further down, after the drops.
        for (const QString& statement : {createLocal, createShadow}) {
            QString error;
            if (!platform::jet::translateDdl(statement, &error)) {
                throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Locale.mdb"), error);
            }
        }
        if (gblnUseSQLServer) {
            // Links with these two names go before local tables are created under them.
            DropLink(t);
            DropLink(QStringLiteral("Sync_") + t);
        }
        {
            // The six drops and two creates belong together: if one of them raises, commit() is
            // not reached. IF EXISTS lets the first build of a sync pass, when there is nothing to
            // drop yet.
            LocaleTransaction transaction;
            ExecuteCounted(Locale(), QStringLiteral("DROP TABLE IF EXISTS [") + t + u']');
            ExecuteCounted(Locale(), QStringLiteral("DROP TABLE IF EXISTS [Sync_") + t + u']');
            // What a stopped run kept of the old local copy's rows would not fit the new one.
            ExecuteCounted(Locale(), QStringLiteral("DROP TABLE IF EXISTS [SyncPrima_") + t + u']');
            ExecuteCounted(Locale(),
                           QStringLiteral("DROP TABLE IF EXISTS [SyncConsegnati_") + t + u']');
            ExecuteCounted(Locale(),
                           QStringLiteral("DROP TABLE IF EXISTS [SyncScritti_") + t + u']');
            ExecuteCounted(Locale(),
                           QStringLiteral("DROP TABLE IF EXISTS [SyncVerificaWeb_") + t + u']');
            ExecuteLocaleDdl(createLocal);
            ExecuteLocaleDdl(createShadow);
            transaction.commit();
        }
        // The store lies outside the local transaction, so its tables are made only once the local
        // pair is committed.
        if (gblnUseSQLServer) {
            // The fixed columns and the column order are those of the local tables; only the types
            // differ, since storeColumns was filled in the same loop as jetColumns.
            const QString storeLocal = QStringLiteral("create table [") + t +
                                       QStringLiteral("] (SyncStatus varchar(1) not null") +
                                       storeColumns + u')';
            const QString storeShadow =
                QStringLiteral("create table [Sync_") + t +
                QStringLiteral("] (SyncDove varchar(3) not null, SyncStatus varchar(1) not null ") +
                storeColumns + u')';
            for (const QString& statement : {storeLocal, storeShadow}) {
                if (!ExecuteOnStore(statement)) {
                    // The store connection may be null at this point, so its LastError() is asked
                    // for only when it exists.
                    throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("SQL Server"),
                                       gcnnSQLServer
                                           ? gcnnSQLServer->LastError()
                                           : QStringLiteral("The SQL Server store is not open."));
                }
            }
        }
        // Reached only when every table has been created, so a failed build neither sets the table
        // name nor marks the sync for saving.
        SetTabella(t);
        necessitaSalvataggio_ = true;
        return true;
    } catch (const CorvaneError& error) {
        RethrowAs(source, error);
    }
}
