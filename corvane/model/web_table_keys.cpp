// The web table of a sync and the primary key of its three tables.

#include "corvane/model/config_sql.h"
#include "corvane/model/specifica.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/shared/web_key_types.h"
#include "corvane/web/remote_sql.h"
#include "platform/ado/recordset.h"
#include "platform/jet/rebuild.h"

using namespace corvane::model;

namespace {

// Builds the web table of a sync and keeps one primary key across its local table, its Sync_ table
// and, for ordinary syncs, the web table. CreaStrutturaRemota recreates the web table from the
// columns in tabella_ and gives it no primary key; AggiungiIndice replaces the key afterwards, so
// the tables must exist by then. Both choose the web database through the global glngWebDatabase
// before they send a statement. Both return false when the program is closing and raise other
// failures as errors.
const QString kWebKeysForm = QStringLiteral("specifica");
const QChar kBackquote = u'`';

QString quotedWeb(const QString& name) {
    return kBackquote + name + kBackquote;
}

AdoColumn adoColumn(const platform::jet::Column& column) {
    return AdoColumn{column.name, static_cast<int>(column.type.adoType), column.type.definedSize};
}

// MariaDB's answer when the key to drop does not exist: a table without a key has nothing
// to drop, which is what was asked for.
bool isMissingKeyAnswer(const QString& err) {
    return err.contains(QLatin1String("(1091)"));
}

// Runs `sql` on the web database, then clears the status bar. False when the program is
// closing; any other failure raises the web's answer as an error of `source`.
bool webStatement(const QString& sql, const QString& source) {
    QString err;
    if (!Remote_DoSqlCmd(sql, err)) {
        if (!gblnAppRunning) {
            return false;
        }
        throw CorvaneError(source, err);
    }
    SetStatusBar(QString(), 0);
    return true;
}

}  // namespace

// SQL Server wants constraint names unique within a schema, so there the name carries the sync's:
// "Listino Web" gives PRIMARIA_Listino_Web, or PRIMARIA_Sync_Listino_Web for the Sync_ table. In
// Locale.mdb an index name need only be unique in its table, and PRIMARIA serves both. A blank
// sync name raises an error.
QString Specifica::GetPrimaryKeyName(bool blnForSync_) const {
    if (idSpecifica_.trimmed().isEmpty()) {
        throw CorvaneError(
            1, QStringLiteral("GetPrimaryKeyName"),
            QStringLiteral("In GetPrimaryKeyName the name of the specifica is blank!"));
    }
    if (!gblnUseSQLServer) {
        return QStringLiteral("PRIMARIA");
    }
    QString name = idSpecifica_;
    name.replace(u' ', u'_');
    return (blnForSync_ ? QStringLiteral("PRIMARIA_Sync_") : QStringLiteral("PRIMARIA_")) + name;
}

// The result points into the table the sync holds, so it must not be kept across a SetTabella,
// which replaces that table.
const platform::jet::PrimaryKey* LocalPrimaryKey(const Specifica& sync) {
    const auto& table = sync.Tabella();
    if (!table || !table->primaryKey) {
        return nullptr;
    }
    // In Locale.mdb a key counts only under the name PRIMARIA, in any letter case. On the SQL
    // Server store whatever key the table has is taken.
    if (!gblnUseSQLServer &&
        table->primaryKey->name.compare(sync.GetPrimaryKeyName(false), Qt::CaseInsensitive) != 0) {
        return nullptr;
    }
    return &*table->primaryKey;
}

// Drops the web table and creates it anew, so rows it held are gone afterwards.
bool Specifica::CreaStrutturaRemota() {
    const QString source = QStringLiteral("Specifica: CreaStrutturaRemota");
    try {
        if (!tabella_) {
            throw CorvaneError(source,
                               Message(kWebKeysForm, QStringLiteral("strmsg5"),
                                       QStringLiteral("Non è stato possibile laggere le "
                                                      "informazioni dalla tabella locale.")));
        }
        // The remote statements below go to the database this global names, so it is set before
        // the first of them.
        glngWebDatabase = syncDatabase_;
        const QString w = WebTableName();
        QString sql = QStringLiteral("CREATE TABLE ") + quotedWeb(w) +
                      QStringLiteral(" (SyncStatus char(1) not null default 'A', ") +
                      QStringLiteral("\r\n");
        for (const auto& column : tabella_->columns) {
            // The statement already opens with its own SyncStatus, defaulting to 'A'. A second
            // column of that name would make the web refuse the whole statement.
            if (column.name == QLatin1String("SyncStatus")) {
                continue;
            }
            // Each column may end in a comma because the KEY clause closes the list.
            sql += PreparaCampoPerMySql(adoColumn(column)) + QStringLiteral(", ");
        }
        // The fetch of the web's changes picks rows by state.
        sql += QStringLiteral("KEY `SyncStatus` (`SyncStatus`))");
        QString err;
        if (!Remote_DoSqlCmd(QStringLiteral("DROP TABLE IF EXISTS ") + quotedWeb(w), err)) {
            if (!gblnAppRunning) {
                return false;
            }
            // IF EXISTS makes a missing table no failure, so coming here means that the web
            // refused or could not be reached. The user is told that the two copies no longer
            // match before the error is raised.
            ShowMessage(Message(kWebKeysForm, QStringLiteral("strmsg6"),
                                QStringLiteral("La copia locale della tabella: ")) +
                            QStringLiteral(" '") + idSpecifica_ + QStringLiteral("' ") +
                            Message(kWebKeysForm, QStringLiteral("strmsg7"),
                                    QStringLiteral("esiste ma la copia di WEB  manca.")),
                        16);
            throw CorvaneError(source, err);
        }
        SetStatusBar(QString(), 0);
        return webStatement(sql, source);
    } catch (const CorvaneError& error) {
        RethrowAs(source, error);
    }
}

// Removes the present key everywhere first, then adds the new one to the local tables and last to
// the web. An empty vData only removes the key.
bool Specifica::AggiungiIndice(const QStringList& vData) {
    const QString source = QStringLiteral("Specifica: AggiungiIndice");
    try {
        if (!tabella_) {
            throw CorvaneError(source,
                               Message(kWebKeysForm, QStringLiteral("strmsg8"),
                                       QStringLiteral("Non è stato possibile identificare la "
                                                      "tabella primaria.")));
        }
        const QString t = idSpecifica_;
        // The key's columns are checked before any key is dropped.
        for (const QString& k : vData) {
            // The web step further down dereferences the column found for each key name without
            // testing it, and relies on this check.
            if (tabella_->column(k) == nullptr) {
                throw CorvaneError(source, QStringLiteral("Campo sconosciuto: ") + k);
            }
        }
        if (gblnUseSQLServer) {
            DropSQLKeys(t);
            DropSQLKeys(QStringLiteral("Sync_") + t);
        } else {
            const QSqlDatabase db = Locale().Database();
            platform::jet::dropPrimaryKey(db, t);
            platform::jet::dropPrimaryKey(db, QStringLiteral("Sync_") + t);
        }
        // Web-product and e-commerce syncs keep their web table's key untouched: both the drop and
        // the later add are skipped for them.
        const bool webTableKeyed = !isEBussines_ && isZIDuru_ == 0;
        const QString w = WebTableName();
        if (webTableKeyed) {
            glngWebDatabase = syncDatabase_;
            QString err;
            // Run directly and not through webStatement, because the kind of failure matters here:
            // a refusal that only says there was no key counts as done.
            const auto end =
                corvane::web::RunRemoteSql(QStringLiteral("ALTER IGNORE TABLE ") + quotedWeb(w) +
                                               QStringLiteral(" DROP PRIMARY KEY"),
                                           err, -1);
            if (end == corvane::web::RemoteSqlEnd::Stopped || !gblnAppRunning) {
                return false;
            }
            // The missing-key answer is accepted only from the web itself; any other kind of
            // failure raises an error whatever its text.
            if (end != corvane::web::RemoteSqlEnd::Succeeded &&
                !(end == corvane::web::RemoteSqlEnd::WebRefused && isMissingKeyAnswer(err))) {
                throw CorvaneError(source, err);
            }
            SetStatusBar(QString(), 0);
        }
        if (vData.isEmpty()) {
            return true;
        }
        if (gblnUseSQLServer) {
            AddStoreKeys(*this, vData);
        } else {
            const QSqlDatabase db = Locale().Database();
            QString error;
            // The Sync_ table's key starts with SyncDove, so a record may stand there once for
            // each value of SyncDove. For vData Code the keys are SyncDove, Code there and Code
            // alone in the sync's table. The second key is not tried if the first fails, so error
            // holds the first failure.
            if (!platform::jet::addPrimaryKey(
                    db, QStringLiteral("Sync_") + t, QStringLiteral("PRIMARIA"),
                    QStringList{QStringLiteral("SyncDove")} + vData, &error) ||
                !platform::jet::addPrimaryKey(db, t, QStringLiteral("PRIMARIA"), vData, &error)) {
                throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Locale.mdb"), error);
            }
            // Loads the table again so that tabella_ shows the new key, which LocalPrimaryKey
            // looks for.
            SetTabella(t);
        }
        if (!webTableKeyed) {
            return true;
        }
        QStringList webKey;
        for (const QString& k : vData) {
            // A long text is a TEXT on the web, which a key cannot hold: as a key it is a
            // VARCHAR, and the exploration leaves out rows whose key would not fit.
            const QString definition = PreparaChiavePerMySql(adoColumn(*tabella_->column(k)));
            // CHANGE takes the column's present name and then a full definition that begins with
            // its name, here the same one, so only the type and NOT NULL change. This comes before
            // the key is added, since key columns may not hold Null.
            if (!webStatement(QStringLiteral("ALTER TABLE ") + quotedWeb(w) +
                                  QStringLiteral(" CHANGE ") + quotedWeb(k) + u' ' + definition +
                                  QStringLiteral(" NOT NULL"),
                              source)) {
                return false;
            }
            webKey.append(quotedWeb(k));
        }
        // The key's columns stand in the order of vData, without the SyncDove of the local Sync_
        // table.
        return webStatement(QStringLiteral("ALTER TABLE ") + quotedWeb(w) +
                                QStringLiteral(" ADD PRIMARY KEY (") + webKey.join(u',') + u')',
                            source);
    } catch (const CorvaneError& error) {
        RethrowAs(source, error);
    }
}
