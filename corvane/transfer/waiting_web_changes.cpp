/*
 * Asks a web database, over remote SQL, how many rows of one table still carry the marks of new,
 * edited and deleted records, and words the result for the operator. The three counts run one
 * after another and come back only as a complete set. The web database is chosen through the
 * global glngWebDatabase, which is set before the first statement goes out.
 */
#include "corvane/transfer/waiting_web_changes.h"

#include "corvane/engine/final_states.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/web/remote_login.h"
#include "corvane/web/remote_sql.h"

namespace {

QString text(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modnewutilfunction"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

}  // namespace

std::optional<WaitingWebChanges> CountWaitingWebChanges(short webDatabase, const QString& table,
                                                        QString& error) {
    // A web application marks its changes in the letters of the site's version.
    const bool v5 = Remote_Version();
    WaitingWebChanges changes;
    // Each count is paired with a pointer into `changes`, so the loop below fills the structure
    // without knowing which kind it is on.
    const std::pair<qint64*, QString> kinds[] = {
        {&changes.newRows, v5 ? QStringLiteral("B") : QStringLiteral("A")},
        {&changes.edits, v5 ? QStringLiteral("V") : QStringLiteral("U")},
        {&changes.deletions, v5 ? QStringLiteral("E") : QStringLiteral("D")},
    };
    glngWebDatabase = webDatabase;
    for (const auto& [count, letter] : kinds) {
        std::optional<qint64> rows;
        const QString statement = QStringLiteral("SELECT 1 FROM ") + webName(table) +
                                  QStringLiteral(" WHERE SyncStatus = '") + letter +
                                  QLatin1Char('\'');
        // Success alone is not enough: the count must have been filled in as well. The first kind
        // that fails ends the whole count, so a caller never takes a partial sum for "nothing
        // waiting".
        if (corvane::web::RunRemoteSql(statement, error, -1, &rows) !=
                corvane::web::RemoteSqlEnd::Succeeded ||
            !rows) {
            if (error.isEmpty()) {
                error = QStringLiteral("The web did not say how many rows it holds.");
            }
            return std::nullopt;
        }
        *count = *rows;
    }
    return changes;
}

QString WaitingWebChangesText(const WaitingWebChanges& changes) {
    return text("strwaiting", "record nuovi: %1; modifiche: %2; cancellazioni: %3")
        .arg(changes.newRows)
        .arg(changes.edits)
        .arg(changes.deletions);
}
