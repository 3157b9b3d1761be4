#include "corvane/transfer/installation_id.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>

#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"

namespace {

QString Stored(platform::ado::Connection& sync) {
    QSqlQuery query(sync.Database());
    if (!query.exec(QStringLiteral("SELECT ins_Id FROM App_Installation")) || !query.next()) {
        return {};
    }
    const QString id = query.value(0).toString();
    static const QRegularExpression kForm(QStringLiteral("^[0-9a-f]{12}$"));
    return kForm.match(id).hasMatch() ? id : QString();
}

}  // namespace

QString InstallationId() {
    if (!gcnnSyncDB || !gcnnSyncDB->IsOpen()) {
        return {};
    }
    platform::ado::Connection& sync = *gcnnSyncDB;
    if (QString id = Stored(sync); !id.isEmpty()) {
        return id;
    }
    const quint64 random = QRandomGenerator::system()->generate64() & 0xffffffffffffULL;
    const QString id = QStringLiteral("%1").arg(random, 12, 16, QLatin1Char('0'));
    // Two processes making it at once keep one mark: each adds its own only where there is
    // none, and both take what is there.
    if (!sync.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS App_Installation (ins_Id "
                                     "varchar(12))"))) {
        return {};
    }
    sync.Execute(
        QStringLiteral("DELETE FROM App_Installation WHERE length(ins_Id) <> 12 OR "
                       "ins_Id GLOB '*[^0-9a-f]*'"));
    sync.Execute(QStringLiteral("INSERT INTO App_Installation (ins_Id) SELECT '%1' WHERE NOT "
                                "EXISTS (SELECT 1 FROM App_Installation)")
                     .arg(id));
    return Stored(sync);
}
