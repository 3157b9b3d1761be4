/*
 * Names, marks, recognises and drops the web table in which a reset keeps its copy. The names come
 * from nameWithin, so creating, checking and dropping reach the same table for the same input
 * without storing its name. The comment written by MakeResetCopyStatement is the mark that
 * ResetCopyNameTaken tests, and DropResetCopy asks that test before it sends a DROP.
 */
#include "corvane/web/reset_copy.h"

#include <QCryptographicHash>

#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/web/remote_sql.h"
#include "corvane/web/web_sql_text.h"

namespace {

using corvane::web::RemoteSqlEnd;

constexpr qsizetype kLongestWebName = 64;

// What the program writes in its copy's comment, and looks for before dropping the table.
const QString kCopyComment = QStringLiteral("Corvane: modifiche del WEB contate da un reset");

// The prefix "SyncResetContati " has 17 characters, so a table name of up to 47 is used whole. One
// of 48 is replaced by 32 hex digits, which gives a name of 49. The digest depends on the table
// name alone, so a later call finds the same copy.
QString nameWithin(const QString& prefix, const QString& table) {
    if (prefix.size() + table.size() <= kLongestWebName) {
        return prefix + table;
    }
    // A long name stands in by its digest, within the web's limit of a table name.
    return prefix + QString::fromLatin1(QCryptographicHash::hash(table.toUtf8(),
                                                                 QCryptographicHash::Sha1)
                                            .toHex()
                                            .left(32));
}

// Whether the statement ran; the reason in `error` otherwise.
bool ran(RemoteSqlEnd end, QString* error) {
    // A call ended by the run flag leaves the text empty, and callers here promise a reason with
    // each failure.
    if (end != RemoteSqlEnd::Succeeded && error->isEmpty()) {
        *error = QStringLiteral("The web did not answer.");
    }
    return end == RemoteSqlEnd::Succeeded;
}

}  // namespace

QString ResetCopyName(const QString& table) {
    return nameWithin(QStringLiteral("SyncResetContati "), table);
}

QString EarlierResetCopyName(const QString& table) {
    return nameWithin(QStringLiteral("SyncResetContati_"), table);
}

// kCopyComment stands between single quotes without escaping, so it must hold no apostrophe. If
// its text changes, copies made with the former text count as foreign tables and are no longer
// dropped.
QString MakeResetCopyStatement(const QString& table, const QString& select) {
    return QStringLiteral("CREATE TABLE ") + webName(ResetCopyName(table)) +
           QStringLiteral(" COMMENT = '") + kCopyComment + QStringLiteral("' AS ") + select;
}

std::optional<bool> ResetCopyNameTaken(const QString& table, QString* error) {
    std::optional<qint64> others;
    // The query reads a row only for a table that has the copy's name but not its comment. No row
    // thus means that the name is free or held by the program's own copy. NULL is tested apart
    // because <> does not yield true for it.
    const RemoteSqlEnd end = corvane::web::RunRemoteSql(
        QStringLiteral("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                       "AND TABLE_NAME = ") +
            webStandardLiteral(ResetCopyName(table)) +
            QStringLiteral(" AND (TABLE_COMMENT IS NULL OR TABLE_COMMENT <> '") + kCopyComment +
            QStringLiteral("')"),
        *error, -1, &others);
    if (!ran(end, error)) {
        return std::nullopt;
    }
    // A missing number must not pass for zero, since DropResetCopy would then drop a table it
    // knows nothing about.
    if (!others) {
        *error = QStringLiteral("The web did not tell which tables it holds.");
        return std::nullopt;
    }
    return *others > 0;
}

bool DropResetCopy(short webDatabase, const QString& table, QString* error) {
    // The check and the DROP both run on this database, and the number stays set afterwards.
    glngWebDatabase = webDatabase;
    const std::optional<bool> taken = ResetCopyNameTaken(table, error);
    if (!taken) {
        return false;
    }
    if (*taken) {
        return true;
    }
    // IF EXISTS lets a copy that was never made, or is already gone, count as dropped.
    return ran(corvane::web::RunRemoteSql(
                   QStringLiteral("DROP TABLE IF EXISTS ") + webName(ResetCopyName(table)),
                   *error, -1),
               error);
}

QString ResetCopyLeftText(short webDatabase, const QString& table, const QString& reason) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                           QStringLiteral("strresetcopiarimasta"),
                           QStringLiteral("La tabella web %1 del database web %2, che tiene le "
                                          "modifiche del WEB contate dal reset della sync %3, "
                                          "non è cancellata (%4): la si può cancellare."))
        .arg(ResetCopyName(table))
        .arg(webDatabase)
        .arg(table, reason);
}
