#pragma once

#include <sql.h>
#include <sqlext.h>

#include <QString>

namespace platform::ado {

// Makes a MariaDB or MySQL session refuse a value its column cannot hold, whatever the
// server's own mode. Without a strict mode (many servers run with sql_mode empty, or only
// NO_ENGINE_SUBSTITUTION), and on a table of an engine that cannot undo a statement (MyISAM)
// for every row of a statement but the first even under STRICT_TRANS_TABLES, the server
// stores such a value as another one with no more than a warning: a text in a number column
// as the number it begins with, a number past the column's range as the range's end, a text
// too long for its column cut, a word an enum does not list as ''. STRICT_ALL_TABLES, which
// refuses such a value on every engine, is added to the session's mode; the server's other
// flags stay, since statements written for that server (its quotes, its escapes, the dates it
// takes) rely on them. Nothing to do on other drivers. False with `error` when the server
// refuses the mode.
bool refuseWhatColumnsCannotHold(SQLHDBC connection, QString* error);

}  // namespace platform::ado
