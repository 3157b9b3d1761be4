/*
 * Stores, loads and deletes what the wizard keeps of a sync in the configuration database. The
 * sync's row is in PRG_Specifiche, its source as one text in PRG_As_Q and its column map in
 * PRG_As, one row per web column, all tied by ID_Oggetto. Statements go through Run, which turns a
 * database error into an exception; the three public operations catch it and return a failure with
 * its text. SaveColumnMap writes the rows in map order and LoadSavedZkSync reads them back in that
 * order.
 */
#include "corvane/zkeditor/zk_column_map.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <stdexcept>

#include "corvane/model/config_sql.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"

namespace {

// Ends a stored source that is a table name, which is how fromStored tells it from a query.
constexpr QChar kTableMark = QLatin1Char('`');

struct StoreFailure : std::runtime_error {
    explicit StoreFailure(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Prepares and runs one statement on the configuration database. Values are bound by position, so
// `values` must follow the order of the question marks in `sql`.
QSqlQuery Run(const QString& sql, const QVariantList& values) {
    if (!gcnnLocale || !gcnnLocale->IsOpen()) {
        throw StoreFailure(QStringLiteral("The configuration database is not open."));
    }
    QSqlQuery q(gcnnLocale->Database());
    if (!q.prepare(sql)) {
        throw StoreFailure(q.lastError().text());
    }
    for (const QVariant& value : values) {
        q.addBindValue(value);
    }
    if (!q.exec()) {
        throw StoreFailure(q.lastError().text());
    }
    return q;
}

// Returns a pointer into `rows`, valid only while that list lives unchanged, or null when no name
// matches. Case is ignored and the first match wins.
template <typename Row>
const Row* FindByName(const QList<Row>& rows, const QString& name) {
    for (const Row& row : rows) {
        if (row.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

QString ZkSource::stored() const {
    return oneTable ? table + kTableMark : query;
}

// Undoes stored(): "orders`" gives the table "orders", while "select a from t" has no mark and is
// kept whole as the query.
ZkSource ZkSource::fromStored(const QString& text) {
    ZkSource source;
    source.oneTable = text.endsWith(kTableMark);
    if (source.oneTable) {
        source.table = text.chopped(1);
    } else {
        source.query = text;
    }
    return source;
}

bool SaveColumnMap(Specifica& sync, const ZkSyncDefinition& definition,
                   const QString& composedQuery, QString* error) {
    const QString id = sync.ID_Specifica();
    try {
        corvane::model::LocaleTransaction transaction;
        // The old source and map rows go first, since the new ones are inserted rather than
        // merged; otherwise each save would add to the previous map.
        Run(QStringLiteral("Delete from PRG_As where ID_Oggetto = ?"), {id});
        Run(QStringLiteral("Delete from PRG_As_Q where ID_Oggetto = ?"), {id});
        sync.setStringaSql(composedQuery);
        sync.setWriteBack(definition.syncType);
        sync.Salva();
        // Sync types 3 and 4 are stored with priority 1 whatever the definition says; the other
        // types keep their own.
        const int priority =
            definition.syncType == 3 || definition.syncType == 4 ? 1 : definition.priority;
        // Writes the query and sync type that the record was just given, together with the
        // priority, which is not set on the record here.
        Run(QString::fromUtf8("Update PRG_Specifiche Set StringaSQL = ?, WriteBack = ?, "
                              "[Priorità] = ? where ID_Oggetto = ?"),
            {composedQuery, definition.syncType, priority, id});
        Run(QStringLiteral("Insert into PRG_As_Q (ID_Oggetto, StringaZK) values (?, ?)"),
            {id, definition.source.stored()});
        for (const ColumnMapRow& row : definition.map) {
            // What is stored is the spelling of the web table's column list, not the map's: a map
            // row "ID" that matches the column "id" is saved as "id".
            const WebColumnInfo* web = FindByName(definition.webColumns, row.webColumn);
            if (!web) {
                throw StoreFailure(QStringLiteral("The web column %1 is not in the web table.")
                                       .arg(row.webColumn));
            }
            QString locName, locType, locSize;
            // An unmapped web column still gets its row, with the local fields left empty, so that
            // loading brings back the full list of web columns.
            if (!row.localColumn.trimmed().isEmpty()) {
                const LocalColumnInfo* local = FindByName(definition.localColumns, row.localColumn);
                if (!local) {
                    throw StoreFailure(
                        QStringLiteral("The column %1 is not in the source.").arg(row.localColumn));
                }
                locName = local->name;
                locType = local->type;
                locSize = QString::number(local->size);
            }
            // The key flag comes from the map row, not from the web column's own isKey, so a key
            // chosen in the map is the one kept.
            Run(QStringLiteral("Insert into PRG_As (ID_Oggetto, WebCol, LocCol, WebType, LocType, "
                               "WebSize, LocSize, IsPk) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, web->name, locName, web->type, locType, QString::number(web->size), locSize,
                 row.isKey ? 1 : 0});
        }
        // Reached only when every statement has succeeded; an exception from any step above leaves
        // the block without committing.
        transaction.commit();
    } catch (const std::exception& failure) {
        if (error) {
            // A CorvaneError carries its text in `description`; for other exceptions what() is
            // used, which for StoreFailure is the UTF-8 form of its message.
            const auto* raised = dynamic_cast<const CorvaneError*>(&failure);
            *error = raised ? raised->description : QString::fromStdString(failure.what());
        }
        // The record holds what was not stored: read the row back as it stands.
        try {
            // Reading back may fail for the same reason as the save. That second exception is
            // dropped so that the caller still gets false and the first error.
            sync.AnnullaModifiche();
        } catch (const std::exception&) {
        }
        return false;
    }
    return true;
}

std::optional<SavedZkSync> LoadSavedZkSync(const QString& syncId, QString* error) {
    try {
        SavedZkSync saved;
        QSqlQuery head = Run(QString::fromUtf8("Select [Priorità], WriteBack, SyncDatabase from "
                                               "PRG_Specifiche where ID_Oggetto = ?"),
                             {syncId});
        if (!head.next()) {
            throw StoreFailure(
                QStringLiteral("The sync %1 is not in the configuration.").arg(syncId));
        }
        saved.priority = head.value(0).toInt();
        saved.syncType = head.value(1).toInt();
        saved.webDatabase = head.value(2).toInt();
        QSqlQuery source =
            Run(QStringLiteral("Select StringaZK from PRG_As_Q where ID_Oggetto = ?"), {syncId});
        // A sync without a source row is refused even though its PRG_Specifiche row exists,
        // because the kind of source could not be told.
        if (!source.next()) {
            throw StoreFailure(QStringLiteral("The sync %1 has no saved source.").arg(syncId));
        }
        saved.source = ZkSource::fromStored(source.value(0).toString());
        // The rowid order is the order in which SaveColumnMap inserted the rows.
        QSqlQuery rows = Run(QStringLiteral("Select WebCol, WebType, WebSize, IsPk, LocCol from "
                                            "PRG_As where ID_Oggetto = ? order by rowid"),
                             {syncId});
        while (rows.next()) {
            const bool key = rows.value(3).toInt() > 0;
            // Both lists are filled from the same row, so entry i of the map belongs to entry i of
            // the web columns and carries the same key flag.
            saved.webColumns.append({rows.value(0).toString(), rows.value(1).toString(),
                                     rows.value(2).toString().trimmed().toInt(), key});
            saved.map.append({rows.value(0).toString(), rows.value(4).toString(), key});
        }
        return saved;
    } catch (const std::exception& failure) {
        if (error) {
            *error = QString::fromStdString(failure.what());
        }
        return std::nullopt;
    }
}

bool DeleteZkSyncRows(const QString& syncId, QString* error) {
    try {
        // Table names cannot be bound as values, so these fixed names are put into the text and
        // only the sync's name is bound. The PRG_Specifiche row is left alone, and no transaction
        // is opened here: when a later table fails, undoing the earlier deletes is up to a
        // transaction of the caller.
        for (const char* table : {"PRG_As", "PRG_As_Q", "PRG_SoloPrelievo", "PRG_Eseguibile"}) {
            Run(QStringLiteral("Delete from %1 where ID_Oggetto = ?").arg(QLatin1String(table)),
                {syncId});
        }
    } catch (const std::exception& failure) {
        if (error) {
            *error = QString::fromStdString(failure.what());
        }
        return false;
    }
    return true;
}
