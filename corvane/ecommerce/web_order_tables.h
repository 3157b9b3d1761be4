#pragma once

#include <QString>
#include <QStringList>

// The two tables in which the order-import server records which ERP order and order row
// each imported web order became, created on the ERP database of a data source.

// The statements, in the order they run: SQL Server heads, Jet heads, SQL Server rows, Jet
// rows. Each database accepts its own dialect's and refuses the other's.
QStringList WebOrdersTableStatements();

// Creates expWebOrders and expWebOrdDetails on the database of the data source `source`.
// A statement that fails (the other dialect, a table that exists) is skipped silently;
// existing tables are never changed. True when the source was found and opened.
bool CreateWebOrdersTables(const QString& source);
