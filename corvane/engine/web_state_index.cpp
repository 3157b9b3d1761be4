#include "corvane/engine/web_state_index.h"

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/web/remote_sql.h"

QString WebStateIndexStatement(const QString& webTable) {
    return QStringLiteral("ALTER TABLE `") + webTable +
           QStringLiteral("` ADD INDEX `SyncStatus` (`SyncStatus`)");
}

QString WebStateIndexQuery(const QString& webTable) {
    return QStringLiteral("SHOW INDEX FROM `") + webTable +
           QStringLiteral("` WHERE Key_name = 'SyncStatus'");
}

void EnsureWebStateIndex(const RemoteSyncSettings& sync, bool isESync) {
    if (isESync || sync.IsEBussines || sync.IsZIDuru > 0) {
        return;
    }
    glngWebDatabase = sync.SyncDatabase;
    QString err;
    // Asked first, so that a table with its index is not sent a statement the site refuses
    // at every run. A site that does not say how many rows its answer has is sent the
    // statement, as before.
    std::optional<qint64> indexRows;
    if (corvane::web::RunRemoteSql(WebStateIndexQuery(sync.webTable()), err, -1, &indexRows) ==
            corvane::web::RemoteSqlEnd::Succeeded &&
        indexRows.value_or(0) > 0) {
        return;
    }
    const auto end = corvane::web::RunRemoteSql(WebStateIndexStatement(sync.webTable()), err, -1);
    // "Duplicate key name": the table has its index. Anything else only costs speed, so the
    // run goes on and the log says why the table stays slow to read.
    if (end == corvane::web::RemoteSqlEnd::WebRefused && !err.contains(QLatin1String("(1061)"))) {
        WriteLog(QStringLiteral("EnsureWebStateIndex: ") + err);
    }
}
