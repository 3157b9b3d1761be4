#pragma once

#include <QString>
#include <QStringList>

namespace resources::tools {

// Splits a schema script into its statements: each ends at a ";" that stands outside
// quotes, square brackets and "--" comments. Comments are dropped; blank statements too.
QStringList splitStatements(const QString& script);

}  // namespace resources::tools
