/*
 * Resolves one direction of a send into names: the table to write, its columns and keys, and the
 * work table they are fed from. DescribeSide fills a SendSide from the profile, and columnFor and
 * writes then look things up in its parallel lists by position. GetDefaultValues needs a side
 * already described, because it selects by that side's table and connection and skips the columns
 * the side already sends.
 */
#include "corvane/transfer/send_side.h"

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "platform/ado/recordset.h"

// An exact match is tried first, so two local names that differ only in case still find their own
// columns. The result is empty when the local column does not reach this side.
QString SendSide::columnFor(const QString& localColumn) const {
    const qsizetype at = localColumns.indexOf(localColumn, 0);
    if (at >= 0) {
        return columns[at];
    }
    for (qsizetype i = 0; i < localColumns.size(); ++i) {
        if (localColumns[i].compare(localColumn, Qt::CaseInsensitive) == 0) {
            return columns[i];
        }
    }
    return {};
}

// Bars enclose each name in `changed`, so with "|FirstName|City|" the column "City" is written and
// "Name" is not. The comparison is case-sensitive. A null list, an empty change name or a position
// past the end all mean the column is written.
bool SendSide::writes(qsizetype at, const QVariant& changed) const {
    const QString& name = changeNames.value(at);
    return changed.isNull() || name.isEmpty() ||
           changed.toString().contains(QLatin1Char('|') + name + QLatin1Char('|'));
}

// `side` is reset first and may be left half filled on false; `error` is set only then.
// `side.connection` points into `profile`, which must outlive the side.
bool DescribeSide(clsGeneralData& profile, bool toDestination, SendSide& side, QString* error) {
    side = SendSide{};
    side.toDestination = toDestination;
    side.connection = toDestination ? &profile.conD : &profile.conS;
    side.connectionId = toDestination ? profile.ConnIdD : profile.ConnIdS;
    side.table = toDestination ? profile.strTableDest : profile.strTableSource;
    side.localTable = QString::fromLatin1(toDestination ? kTblSource : kTblDestination);
    // With priority 0 this is true for the destination and false for the source; any other
    // priority swaps the two.
    side.overwrittenOnConflict = (profile.Priority() == 0) == toDestination;
    if (side.table.trimmed().isEmpty()) {
        *error = QStringLiteral("the field map names no table for this side");
        return false;
    }
    // Going back to the source, a field that only a script writes has no source column.
    const auto sideName = [&](const QString& local) -> QString {
        if (toDestination) {
            return local;
        }
        for (const TransferField& field : profile.obFields) {
            if (field.strFieldDest.compare(local, Qt::CaseInsensitive) == 0) {
                return field.strFieldSource;
            }
        }
        return {};
    };
    // Back to the source, a column that a transformation writes may follow any column.
    const auto changeName = [&](const QString& local) -> QString {
        // The empty name makes `writes` answer true for this column, whatever the row's list of
        // changes says.
        for (const TransferField& field : profile.obFields) {
            if (!toDestination && field.intIdTransf > 0 &&
                field.strFieldDest.compare(local, Qt::CaseInsensitive) == 0) {
                return {};
            }
        }
        return local;
    };
    // The three lists grow together, so one index means the same column in each; a column without
    // a name on this side is left out of all three.
    for (const QString& local : WorkColumns(profile, side.localTable)) {
        const QString name = sideName(local);
        if (!name.isEmpty()) {
            side.localColumns << local;
            side.columns << name;
            side.changeNames << changeName(local);
        }
    }
    for (const QString& local : WorkColumns(profile, QString::fromLatin1(kTblConflict))) {
        const QString name = sideName(local);
        if (!name.isEmpty()) {
            side.localKeys << local;
            side.keys << name;
        }
    }
    if (side.keys.isEmpty() || side.columns.isEmpty()) {
        *error =
            QStringLiteral("no key column of the work database reaches the table ") + side.table;
        return false;
    }
    return true;
}

DefaultValues GetDefaultValues(const clsGeneralData& profile, const SendSide& side) {
    DefaultValues found;
    if (!gcnnSyncDB || !gcnnSyncDB->IsOpen()) {
        return found;
    }
    QString table = side.table;
    // The name goes into a quoted SQL literal, so O'Neil must become O''Neil.
    table.replace(QLatin1Char('\''), QStringLiteral("''"));
    // Only the rows stored for this side's own table: a profile whose two sides share a
    // stored connection keeps the other side's defaults for the other table.
    const QString sql =
        QStringLiteral(
            "Select def_FldName, def_Value from App_DefaultValues "
            "where def_Id = %1 AND def_IdConn = %2 AND "
            "def_TableName = '%3' AND def_ToDest = '%4'")
            .arg(profile.lngId)
            .arg(side.connectionId)
            .arg(table, side.toDestination ? QStringLiteral("S") : QStringLiteral("N"));
    platform::ado::Recordset rs;
    if (!rs.Open(sql, *gcnnSyncDB)) {
        WriteLog(QStringLiteral("SynchronizeToDestination:\r\n") + rs.LastError(), true);
        return found;
    }
    for (; !rs.Eof(); rs.MoveNext()) {
        // Names are compared without case, and the first row read for a name wins over later
        // duplicates.
        const QString name = rs.Value(QStringLiteral("def_FldName")).toString();
        // A column the insert already fills keeps its sent value.
        if (name.isEmpty() || side.columns.contains(name, Qt::CaseInsensitive) ||
            found.names.contains(name, Qt::CaseInsensitive)) {
            continue;
        }
        found.names << name;
        found.values << rs.Value(QStringLiteral("def_Value")).toString();
    }
    return found;
}
