/*
 * Builds the text of the set-based send and runs none of it: each function returns SQL or script
 * for its caller to execute. A work table is created on the side's own database, the copy script
 * fills it with rows and their mark in SyncStatus, and the list from SetBasedStatements then
 * applies those rows to the real table. The marks carry the control: 'A' is inserted, 'U' updates,
 * 'D' deletes, and a row with another mark is passed over. Work and real table share column names,
 * so one quoted list serves both.
 */
#include "corvane/transfer/send_statements.h"

#include <algorithm>

#include "corvane/shared/type_converters.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// "[W].[k] = [T].[k] AND ..." for every key column.
QString KeyCondition(const SetBasedTarget& t) {
    // At least one key is required: the callers put this condition before or after an AND, and an
    // empty one would leave broken SQL.
    QStringList terms;
    for (const QString& k : t.keys) {
        terms << t.q(t.work) + QLatin1Char('.') + t.q(k) + QStringLiteral(" = ") + t.q(t.table) +
                     QLatin1Char('.') + t.q(k);
    }
    return terms.join(QStringLiteral(" AND "));
}

QString Quoted(const SetBasedTarget& t, const QStringList& names) {
    QStringList out;
    for (const QString& n : names) {
        out << t.q(n);
    }
    return out.join(QStringLiteral(", "));
}

// The default columns or values after the column list, with their separator.
QString Extra(const QString& list, const QStringList& extra) {
    // Empty extras add nothing, not even a comma. With the list "[a], [b]" and the extra "[c]" the
    // result is ", [c]", ready to follow the list.
    if (extra.isEmpty()) {
        return {};
    }
    return (list.trimmed().isEmpty() ? QString() : QStringLiteral(", ")) +
           extra.join(QStringLiteral(", "));
}

// The value a column of the real table takes from the work table: the staged one, or, for
// a column the row did not change, its own.
QString AssignedValue(const SetBasedTarget& t, qsizetype at) {
    const QString staged = t.q(t.work) + QLatin1Char('.') + t.q(t.columns[at]);
    // value() gives an empty name past the end of the list, so a target without changeNames
    // assigns the staged value to every column.
    const QString name = t.changeNames.value(at);
    if (name.isEmpty()) {
        return staged;
    }
    // The bars on both sides keep one name from matching inside another: "|c1|" is found in
    // "|c1|c3|" but not in "|c10|".
    QString literal = QLatin1Char('|') + name + QLatin1Char('|');
    // The name stands inside an SQL string literal, so its single quotes are doubled.
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString changed =
        t.q(t.work) + QLatin1Char('.') + t.q(QLatin1String(kChangedColumnsName));
    // The four values go in with one arg() call, which does not look again at inserted text; a
    // "%1" within a column name therefore stays as it is.
    return QStringLiteral("CASE WHEN %1 IS NULL OR instr(%1, '%2') > 0 THEN %3 ELSE %4 END")
        .arg(changed, literal, staged, t.q(t.table) + QLatin1Char('.') + t.q(t.columns[at]));
}

// Splits the assignments so that no update exceeds kColumnsPerUpdate: 65 columns give groups of
// 30, 30 and 5. No columns give no group, and so no update statement.
QStringList Groups(const SetBasedTarget& t, bool qualified) {
    QStringList groups;
    for (qsizetype from = 0; from < t.columns.size(); from += kColumnsPerUpdate) {
        QStringList terms;
        for (qsizetype at = from; at < std::min(from + kColumnsPerUpdate, t.columns.size()); ++at) {
            // SQLite names the assigned column bare; SQL Server takes it qualified.
            terms << (qualified ? t.q(t.table) + QLatin1Char('.') : QString()) +
                         t.q(t.columns[at]) + QStringLiteral(" = ") + AssignedValue(t, at);
        }
        groups << terms.join(qualified ? QStringLiteral(",") : QStringLiteral(", "));
    }
    return groups;
}

}  // namespace

// The SQL Server provider must match whole, the Jet one by a part of its name, so that
// "Microsoft.Jet.OLEDB.4.0" is accepted as well.
bool SendsSetBased(const QString& providerText) {
    const QString p = providerText.trimmed().toLower();
    return p == QLatin1String("sqloledb") || p.contains(QLatin1String("microsoft.jet.oledb.4"));
}

// Anything but SQLOLEDB counts as a file database here, so the answer means something only for a
// provider SendsSetBased accepts.
SendDialect DialectOf(const QString& providerText) {
    return providerText.trimmed().toUpper() == QLatin1String("SQLOLEDB")
               ? SendDialect::SqlServer
               : SendDialect::FileDatabase;
}

// The order matters. Re-marking comes first, so the closing insert meets only 'A' rows whose key
// the real table lacks. If key 7 is staged as 'A' and already exists, existingNewRow "U" hands it
// to the updates that follow, while "V" matches no later statement and leaves the real row alone.
QStringList SetBasedStatements(SendDialect dialect, const SetBasedTarget& t) {
    const QString W = t.q(t.work);
    const QString T = t.q(t.table);
    const QString K = KeyCondition(t);
    const QString F = Quoted(t, t.columns);
    QStringList out;
    if (dialect == SendDialect::SqlServer) {
        out << QStringLiteral("update ") + W + QStringLiteral(" Set ") + W +
                   QStringLiteral(".SyncStatus = '") + t.existingNewRow + QStringLiteral("' ") +
                   QStringLiteral(" from ") + T + QStringLiteral(", ") + W + kCrLf +
                   QStringLiteral(" where ") + K + QStringLiteral(" AND ") + kCrLf +
                   QStringLiteral(" ") + W + QStringLiteral(".SyncStatus = 'A'");
        for (const QString& group : Groups(t, true)) {
            out << QStringLiteral("update ") + T + QStringLiteral(" Set ") + group + kCrLf +
                       QStringLiteral(" from ") + T + QStringLiteral(",") + W + kCrLf +
                       QStringLiteral(" WHERE ") + K + QStringLiteral(" AND ") + kCrLf +
                       QStringLiteral(" ") + W + QStringLiteral(".SyncStatus = 'U'");
        }
        out << QStringLiteral("delete ") + T + QStringLiteral(" From ") + T + QStringLiteral(", ") +
                   W + kCrLf + QStringLiteral(" WHERE ") + K + QStringLiteral(" ") + kCrLf +
                   QStringLiteral(" AND ") + W + QStringLiteral(".SyncStatus = 'D'");
    } else {
        out << QStringLiteral("UPDATE ") + W + QStringLiteral(" SET SyncStatus = '") +
                   t.existingNewRow + QStringLiteral("' WHERE ") + W +
                   QStringLiteral(".SyncStatus = 'A' AND EXISTS (SELECT 1 FROM ") + T +
                   QStringLiteral(" WHERE ") + K + QLatin1Char(')');
        for (const QString& group : Groups(t, false)) {
            out << QStringLiteral("UPDATE ") + T + QStringLiteral(" SET ") + group +
                       QStringLiteral(" FROM ") + W + QStringLiteral(" WHERE ") + K +
                       QStringLiteral(" AND ") + W + QStringLiteral(".SyncStatus = 'U'");
        }
        out << QStringLiteral("DELETE FROM ") + T +
                   QStringLiteral(" WHERE EXISTS (SELECT 1 FROM ") + W + QStringLiteral(" WHERE ") +
                   K + QStringLiteral(" AND ") + W + QStringLiteral(".SyncStatus = 'D')");
    }
    QStringList names;
    QStringList values;
    // The stored default goes in unquoted because it is an SQL expression, not a text value; the
    // alias gives it the name of the column it fills.
    for (qsizetype i = 0; i < t.defaultNames.size(); ++i) {
        names << t.q(t.defaultNames[i]);
        values << t.defaultValues.value(i) + QStringLiteral(" As ") + t.q(t.defaultNames[i]);
    }
    // Names and values are appended in the same order to the same column list, which keeps each
    // selected value under its own column.
    out << QStringLiteral("Insert into  ") + T + QStringLiteral(" (") + F + Extra(F, names) +
               QStringLiteral(") ") + QStringLiteral(" Select ") + F + Extra(F, values) +
               QStringLiteral(" from ") + W + QStringLiteral(" Where ") + W +
               QStringLiteral(".SyncStatus = 'A'");
    return out;
}

QString BeginSend(SendDialect dialect) {
    return dialect == SendDialect::SqlServer ? QStringLiteral("BEGIN TRANSACTION")
                                             : QStringLiteral("BEGIN");
}

QString CommitSend(SendDialect dialect) {
    return dialect == SendDialect::SqlServer ? QStringLiteral("COMMIT TRANSACTION")
                                             : QStringLiteral("COMMIT");
}

QString RollbackSend(SendDialect dialect) {
    return dialect == SendDialect::SqlServer ? QStringLiteral("ROLLBACK TRANSACTION")
                                             : QStringLiteral("ROLLBACK");
}

QString DropWorkTable(const SetBasedTarget& t) {
    return QStringLiteral("Drop table ") + t.q(t.work);
}

QString DropWorkTable(SendDialect dialect, const SetBasedTarget& t) {
    return dialect == SendDialect::FileDatabase
               ? QStringLiteral("DROP TABLE IF EXISTS ") + t.q(t.work)
               : DropWorkTable(t);
}

// The literal 'A' creates the mark column along with the table. The copied row carries that mark,
// so EmptyWorkTable has to run before the fill, or it would be taken for a row to send. No
// changed-columns column is made here, so changeNames must stay empty for such a table.
QString CreateWorkTableFromRow(const SetBasedTarget& t) {
    return QStringLiteral("Select Top 1 'A' as SyncStatus, ") + Quoted(t, t.columns) +
           QStringLiteral(" Into ") + t.q(t.work) + QStringLiteral(" from ") + t.q(t.table);
}

QString EnableSelectInto(const QString& catalog) {
    QString doubled = catalog;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("exec sp_dboption @dbname = '") + doubled +
           QStringLiteral("',@optname = 'Select into/bulkcopy',@optvalue = 'True'");
}

QString EmptyWorkTable(const SetBasedTarget& t) {
    return QStringLiteral("Delete from ") + t.q(t.work);
}

// The columns come from `described`, not from t.columns, so the mark column is there only if the
// description includes it. The converter's returned text is the definition; typeName and size
// merely receive its other results.
QString CreateNullableWorkTable(const SetBasedTarget& t, const QList<ServerColumnType>& described) {
    QStringList definitions;
    for (const ServerColumnType& column : described) {
        QString typeName;
        QString size;
        definitions << t.q(column.name) + QLatin1Char(' ') +
                           ConvertAdoFieldToSQLOLEDB(
                               AdoColumn{column.name, static_cast<int>(column.type),
                                         column.definedSize},
                               typeName, size);
    }
    return QStringLiteral("Create table ") + t.q(t.work) + QStringLiteral(" (") +
           definitions.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString CreateFileWorkTable(const SetBasedTarget& t, const QStringList& declaredTypes) {
    QStringList definitions{QStringLiteral("SyncStatus char(1)"),
                            QLatin1String(kChangedColumnsName) + QStringLiteral(" text")};
    // A column with no declared type is left as a bare name, which SQLite accepts; trimmed()
    // removes the blank after it.
    for (qsizetype i = 0; i < t.columns.size(); ++i) {
        definitions << (t.q(t.columns[i]) + QLatin1Char(' ') + declaredTypes.value(i)).trimmed();
    }
    return QStringLiteral("CREATE TABLE ") + t.q(t.work) + QStringLiteral(" (") +
           definitions.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString IndexFileWorkTable(const SetBasedTarget& t) {
    // The suffix is added before quoting, so a work table W gets an index named W_key within one
    // pair of quotes.
    return QStringLiteral("CREATE INDEX ") + t.q(t.work + QStringLiteral("_key")) +
           QStringLiteral(" ON ") + t.q(t.work) + QStringLiteral(" (") + Quoted(t, t.keys) +
           QLatin1Char(')');
}

namespace {

QString CopyLine(const QString& to, const QString& from) {
    return QStringLiteral("DTSDestination(\"") + to + QStringLiteral("\") = DTSSource(\"") + from +
           QStringLiteral("\")\r\n");
}

// The mark has the same name at both ends of the copy, unlike data columns, whose local and side
// names may differ.
const QString kStatusLine = CopyLine(QStringLiteral("SyncStatus"), QStringLiteral("SyncStatus"));
const QString kChangedColumnsLine =
    CopyLine(QLatin1String(kChangedColumnsName), QLatin1String(kChangedColumnsName));

QString StatusLines(bool withChangedColumns) {
    return withChangedColumns ? kStatusLine + kChangedColumnsLine : kStatusLine;
}

}  // namespace

QString ChangeCopyScript(const QStringList& from, const QStringList& to, bool withChangedColumns) {
    QString script = QStringLiteral("Function Main()\r\n");
    // Stops at the shorter list: three sources and two targets copy two columns.
    for (qsizetype i = 0; i < from.size() && i < to.size(); ++i) {
        script += CopyLine(to[i], from[i]);
    }
    return script + StatusLines(withChangedColumns) +
           QStringLiteral("Main = DTSTransformStat_OK\r\nEnd Function\r\n");
}

QString WithStatusLine(const QString& script, bool withChangedColumns) {
    QString result = script;
    const QString end = QStringLiteral("Main = DTSTransformStat_OK");
    // The leading line break ends whatever precedes the marker on its line, so the first copy
    // starts on a line of its own.
    const QString replacement = QStringLiteral("\r\n") + StatusLines(withChangedColumns) + end;
    // The search resumes after the inserted text, which itself ends with the marker; resuming at
    // `at` would find it again without end. A script without the marker comes back unchanged.
    for (qsizetype at = result.indexOf(end, 0, Qt::CaseInsensitive); at >= 0;
         at = result.indexOf(end, at + replacement.size(), Qt::CaseInsensitive)) {
        result.replace(at, end.size(), replacement);
    }
    return result;
}
