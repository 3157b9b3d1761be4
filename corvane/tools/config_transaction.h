#pragma once

#include <QString>
#include <QStringList>

namespace platform::ado {
class Connection;
}

namespace corvane::tools {

// Runs the statements in one transaction on `db`: all of them, or none when one fails
// (`error` then says why).
bool RunInTransaction(platform::ado::Connection& db, const QStringList& statements, QString& error);

// The same on the configuration database; false when it is not open.
bool RunInConfigurationTransaction(const QStringList& statements, QString& error);

}  // namespace corvane::tools
