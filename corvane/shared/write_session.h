#pragma once

#include <QString>

namespace platform::ado {
class Connection;
}

// Before a batch of writes into `table` on `connection`: empty when its session refuses a
// value a column cannot hold (asked of MariaDB and MySQL, and given the mode again once when
// it does not: see Connection::CheckWriteSession); else why nothing may be written, in the
// user's language, `table` named. A session that would store such a value changed is never
// written on.
QString WhyTheSessionMayNotWrite(platform::ado::Connection& connection, const QString& table);
