/*
 * Writes the SQL that creates and fills the work table and then carries its rows into the source
 * table. Both builders walk the local columns, skip the bookkeeping ones and translate each name
 * and type to the source's. Work rows are told apart by SyncStatus: 'A' feeds the insert, 'U' the
 * update and 'D' the delete.
 */
#include "corvane/writeback/server_statements.h"

#include "corvane/shared/errors.h"
#include "corvane/writeback/query_table.h"

QString SourceTypesQuery(const QString& table) {
    return QStringLiteral("Select Top 1 * from ") + table;
}

QString SourceTableReference(const ServerSync& sync) {
    return GetTableFromQuery(sync.query, true);
}

SourceFieldType sourceFieldType(const SourceFieldTypes& types, const QString& sourceName) {
    // The lookup is by lower-case name, so whoever fills the map must store its keys in lower
    // case.
    const auto it = types.constFind(sourceName.toLower());
    if (it == types.constEnd()) {
        throw CorvaneError(
            3265, QStringLiteral("clsBack"),
            QStringLiteral("The source table has no column ") + sourceName + QLatin1Char('.'));
    }
    return it.value();
}

WorkTableStatements ReturnSelect(const ServerSync& sync, const ServerWriteBackState& state,
                                 const SourceFieldTypes& types) {
    WorkTableStatements out;
    out.copySelect = QStringLiteral("Select [SyncDove],[SyncStatus],");
    // The new table takes its columns from this select, so the two literals also set the widths:
    // three characters and one. The row that top 1 may bring along carries 'S', which none of the
    // apply statements picks up.
    out.createWorkTable = QStringLiteral("Select top 1 'Rem' as SyncDove,'S' as SyncStatus,");
    for (const LocalCopyColumn& c : sync.localColumns) {
        if (isBookkeepingColumn(c.name)) {
            continue;
        }
        out.copySelect += QLatin1Char('[') + c.name + QStringLiteral("],");
        const QString source = sync.sourceOf(c.name);
        const SourceFieldType type = sourceFieldType(types, source);
        // Only with isZk above zero do the columns get the local copy's names here.
        if (sync.isZk <= 0) {
            out.createWorkTable += ReturnTransf(type, source, false, false, {}) + QLatin1Char(',');
        } else {
            out.createWorkTable += ReturnTransf(type, source, false, true, {}) +
                                   QStringLiteral(" As [") + c.name + QStringLiteral("],");
        }
    }
    // Each column left a comma behind; the last one has to go before the from clause. Without data
    // columns it is the one after SyncStatus, and the text stays valid.
    out.copySelect.chop(1);
    out.createWorkTable.chop(1);
    out.copySelect += QStringLiteral(" from [") + state.mstrCopySource + QLatin1Char(']');
    out.createWorkTable += QStringLiteral(" into ") + state.TMP_TMP + QStringLiteral(" from ") +
                           SourceTableReference(sync);
    return out;
}

ServerApplyStatements BuildServerApplyStatements(const ServerSync& sync,
                                                 const ServerWriteBackState& state,
                                                 const SourceFieldTypes& types,
                                                 const QString& keyCondition,
                                                 const QString& rowCondition) {
    // An empty condition gives statements for the whole set; with one, such as WorkRowCondition
    // returns, all three narrow to the same work row.
    const QString narrowed =
        rowCondition.isEmpty() ? QString() : QStringLiteral(" AND ") + rowCondition;
    const QString& T = state.strTableName;
    const QString& W = state.TMP_TMP;
    QString select = QStringLiteral("Select ");
    QString insert = QStringLiteral("Insert into [") + T + QStringLiteral("] (");
    QString update = QStringLiteral("Update [") + T + QStringLiteral("] Set ");
    ServerApplyStatements out;
    for (const LocalCopyColumn& c : sync.localColumns) {
        if (isBookkeepingColumn(c.name)) {
            continue;
        }
        const QString source = sync.sourceOf(c.name);
        const SourceFieldType type = sourceFieldType(types, source);
        insert += QLatin1Char('[') + source + QStringLiteral("],");
        // Key columns locate the row and are not assigned. If every data column is a key,
        // hasUpdate stays false and the update text has no assignments, so it must not be sent.
        if (!c.isKey) {
            update += QLatin1Char('[') + source + QStringLiteral("] = ") +
                      ReturnTransf2(type, c.name, source, true, true, W) + QLatin1Char(',');
            out.hasUpdate = true;
        }
        select += ReturnTransf2(type, c.name, source, true, false, {}) + QLatin1Char(',');
    }
    select.chop(1);
    insert.chop(1);
    // Insert and select lists are matched by position. The default names go behind the columns on
    // one side and the default values on the other, so both lists must come in the same order.
    const QString defaultNames = sync.defaultList(true, false, true);
    if (!defaultNames.isEmpty()) {
        insert += QLatin1Char(',') + defaultNames;
    }
    const QString defaultValues = sync.defaultList(false, true, true);
    if (!defaultValues.isEmpty()) {
        select += QLatin1Char(',') + defaultValues;
    }
    update.chop(1);
    select += QStringLiteral(" from [") + W + QStringLiteral("] where SyncStatus = ") +
              QStringLiteral("'A'") + narrowed;
    out.insertStatement = insert + QStringLiteral(") (") + select + QStringLiteral(" )");

    // A condition from RetrivePKeysCondition lacks the key columns that have a default. The
    // default criteria on the source table are added for them; without these, rows differing only
    // in such a column could be matched too.
    QString K = keyCondition;
    const QString defaults = sync.defaultCriteria(T, true);
    if (!defaults.isEmpty()) {
        K = K.isEmpty() ? defaults : K + QStringLiteral(" AND ") + defaults;
    }
    // The two tables are listed without aliases, so the key condition must refer to them by these
    // same names. The delete below joins them in the same way.
    out.updateStatement = update + QStringLiteral(" from [") + T + QStringLiteral("] ,[") + W +
                          QLatin1Char(']') + QStringLiteral(" where ") + K +
                          QStringLiteral(" AND [") + W + QStringLiteral("].SyncStatus='U'") +
                          narrowed;
    out.deleteStatement = QStringLiteral("Delete [") + T + QStringLiteral("] from [") + T +
                          QStringLiteral("],[") + W + QLatin1Char(']') + QStringLiteral(" where ") +
                          K + QStringLiteral(" AND [") + W + QStringLiteral("].Syncstatus = 'D'") +
                          narrowed;
    return out;
}
