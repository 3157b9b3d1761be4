/*
 * Picks the letters that mark changed rows from the site's version, and counts the rows that still
 * carry them. CountWaitingWebChanges first asks the site for its version, then sends one SELECT
 * per kind of change and takes the row count reported for each. The three counts are handed over
 * together or not at all.
 */
#include "corvane/web/web_marks.h"

#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/web/remote_login.h"
#include "corvane/web/remote_sql.h"

namespace {

QString text(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modnewutilfunction"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

// A backquote inside the name is doubled, so that it cannot end the quoting: a`b becomes `a``b`.
QString quotedTable(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

}  // namespace

WebMarks WebMarksOf(bool version5) {
    const QString a = QStringLiteral("A");
    const QString u = QStringLiteral("U");
    const QString d = QStringLiteral("D");
    if (version5) {
        return {{QStringLiteral("B"), a}, {QStringLiteral("V"), u}, {QStringLiteral("E"), d}};
    }
    return {{a}, {u}, {d}};
}

WebMarks SiteWebMarks() {
    return WebMarksOf(Remote_Version());
}

// The letters B and A give 'B', 'A'. Nothing is escaped, so a letter must not itself be an
// apostrophe.
QString SqlMarks(const QStringList& letters) {
    QStringList quoted;
    for (const QString& letter : letters) {
        quoted.append(QLatin1Char('\'') + letter + QLatin1Char('\''));
    }
    return quoted.join(QStringLiteral(", "));
}

std::optional<WaitingWebChanges> CountWaitingWebChanges(short webDatabase, const QString& table,
                                                        QString& error) {
    const WebMarks marks = SiteWebMarks();
    WaitingWebChanges changes;
    // Each entry points at the counter it fills, so one loop serves all three kinds.
    const std::pair<qint64*, QStringList> kinds[] = {
        {&changes.newRows, marks.newRow},
        {&changes.edits, marks.changed},
        {&changes.deletions, marks.deleted},
    };
    // This global is not put back afterwards; a caller that still needs the earlier number must
    // keep it.
    glngWebDatabase = webDatabase;
    for (const auto& [count, letters] : kinds) {
        std::optional<qint64> rows;
        const QString statement = QStringLiteral("SELECT 1 FROM ") + quotedTable(table) +
                                  QStringLiteral(" WHERE SyncStatus IN (") + SqlMarks(letters) +
                                  QLatin1Char(')');
        // A statement that succeeds without reporting a row count is treated as a failure, since 0
        // would read as "nothing waiting".
        if (corvane::web::RunRemoteSql(statement, error, -1, &rows) !=
                corvane::web::RemoteSqlEnd::Succeeded ||
            !rows) {
            if (error.isEmpty()) {
                error = QStringLiteral("The web did not say how many rows it holds.");
            }
            // Counts already gathered are dropped too, so a partial total never passes for the
            // whole.
            return std::nullopt;
        }
        *count = *rows;
    }
    return changes;
}

QString WaitingWebChangesText(const WaitingWebChanges& changes) {
    // Each arg call fills the lowest number still open, so the calls must keep the order new,
    // changed, deleted.
    return text("strwaiting", "record nuovi: %1; modifiche: %2; cancellazioni: %3")
        .arg(changes.newRows)
        .arg(changes.edits)
        .arg(changes.deletions);
}
