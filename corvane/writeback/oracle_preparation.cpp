/*
 * Makes the staged web rows acceptable to an Oracle source before they are written there.
 * PrepareWebRowsForOracle describes the sync, opens a session on the source's connection and hands
 * both to TransformDataToCanBePutOnOracle. That reads the source's constraints, fills the Nulls of
 * columns that must not be Null and, for some syncs, shortens texts to the local size. The source
 * is only queried here; the changes go to the work table in the local store, so this must run
 * before the rows are sent.
 */
#include "corvane/writeback/oracle_preparation.h"

#include <QSqlQuery>

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/writeback/value_literals.h"
#include "platform/ado/connection.h"

// Oracle keeps NOT NULL as a check constraint (type C), so this also brings back ordinary checks,
// one row per column they name. Search_condition is a LONG, which a WHERE clause cannot compare,
// so IsNotNullCondition sorts them out afterwards. The table name is matched in the letter case
// given.
QString OracleNotNullQuery(const QString& table) {
    return QStringLiteral("Select A.Constraint_name,a.Search_condition,b.Column_name from ") +
           QStringLiteral("User_constraints a,User_cons_columns b ") +
           QStringLiteral("WHERE a.Constraint_name = b.constraint_name and ") +
           QStringLiteral(" a.Table_name = '") + table +
           QStringLiteral("' and a.Constraint_type = 'C'");
}

// The whole condition must match, in any letter case: for column Qty, both "QTY" IS NOT NULL in
// quotes and QTY IS NOT NULL pass, while QTY IS NOT NULL AND QTY > 0 does not, since a filler
// could break its other half.
bool IsNotNullCondition(const QString& condition, const QString& column) {
    const QString said = condition.trimmed().toUpper();
    const QString quoted = (QLatin1Char('"') + column + QStringLiteral("\" IS NOT NULL")).trimmed();
    const QString bare = (column + QStringLiteral(" IS NOT NULL")).trimmed();
    return said == quoted.toUpper() || said == bare.toUpper();
}

namespace {

// The filler of a local-copy column of ADO type `type`; empty for a kind without one.
QString fillerOf(platform::ado::DataType type) {
    // Oracle takes no Boolean nor unsigned big integer of ours: those keep their Nulls.
    if (type == platform::ado::adBoolean || type == platform::ado::adUnsignedBigInt) {
        return {};
    }
    switch (typeGroup(type)) {
        case TypeGroup::Number:
            return QStringLiteral("0");
        case TypeGroup::Date:
            return QStringLiteral("'1900-01-01 '");
        case TypeGroup::Text:
            // A blank rather than an empty text, because Oracle takes an empty string for Null.
            return QStringLiteral("' '");
        default:
            return {};
    }
}

}  // namespace

bool TransformDataToCanBePutOnOracle(const ServerSync& sync, const QString& workTable,
                                     const QString& sourceTable, ServerSession& source) {
    QList<ServerRow> constraints;
    QString error;
    if (!source.query(OracleNotNullQuery(sourceTable), &constraints, &error)) {
        const QString text = QStringLiteral(
                                 "clsBackRowByRow - "
                                 "clsbackRowByRow:TransformDataToCanBePutOnOracle") +
                             error + QStringLiteral(" (") + QString::number(kDefaultErrorNumber) +
                             QLatin1Char(')');
        ShowMessage(text);
        WriteLog(text, true);
        return false;
    }
    // The constraints come from the source, but the work table lies in the local store, so the
    // updates run on this second connection.
    const QSqlDatabase store = gcnnLocale->Database();
    for (const ServerRow& row : constraints) {
        const QString column = row.value(QStringLiteral("Column_name")).toString();
        if (!sync.hasWebName(column)) {
            continue;  // a source column the sync does not carry
        }
        // Constraints name the source's columns and the work table uses the web's names, so each
        // column is translated before its type is looked up.
        const QString web = sync.webOf(column);
        const LocalCopyColumn* local = nullptr;
        for (const LocalCopyColumn& c : sync.localColumns) {
            if (c.name.compare(web, Qt::CaseInsensitive) == 0) {
                local = &c;
            }
        }
        const QString condition = row.value(QStringLiteral("Search_condition")).toString();
        if (local == nullptr || condition.isEmpty() || !IsNotNullCondition(condition, column)) {
            continue;
        }
        const QString filler = fillerOf(local->type);
        // No filler for this kind of column: its Nulls stay as they are.
        if (filler.isEmpty()) {
            continue;
        }
        // Every staged row, whatever its code.
        QSqlQuery fill(store);
        // For a numeric column Qty this sets [Qty] = 0 where [Qty] IS NULL; values already present
        // are untouched.
        fill.exec(QStringLiteral("UPDATE [") + workTable + QStringLiteral("] SET [") + local->name +
                  QStringLiteral("] = ") + filler + QStringLiteral(" WHERE [") + local->name +
                  QStringLiteral("] IS NULL"));
    }
    if (sync.isZk != 0) {
        // Sizes are stored as text: compared as numbers, 100 is more than 30.
        QSqlQuery cuts(store);
        cuts.prepare(QStringLiteral(
            "Select WebCol,LocCol,WebSize,LocSize from PRG_As WHERE Id_Oggetto = ? and "
            "CAST(WebSize AS INTEGER) > CAST(LocSize AS INTEGER) and WebType = 'Text' and "
            "LocType = 'Text'"));
        cuts.addBindValue(sync.id);
        if (cuts.exec()) {
            while (cuts.next()) {
                const QString web = cuts.value(0).toString();
                QSqlQuery cut(store);
                // With a WebSize of 100 and a LocSize of 30, the first 30 characters are kept; a
                // text of 30 or fewer comes out unchanged.
                cut.exec(QStringLiteral("update [") + workTable + QStringLiteral("] Set [") + web +
                         QStringLiteral("] = substr([") + workTable + QStringLiteral("].[") + web +
                         QStringLiteral("], 1, ") +
                         QString::number(cuts.value(3).toString().trimmed().toInt()) +
                         QLatin1Char(')'));
            }
        }
    }
    return true;
}

bool PrepareWebRowsForOracle(Specifica& sync, const QString& workTable, const QString& sourceTable,
                             platform::ado::Connection& source) {
    ServerSync described;
    QString error;
    // Without the description no column can be translated, so the source is not asked anything.
    if (!ReadServerSync(sync, &described, &error)) {
        WriteLog(
            QStringLiteral("clsBackRowByRow - clsbackRowByRow:TransformDataToCanBePutOnOracle") +
                error,
            true);
        return false;
    }
    // The session is owned here and only lent to the call below, so it must live until that call
    // returns.
    const std::unique_ptr<ServerSession> session = SessionOn(source);
    return TransformDataToCanBePutOnOracle(described, workTable, sourceTable, *session);
}
