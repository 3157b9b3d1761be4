/*
 * Loads what a write-back run has to know of one sync and answers the lookups made on it while
 * statements are built. ReadServerSync fills a ServerSync from the local copy's catalog entry,
 * then the column map, then the default values, and the other methods only read those lists.
 * Column names compare without regard to letter case. A lookup in the map throws when nothing
 * matches, and hasWebName is the test that does not.
 */
#include "corvane/writeback/server_sync.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "corvane/model/specifica.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/writeback/column_map.h"
#include "corvane/writeback/row_statements.h"
#include "platform/ado/connection.h"
#include "platform/jet/catalog.h"

// Blanks around the name and its letter case do not count, so " SYNCDOVE" is recognised as well.
bool isBookkeepingColumn(const QString& name) {
    const QString lower = name.trimmed().toLower();
    return lower == QLatin1String("syncstatus") || lower == QLatin1String("syncdove");
}

QString ServerSync::sourceOf(const QString& webName) const {
    // The first pair that matches wins, so for a web name mapped twice the order in which the map
    // was read decides.
    for (const auto& [web, source] : webToSource) {
        if (web.compare(webName, Qt::CaseInsensitive) == 0) {
            return source;
        }
    }
    throw CorvaneError(5, QStringLiteral("clsBack"),
                       QStringLiteral("The column ") + webName +
                           QStringLiteral(" of the sync has no source column."));
}

QString ServerSync::webOf(const QString& sourceName) const {
    for (const auto& [web, source] : webToSource) {
        if (source.compare(sourceName, Qt::CaseInsensitive) == 0) {
            return web;
        }
    }
    throw CorvaneError(5, QStringLiteral("clsBack"),
                       QStringLiteral("The source column ") + sourceName +
                           QStringLiteral(" has no column of the sync."));
}

bool ServerSync::hasWebName(const QString& sourceName) const {
    for (const auto& pair : webToSource) {
        if (pair.second.compare(sourceName, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Positions 2 and 1 come out as 1, 2. The sort is stable, so key columns that share a position
// keep the order they have in the table.
QList<LocalCopyColumn> ServerSync::keyColumns() const {
    QList<LocalCopyColumn> keys;
    for (const LocalCopyColumn& c : localColumns) {
        if (c.isKey) {
            keys.append(c);
        }
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.keyPosition < b.keyPosition; });
    return keys;
}

bool ServerSync::hasDefault(const QString& sourceField) const {
    for (const ServerDefaultValue& d : defaults) {
        // An entry without a value does not end the search: a later entry for the same field can
        // still supply the default.
        if (d.field.compare(sourceField, Qt::CaseInsensitive) == 0 && !d.value.isEmpty()) {
            return true;
        }
    }
    return false;
}

// Entries without a value are left out in all three forms, so a list of names and a list of values
// built from the same sync line up item by item. With a = 1, b empty and c = 'x', the form with
// names gives "1 as [a], 'x' as [c]". onlyNames takes precedence over withAs; with both false the
// bare values come out.
QString ServerSync::defaultList(bool onlyNames, bool withAs, bool brackets) const {
    const QString open = brackets ? QStringLiteral("[") : QString();
    const QString close = brackets ? QStringLiteral("]") : QString();
    QString text;
    for (const ServerDefaultValue& d : defaults) {
        if (d.value.isEmpty()) {
            continue;
        }
        if (onlyNames) {
            text += open + d.field + close + QStringLiteral(", ");
        } else if (withAs) {
            text +=
                d.value + QStringLiteral(" as ") + open + d.field + close + QStringLiteral(", ");
        } else {
            text += d.value + QStringLiteral(", ");
        }
    }
    // Trimming takes the last blank and chop the comma before it: "[a], [b], " ends as "[a], [b]".
    text = text.trimmed();
    if (!text.isEmpty()) {
        text.chop(1);
    }
    return text;
}

QString ServerSync::defaultCriteria(const QString& alias, bool brackets) const {
    QStringList fields;
    QStringList values;
    // Unlike defaultList, this hands over entries with an empty value too; field and value stay
    // paired by their index in the two lists.
    for (const ServerDefaultValue& d : defaults) {
        fields.append(d.field);
        values.append(d.value);
    }
    return GiveMeCriteriaForDefaultValues(fields, values, alias, brackets);
}

// Each list is emptied before it is filled, so `out` can be used again for another sync. After a
// false return it may be filled only in part and must not be used.
bool ReadServerSync(Specifica& sync, ServerSync* out, QString* error) {
    out->id = sync.ID_Specifica();
    out->query = sync.StringaSql();
    out->isZk = sync.IsZIDuru();
    const auto local = platform::jet::describeTable(gcnnLocale->Database(), out->id, error);
    if (!local) {
        return false;
    }
    out->localColumns.clear();
    for (const platform::jet::Column& c : local->columns) {
        out->localColumns.append({c.name, c.type.adoType, c.type.definedSize,
                                  c.primaryKeyPosition > 0, c.primaryKeyPosition});
    }
    out->webToSource.clear();
    if (out->isZk > 0) {
        // Rows without a LocCol are left out, so such a web column has no source name and sourceOf
        // throws for it. Ordering by rowid makes the first-match rule of the lookups repeatable.
        QSqlQuery q(gcnnLocale->Database());
        q.prepare(
            QStringLiteral("SELECT WebCol, LocCol FROM Prg_As WHERE Id_Oggetto = ? AND "
                           "LocCol <> '' ORDER BY rowid"));
        q.addBindValue(out->id);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next()) {
            out->webToSource.append({q.value(0).toString(), q.value(1).toString()});
        }
        if (out->webToSource.isEmpty()) {
            *error = QStringLiteral("The sync ") + out->id +
                     QStringLiteral(" has no column mapping rows.");
            return false;
        }
    } else {
        for (const LocalCopyColumn& c : out->localColumns) {
            // Outside the mapped syncs a column carries the same name on both sides. The
            // bookkeeping columns stay out of the map because they are no columns of the source
            // table.
            if (!isBookkeepingColumn(c.name)) {
                out->webToSource.append({c.name, c.name});
            }
        }
    }
    // Unread defaults would let a statement reach rows that hold other ones: the write-back
    // stops instead.
    out->defaults.clear();
    try {
        for (const DefaultValue& d : syncDefaultValues(out->id)) {
            out->defaults.append({d.column, d.value});
        }
    } catch (const CorvaneError& e) {
        *error = e.description;
        return false;
    }
    return true;
}
