#pragma once

#include <QString>
#include <optional>

class clsGeneralData;

// Before a set-based send moves the rows of its staging table (the profile's TMP, in the
// side's own database) into the side's table, the Nulls of every column that the side's
// table declares NOT NULL are replaced, so that the final insert and update do not fail on
// them. Only SQL Server ("SQLOLEDB") and database-file ("Microsoft.Jet.OLEDB.4.0") sides are
// filled; any other side is left as it is. `blnSource`: the source side, else the
// destination. A failure ends the filling where it is and is shown (silently in unattended
// runs); the send goes on regardless.
void CheckNulls(clsGeneralData& profile, bool blnSource);

// The SQL text that stands for a Null of a NOT NULL column of that ADO type on that kind of
// side: 0 for numbers, Booleans and binaries (an empty binary on SQL Server, which takes no
// number there), the first day of 1900 for dates, an empty text for texts; nullopt for a
// type that is left alone.
std::optional<QString> NullFillValue(int adoType, bool sqlServer);

// The statement that gives the Nulls of `column` of the staging table `staging` the value
// `value` (SQL text as it goes into the statement).
QString NullFillStatement(const QString& staging, const QString& column, const QString& value);

// SQL Server's NOT NULL columns of `table` with their defaults' text (NumeCamp, DefaultIs).
QString SqlServerNotNullColumnsQuery(const QString& table);
