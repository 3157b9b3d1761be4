/*
 * Carries a set of folded keys from one step of a sync to a later one. The first step compares a
 * work table with the local copy in SQL and stores the folds of the edited rows' keys in memory,
 * under the local copy's name. The later step takes that set by the sync's ID_Specifica, folds the
 * key of each fetched web row in question the same way, and deletes the matches from the shadow
 * table. The two meet only if both names are the same string and both sides agree on which key
 * columns are text.
 */
#include "corvane/engine/duplicated_keys.h"

#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "corvane/engine/key_cleanup.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/web_key_sql.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/web_key_collation.h"

namespace {

// One instance serves the whole process, so the map is touched only with the lock held. A sync
// without an entry has nothing to hold back.
struct Noted {
    QMutex lock;
    QHash<QString, QSet<QByteArray>> folds;
};

Noted& noted() {
    static Noted n;
    return n;
}

void NoteDuplicatedKeys(const QString& syncId, const QSet<QByteArray>& folds) {
    Noted& n = noted();
    const QMutexLocker locked(&n.lock);
    // An empty set removes the entry instead of storing it, which is also how ForgetDuplicatedKeys
    // clears a sync.
    if (folds.isEmpty()) {
        n.folds.remove(syncId);
    } else {
        n.folds.insert(syncId, folds);
    }
}

// Reading and removing happen under one lock, so a note is used once: a second call gets an empty
// set until a new note is made.
QSet<QByteArray> TakeDuplicatedKeys(const QString& syncId) {
    Noted& n = noted();
    const QMutexLocker locked(&n.lock);
    return n.folds.take(syncId);
}

// "select distinct w.keys from table w join [localCopy] l on (the exact key) where (w's folded
// key) in (select * from aside) and (a value differs)"; empty when no column but the key and
// the status can differ. The key is met by the local copy's index, then byte for byte.
QString editedKeysStatement(const QSqlDatabase& store, const QString& table,
                            const QString& localCopy, const QStringList& keyColumns,
                            const QStringList& textKeyColumns, const QString& aside) {
    QStringList keys, meet, folded, differ;
    for (const QString& k : keyColumns) {
        const QString work = QStringLiteral("w.") + bracketName(k);
        const QString local = QStringLiteral("l.") + bracketName(k);
        const bool text = textKeyColumns.contains(k, Qt::CaseInsensitive);
        keys.append(work);
        // SQLite compares with the collation of the left column, so the local copy's column stands
        // on the left to let its own index serve the join.
        meet.append(local + QStringLiteral(" = ") + work);
        if (text) {
            meet.append(local + QStringLiteral(" = ") + work + QStringLiteral(" collate binary"));
        }
        // The row value built from these terms is compared by position with "select * from aside",
        // so that table must have the key columns in this order, already folded.
        folded.append(text ? webKeyTerm(work) : work);
    }
    QString bare = table;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']'))) {
        bare = bare.mid(1, bare.size() - 2);
    }
    const QSqlRecord columns = store.record(bare);
    for (int i = 0; i < columns.count(); ++i) {
        const QString name = columns.fieldName(i);
        if (name.compare(QLatin1String("SyncStatus"), Qt::CaseInsensitive) != 0 &&
            !keyColumns.contains(name, Qt::CaseInsensitive)) {
            // "is not" treats Null as a value: Null against 'x' differs and Null against Null does
            // not, where "<>" would yield Null for both. The binary collation makes a change of
            // case alone count as an edit.
            differ.append(QStringLiteral("l.") + bracketName(name) + QStringLiteral(" is not w.") +
                          bracketName(name) + QStringLiteral(" collate binary"));
        }
    }
    if (differ.isEmpty()) {
        return {};
    }
    return QStringLiteral("select distinct ") + keys.join(QStringLiteral(", ")) +
           QStringLiteral(" from ") + table + QStringLiteral(" as w join ") +
           bracketName(localCopy) + QStringLiteral(" as l on ") +
           meet.join(QStringLiteral(" and ")) + QStringLiteral(" where (") +
           folded.join(QStringLiteral(", ")) + QStringLiteral(") in (select * from ") + aside +
           QStringLiteral(") and (") + differ.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

}  // namespace

QByteArray WebFoldOfKey(const QVariantList& key, const QList<bool>& textKey) {
    QByteArray fold;
    for (qsizetype k = 0; k < key.size(); ++k) {
        const QVariant& part = key[k];
        // A Null part gets a marker byte, so it differs from an empty text: "1:" and the byte
        // against "0:". A position beyond the end of textKey counts as not text.
        const QByteArray folded = part.isNull()             ? QByteArrayLiteral("\x01")
                                  : textKey.value(k, false) ? WebKeyFold(part.toString())
                                                            : part.toString().toUtf8();
        // The length before each part keeps the borders between parts: the numbers 12 and 7 give
        // "2:121:7", while 1 and 27 give "1:12:27". Simply joined, both would be "127".
        fold += QByteArray::number(folded.size()) + ':' + folded;
    }
    return fold;
}

std::optional<std::pair<QSqlError, QString>> NoteDuplicatedKeysEditedHere(
    const QSqlDatabase& store, const QString& table, const QString& localCopy,
    const QStringList& keyColumns, const QStringList& textKeyColumns, const QString& aside) {
    const QString edited =
        editedKeysStatement(store, table, localCopy, keyColumns, textKeyColumns, aside);
    // With no column that could differ, no edit can be found, so a note from an earlier run must
    // go too.
    if (edited.isEmpty()) {
        ForgetDuplicatedKeys(localCopy);
        return std::nullopt;
    }
    QSqlQuery query(store);
    query.setForwardOnly(true);
    if (!query.exec(edited)) {
        return std::make_pair(query.lastError(), edited);
    }
    QList<bool> textKey;
    for (const QString& k : keyColumns) {
        textKey.append(textKeyColumns.contains(k, Qt::CaseInsensitive));
    }
    QSet<QByteArray> folds;
    while (query.next()) {
        QVariantList key;
        for (qsizetype k = 0; k < keyColumns.size(); ++k) {
            key.append(query.value(static_cast<int>(k)));
        }
        // Spellings that fold alike end as a single entry in the set.
        folds.insert(WebFoldOfKey(key, textKey));
    }
    query.finish();
    NoteDuplicatedKeys(localCopy, folds);
    return std::nullopt;
}

void ForgetDuplicatedKeys(const QString& syncId) {
    NoteDuplicatedKeys(syncId, {});
}

QString LetWebChangesOfDuplicatedKeysWait(const QSqlDatabase& store, const SyncSettings& sync) {
    const QSet<QByteArray> folds = TakeDuplicatedKeys(sync.ID_Specifica);
    if (folds.isEmpty()) {
        return {};
    }
    const QStringList keyColumns = sync.primaryKeyColumns();
    QStringList keys;
    QList<bool> textKey;
    for (const QString& k : keyColumns) {
        keys.append(bracketName(k));
        // A key column not found in the table's definition is folded as not text.
        const SyncColumn* column = sync.Tabella.column(k);
        textKey.append(column && isTextType(column->type));
    }
    const QString shadow = bracketName(QStringLiteral("Sync_") + sync.ID_Specifica);
    // Rows in state 'A' are not fetched, so they are never held back. The order by key sets the
    // order of the names in the log.
    const QString fetched = QStringLiteral("SELECT rowid, ") + keys.join(QStringLiteral(", ")) +
                            QStringLiteral(" FROM ") + shadow +
                            QStringLiteral(
                                " WHERE SyncDove = 'Rem' AND SyncStatus IN ('U', "
                                "'W', 'D') ORDER BY ") +
                            keys.join(QStringLiteral(", "));
    QSqlQuery query(store);
    query.setForwardOnly(true);
    if (!query.exec(fetched)) {
        return query.lastError().text() + QStringLiteral("\r\n") + fetched;
    }
    // Matches are gathered first and deleted after the loop, so the table does not change while it
    // is being read.
    QStringList rowIds, named;
    while (query.next()) {
        QVariantList key;
        QString name;
        for (qsizetype k = 0; k < keyColumns.size(); ++k) {
            // Column 0 is the rowid, so the key values start at 1.
            const QVariant value = query.value(static_cast<int>(k + 1));
            key.append(value);
            name += keyColumns[k] + QStringLiteral(" = ") +
                    (value.isNull() ? QStringLiteral("Null") : value.toString()) + QLatin1Char(';');
        }
        if (folds.contains(WebFoldOfKey(key, textKey))) {
            rowIds.append(query.value(0).toString());
            named.append(name);
        }
    }
    query.finish();
    if (rowIds.isEmpty()) {
        return {};
    }
    const QString wait = QStringLiteral("DELETE FROM ") + shadow +
                         QStringLiteral(" WHERE rowid IN (") + rowIds.join(u',') + QLatin1Char(')');
    if (!query.exec(wait)) {
        return query.lastError().text() + QStringLiteral("\r\n") + wait;
    }
    // Reached only once the deletion has succeeded, so the log does not name rows that are still
    // in the shadow table.
    WriteLeftOutRows(
        TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                        QStringLiteral("strattesadoppi"),
                        QStringLiteral("Modifiche del WEB in attesa: la fonte tiene la chiave in "
                                       "più grafie che il WEB prende per una e ha modificato il "
                                       "proprio record; restano sul WEB finché la fonte non è "
                                       "corretta:")),
        named);
    return {};
}
