#pragma once

#include <QString>
#include <optional>

// The names a source's columns may have to become columns of the web table. A double quote
// cannot travel: the database-file driver reads a result's column names without their
// double quotes (p"q comes back as pq, which neither the source nor the web table has), the
// site reads a list of columns without them, and a source's statements that quote names
// with double quotes would end the name there. So a sync's query is refused, when it is
// checked and when it runs, while one of its columns has one.

// Why the source column `name` cannot become a web column, in the current language;
// nullopt when it can.
std::optional<QString> WebColumnNameRefusal(const QString& name);
