/*
 * Removes from a work table on the SQL Server store the rows whose key occurs more than once, and
 * writes SQL conditions for single key values. Duplicate groups are found with one grouping query,
 * then every delete statement is built, and after that the deletes run one by one. The deletes and
 * the public condition function share one term builder, so both spell a value alike. Failures
 * travel as an exception inside the code and come out as a return value.
 */
#include "corvane/engine/store_key_cleanup.h"

#include "corvane/engine/engine_globals.h"
#include "corvane/engine/key_cleanup.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/source_export.h"
#include "corvane/engine/value_text.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/run_tally.h"
#include "corvane/shared/ui.h"
#include "platform/ado/server_session.h"
#include "platform/jet/text_table_dates.h"

namespace {

// Thrown by the term builder and the delete steps; both public functions catch it, so it never
// reaches their callers.
struct CleanupFailure {
    QString description;
};

// One key column's term of a group's condition, and its entry in the logged row text.
QString term(const SyncColumn& column, const QVariant& value, QString& rowText) {
    const QString k = bracketName(column.name);
    // The log text is extended before the type is looked at, with the bare column name: "Codice =
    // K1;" for a text, "Codice = Null;" for a Null.
    rowText += column.name + QStringLiteral(" = ") +
               (value.isNull() ? QStringLiteral("Null") : value.toString()) + QLatin1Char(';');
    // Group By puts Null keys into one group, but "= NULL" matches no row in SQL, so a Null needs
    // its own form.
    if (value.isNull()) {
        return k + QStringLiteral(" Is NULL");
    }
    if (column.type == platform::ado::adBoolean) {
        return k + QLatin1Char('=') + (booleanValue(value) ? QLatin1Char('1') : QLatin1Char('0'));
    }
    if (isNumberType(column.type)) {
        return k + QLatin1Char('=') + numberText(value);
    }
    if (isDateType(column.type)) {
        const auto when = platform::jet::dateTimeFromValue(value);
        if (!when) {
            throw CleanupFailure{QStringLiteral("the key value ") + value.toString() +
                                 QStringLiteral(" of ") + column.name +
                                 QStringLiteral(" is not a date")};
        }
        return k + QStringLiteral(" = '") +
               platform::jet::formatDatePattern(*when, exportDatePattern()) + QLatin1Char('\'');
    }
    if (isTextType(column.type)) {
        // A quote inside the text is doubled so that it cannot end the literal: O'Neil becomes
        // 'O''Neil'.
        return k + QStringLiteral("='") +
               value.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    }
    // Without a term the condition would reach rows outside the group.
    throw CleanupFailure{QStringLiteral("the key column ") + column.name +
                         QStringLiteral(" has a type that cannot be compared")};
}

}  // namespace

// Runs the same term builder and drops the log text it collects. `why` is written only on failure
// and must then point to a string.
std::optional<QString> StoreKeyCondition(const SyncColumn& column, const QVariant& value,
                                         QString* why) {
    try {
        QString rowText;
        return term(column, value, rowText);
    } catch (const CleanupFailure& failure) {
        *why = failure.description;
        return std::nullopt;
    }
}

bool DeleteDuplicatesOnStore(ServerSession& store, const SyncTableDefinition& table,
                             const QStringList& keyColumns, const QString& W) {
    // Both lists run parallel to keyColumns. A name the table does not know leaves a null pointer,
    // which is looked at only once a duplicate group exists.
    QStringList names;
    QList<const SyncColumn*> columns;
    for (const QString& k : keyColumns) {
        names.append(bracketName(k));
        columns.append(table.column(k));
    }
    const QString kl = names.join(QStringLiteral(", "));
    // The variable is reused for each delete later on, so the message in the catch block quotes
    // the statement last tried. A term that fails while the deletes are being built is reported
    // with this Select.
    QString statement = QStringLiteral("Select ") + kl + QStringLiteral(" from ") + W +
                        QStringLiteral(" Group By ") + kl + QStringLiteral(" Having Count(*) > 1");
    try {
        QList<ServerRow> groups;
        QString error;
        if (!store.query(statement, &groups, &error)) {
            throw CleanupFailure{error};
        }
        if (groups.isEmpty()) {
            return true;
        }
        gblnSomeRowsSkipped = true;
        // Every condition is written before any row goes: a group that cannot be matched
        // leaves the table whole.
        QStringList deletions, rowTexts;
        // deletions[i] and rowTexts[i] describe the same group. A key of K1 and 5 over two columns
        // gives "[Codice]='K1' AND [Qta]=5", which reaches all rows of that group.
        for (const ServerRow& group : groups) {
            QStringList terms;
            QString rowText;
            for (qsizetype i = 0; i < keyColumns.size(); ++i) {
                if (columns[i] == nullptr) {
                    throw CleanupFailure{QStringLiteral("no key column ") + keyColumns[i]};
                }
                terms.append(term(*columns[i], group.value(keyColumns[i]), rowText));
            }
            rowTexts.append(rowText);
            deletions.append(QStringLiteral("Delete from ") + W + QStringLiteral(" where ") +
                             terms.join(QStringLiteral(" AND ")));
        }
        for (qsizetype i = 0; i < deletions.size(); ++i) {
            statement = deletions[i];
            qint64 removed = 0;
            if (!store.execute(statement, &removed, &error)) {
                // The keys already left out are named all the same.
                if (i > 0) {
                    WriteLeftOutRows(duplicateKeysMessage(), rowTexts.mid(0, i));
                }
                throw CleanupFailure{error};
            }
            // Counts rows, not keys: a key found three times adds 3, as no row of the group is
            // kept.
            TallyRowsLeftOut(removed);
        }
        WriteLeftOutRows(duplicateKeysMessage(), rowTexts);
        return false;
    } catch (const CleanupFailure& failure) {
        const QString text = QStringLiteral("Function DeleteDuplicates:\r\nSQL Server - ") +
                             failure.description + QStringLiteral(" (") +
                             QString::number(kDefaultErrorNumber) + QStringLiteral(")\r\n") +
                             statement;
        ShowMessage(text, 16);
        WriteLog(text);
        return false;
    }
}
