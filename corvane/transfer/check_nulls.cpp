/*
 * Replaces Nulls in one side's staging table, over a connection opened from the profile's stored
 * data. CheckNulls picks a path by provider: a database file is described through its catalog, SQL
 * Server is asked through its system tables. Both paths walk the NOT NULL columns of the real
 * table, pass over those the staging table lacks, and run one update per remaining column that has
 * a fill value. A failure travels back as text in `error`, which CheckNulls shows at the end.
 */
#include "corvane/transfer/check_nulls.h"

#include "corvane/shared/ui.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "platform/ado/field_types.h"
#include "platform/ado/recordset.h"
#include "platform/jet/catalog.h"

using namespace platform::ado;

namespace {

// CheckNulls compares these with the stored type exactly, case included; a type spelled otherwise
// counts as another kind of side.
constexpr char kSqlServer[] = "SQLOLEDB";
constexpr char kDatabaseFile[] = "Microsoft.Jet.OLEDB.4.0";

// Numbers and Booleans take 0, and so do long binaries, as the side's own Null filling
// has always done.
bool TakesZero(int type) {
    const auto adoType = static_cast<DataType>(type);
    // Long binaries get here only for a database file: NullFillValue answers for SQL Server's
    // before it asks.
    return isNumberType(adoType) || adoType == adBoolean || adoType == adLongVarBinary;
}

bool IsDate(int type) {
    return type == adDate || type == adDBDate || type == adDBTime || type == adDBTimeStamp;
}

// For text inside a quoted SQL literal: O'Neil becomes O''Neil. The parameter is a copy, so the
// caller's text stays unchanged.
QString Doubled(QString text) {
    return text.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// The side's table: the first mapping's table name that is not blank.
QString SideTable(const clsGeneralData& profile, bool source) {
    return (source ? profile.strTableSource : profile.strTableDest).trimmed();
}

// The database-file side (SQLite here): the NOT NULL columns of the side's table that the
// staging table has too. A text column there takes an empty text.
bool FillDatabaseFile(Connection& side, const QString& table, const QString& staging,
                      QString* error) {
    const auto real = platform::jet::describeTable(side.Database(), table, error);
    if (!real) {
        return false;
    }
    for (const platform::jet::Column& column : real->columns) {
        // The lookup takes the staging name in brackets, while NullFillStatement adds its own and
        // must get the bare name.
        if (column.nullable ||
            !TheFieldIsInTable(QLatin1Char('[') + staging + QLatin1Char(']'), column.name, side)) {
            continue;
        }
        const std::optional<QString> value = NullFillValue(column.type.adoType, false);
        if (value && !side.Execute(NullFillStatement(staging, column.name, *value))) {
            *error = side.LastError();
            return false;
        }
    }
    return true;
}

// The SQL Server side: a column with a default gets the default's text whatever its type;
// the others are typed by the staging table's column.
bool FillSqlServer(Connection& side, const QString& table, const QString& staging, QString* error) {
    Recordset columns;
    Recordset stagingRow;
    if (!columns.Open(SqlServerNotNullColumnsQuery(table), side)) {
        *error = columns.LastError();
        return false;
    }
    // Opened only for the types of its fields, so a staging table without rows serves as well.
    if (!stagingRow.Open(QStringLiteral("Select top 1 * from [") + staging + QLatin1Char(']'),
                         side)) {
        *error = stagingRow.LastError();
        return false;
    }
    for (; !columns.Eof(); columns.MoveNext()) {
        // The query spells these names NumeCamp and DefaultIs; reading them here relies on a
        // lookup that ignores case.
        const QString name = columns.Value(QStringLiteral("numecamp")).toString();
        const Field* field = stagingRow.FindField(name);
        if (field == nullptr) {
            continue;
        }
        // A default's text is SQL already and goes into the update as it stands: a default of
        // ((0)) gives "Set [c] = ((0))".
        const QVariant defaultText = columns.Value(QStringLiteral("defaultis"));
        const std::optional<QString> value = defaultText.isNull()
                                                 ? NullFillValue(field->Type(), true)
                                                 : std::optional(defaultText.toString());
        if (value && !side.Execute(NullFillStatement(staging, name, *value))) {
            *error = side.LastError();
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<QString> NullFillValue(int adoType, bool sqlServer) {
    // Must come before TakesZero, which accepts this type too and would answer 0.
    if (adoType == adLongVarBinary && sqlServer) {
        return QStringLiteral("0x");
    }
    if (TakesZero(adoType)) {
        return QStringLiteral("0");
    }
    if (IsDate(adoType)) {
        // A database file keeps a date and time as one text of fixed form, which its
        // comparisons order by.
        return sqlServer ? QStringLiteral("'1900-01-01'") : QStringLiteral("'1900-01-01 00:00:00'");
    }
    if (isTextType(static_cast<DataType>(adoType))) {
        return QStringLiteral("''");
    }
    // Both fillers pass over such a column without an error, so its Nulls stay.
    return std::nullopt;
}

// `value` is not quoted here, so a text or date must bring its own quotes. Staging table T, column
// Qty and value 0 give "Update [T] Set [Qty] = 0 where [Qty] is null"; rows that hold a value are
// not touched.
QString NullFillStatement(const QString& staging, const QString& column, const QString& value) {
    const QString name = QLatin1Char('[') + column + QLatin1Char(']');
    return QStringLiteral("Update [") + staging + QStringLiteral("] Set ") + name +
           QStringLiteral(" = ") + value + QStringLiteral(" where ") + name +
           QStringLiteral(" is null ");
}

QString SqlServerNotNullColumnsQuery(const QString& table) {
    // The left join keeps the columns without a default, whose DefaultIs is then Null; that Null
    // sends FillSqlServer to NullFillValue.
    return QStringLiteral(
               "Select Syscolumns.name as NumeCamp, Syscolumns.IsNullable,Syscomments.text as "
               "DefaultIs from sysobjects inner join Syscolumns on sysobjects.id = Syscolumns.id "
               "left join Syscomments on Syscomments.id = Syscolumns.cdefault where "
               "sysobjects.name = '") +
           Doubled(table) + QStringLiteral("' and Syscolumns.IsNullable = 0");
}

void CheckNulls(clsGeneralData& profile, bool blnSource) {
    const clsConnections& connection = blnSource ? profile.conS : profile.conD;
    const bool sqlServer = connection.strType == QLatin1String(kSqlServer);
    if (!sqlServer && connection.strType != QLatin1String(kDatabaseFile)) {
        return;
    }
    // The fillers' Boolean results are not used below: a text left in `error` is what brings up
    // the message.
    QString error;
    const QString table = SideTable(profile, blnSource);
    Connection side;
    if (table.isEmpty()) {
        error = QStringLiteral("No field of the profile names the table of this side.");
    } else if (!side.Open(connection.strConnect, connection.strUser, connection.strPass)) {
        error = side.LastError();
    } else if (sqlServer) {
        FillSqlServer(side, table, profile.TMP, &error);
    } else {
        FillDatabaseFile(side, table, profile.TMP, &error);
    }
    if (!error.isEmpty()) {
        ShowMessage(QStringLiteral("CheckNulls:\r\n") + error, 16);
    }
}
