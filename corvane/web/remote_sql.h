#pragma once

#include <QString>
#include <optional>

// Remote SQL: one statement (MySQL dialect, names in backquotes) run on a web database
// through /sync/do_sql_cmd.php. Both operations return true when the site answered with
// the number "0"; `err` is emptied first and holds the reason of a failure. A call ended
// by the run flag (shutdown) returns false with an empty `err`. Neither throws.

// The database number: `noDB` sends 0, else `useDB` sends `db`, else the current
// glngWebDatabase; the number sent stays in glngWebDatabase after the call. With `from`
// -1 (every caller) the status bar shows the send text before each attempt.
bool Remote_DoSqlCmd(const QString& sql, QString& err, long from = -1, long to = -1,
                     bool noDB = false, bool useDB = false, long db = 0);

// The same with an explicit database number, which is stored in glngWebDatabase.
bool SendSQLCommandToWeb(const QString& sql, QString& err, short db, long from = -1, long to = -1);

namespace corvane::web {

// How a remote SQL call ended, for callers that must tell a refusal of the web database
// from a request that never got an answer.
enum class RemoteSqlEnd {
    Succeeded,
    WebRefused,     // the site ran the statement and answered with an error
    RequestFailed,  // no usable answer (unreachable site, HTTP error, invalid answer)
    Stopped,        // the run flag ended the call
};

// With `rows`, a success also gives the number the site answers beside it (the rows the
// statement read or changed), when it answers a whole number.
RemoteSqlEnd RunRemoteSql(const QString& sql, QString& err, long from,
                          std::optional<qint64>* rows = nullptr);

}  // namespace corvane::web
