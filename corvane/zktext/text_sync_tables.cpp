/*
 * Builds the DDL of a sync's local and shadow tables from the web table's structure and the
 * layout's placed columns. TextSyncKeyColumns chooses the key names, which CreateTxtSyncTables
 * takes together with the fields and rows. All column and key checks come before the first drop,
 * so their errors leave the tables untouched. Names are matched without regard to case, and the
 * web's spelling is the one written.
 */
#include "corvane/zktext/text_sync_tables.h"

#include <QMap>
#include <algorithm>

#include "corvane/ecommerce/text_model_tables.h"
#include "corvane/model/config_sql.h"
#include "corvane/shared/errors.h"

using corvane::model::ExecuteLocaleDdl;

namespace {

const QString kSource = QStringLiteral("CreateTxtSyncTables");

QString bracketed(const QString& name) {
    return u'[' + name + u']';
}

}  // namespace

QStringList TextSyncKeyColumns(const QList<WebTableField>& fields, bool contacts,
                               const QStringList& layoutKeys) {
    QStringList keys;
    // The contacts table takes its key from the layout, with names trimmed and blank entries
    // dropped; for other tables layoutKeys is ignored.
    if (contacts) {
        for (const QString& key : layoutKeys) {
            if (!key.trimmed().isEmpty()) {
                keys.append(key.trimmed());
            }
        }
        return keys;
    }
    for (const WebTableField& field : fields) {
        if (field.key) {
            keys.append(field.name);
        }
    }
    return keys;
}

void CreateTxtSyncTables(const QString& sync, const QList<WebTableField>& fields,
                         const QList<ZkGridRow>& rows, const QStringList& keys) {
    QMap<QString, QString> types;  // lower-case name -> Jet type
    QMap<QString, QString> names;  // lower-case name -> the web's spelling
    for (const WebTableField& field : fields) {
        types.insert(field.name.toLower(), ConvertMySqlToAccesDataType(field.type, field.length));
        names.insert(field.name.toLower(), field.name);
    }
    QStringList placed;
    for (const ZkGridRow& row : rows) {
        // A start of 0, or text that is no number, which toInt also turns into 0, means that the
        // column is not in the file.
        if (row.start.toInt() != 0) {
            if (!types.contains(row.name.toLower())) {
                throw CorvaneError(kSource, QStringLiteral("The column ") + row.name +
                                                QStringLiteral(" is not in the web table"));
            }
            placed.append(names.value(row.name.toLower()));
        }
    }
    // Ignoring case gives Age, name, Zip, where a plain comparison would put name last.
    std::sort(placed.begin(), placed.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList keyColumns;
    for (const QString& key : keys) {
        // The search runs over the placed columns, not the web table's, because a key needs a
        // column in the new tables. A key "codice" finds "Codice" and is written as [Codice].
        const auto found = std::find_if(placed.cbegin(), placed.cend(), [&key](const QString& p) {
            return p.compare(key, Qt::CaseInsensitive) == 0;
        });
        if (found == placed.cend()) {
            throw CorvaneError(kSource, QStringLiteral("The key column ") + key +
                                            QStringLiteral(" is not in the text file"));
        }
        keyColumns.append(bracketed(*found));
    }
    if (keyColumns.isEmpty()) {
        throw CorvaneError(kSource, QStringLiteral("The web table has no key: ") + sync);
    }
    QStringList columns;
    for (const QString& name : placed) {
        columns.append(bracketed(name) + u' ' + types.value(name.toLower()).trimmed());
    }
    // The leading comma joins the list to the fixed columns: Codice and Prezzo give ",[Codice]
    // type,[Prezzo] type".
    const QString rest = columns.isEmpty() ? QString() : u',' + columns.join(u',');
    const QString key = keyColumns.join(u',');
    const QString shadow = QStringLiteral("Sync_") + sync;
    ExecuteLocaleDdl(QStringLiteral("Drop table if exists ") + bracketed(sync));
    ExecuteLocaleDdl(QStringLiteral("Drop table if exists ") + bracketed(shadow));
    ExecuteLocaleDdl(QStringLiteral("Create table ") + bracketed(sync) +
                     QStringLiteral(" ([SyncStatus] char(1) not null") + rest +
                     QStringLiteral(", CONSTRAINT [PRIMARIA] PRIMARY KEY (") + key +
                     QStringLiteral("))"));
    // With SyncDove leading the key, the shadow can hold the same record once for each SyncDove
    // value.
    ExecuteLocaleDdl(
        QStringLiteral("Create table ") + bracketed(shadow) +
        QStringLiteral(" ([SyncDove] char(3) not null, [SyncStatus] char(1) not null") + rest +
        QStringLiteral(", CONSTRAINT [PRIMARIA] PRIMARY KEY ([SyncDove],") + key +
        QStringLiteral("))"));
}
