#include "corvane/tools/mail_settings.h"

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace corvane::tools {
namespace {

QString text(const platform::ado::Recordset& rs, const char* column) {
    const QVariant value = rs.Value(QString::fromLatin1(column));
    return value.isNull() ? QString() : value.toString();
}

bool flag(const platform::ado::Recordset& rs, const char* column) {
    const QVariant value = rs.Value(QString::fromLatin1(column));
    return !value.isNull() && value.toDouble() > 0;
}

}  // namespace

bool LoadMailSettings(const platform::ado::Connection& connection, MailSettings& settings) {
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral("Select * from PRG_Mail"), connection)) {
        return false;
    }
    if (!rs.Eof()) {
        settings.server = text(rs, "fSMTPServer");
        settings.port = text(rs, "fPort");
        settings.to = text(rs, "fTo");
        settings.from = text(rs, "fFrom");
        settings.fromName = text(rs, "fFromName");
        settings.subject = text(rs, "fSubject");
        settings.message = text(rs, "fMessage");
        settings.mailOnSyncError = flag(rs, "fCorvane");
        settings.mailScheduler = flag(rs, "fScheduler");
        settings.mailServer = flag(rs, "fServer");
    }
    return true;
}

}  // namespace corvane::tools
