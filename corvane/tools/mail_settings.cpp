/*
 * Keeps the mail settings in the table PRG_Mail: makes or extends the table, replaces its content
 * and reads it back into a MailSettings. CreateTableForMail belongs before a save on a database
 * that may lack the table or its last column, because the insert names fServer. The table is
 * treated as holding one row: saving empties it first, and loading looks at the first record only.
 */
#include "corvane/tools/mail_settings.h"
#include "corvane/shared/config_queries.h"

#include "corvane/tools/config_transaction.h"

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace corvane::tools {
namespace {

// A Null column becomes an empty string, so a message stored as Null comes back as empty text.
QString text(const platform::ado::Recordset& rs, const char* column) {
    const QVariant value = rs.Value(QString::fromLatin1(column));
    return value.isNull() ? QString() : value.toString();
}

// Null, zero and negative numbers read as off, a number above 0 as on; the 1 that SaveMailSettings
// writes comes back as true.
bool flag(const platform::ado::Recordset& rs, const char* column) {
    const QVariant value = rs.Value(QString::fromLatin1(column));
    return !value.isNull() && value.toDouble() > 0;
}

// Existence is judged by whether the query opens; the number of rows plays no part, so an empty
// table passes.
bool probe(platform::ado::Connection& connection, const QString& sql) {
    platform::ado::Recordset rs;
    return rs.Open(sql, connection);
}

}  // namespace

bool CreateTableForMail(platform::ado::Connection& connection, QString& error) {
    if (!probe(connection, QStringLiteral("Select * from PRG_Mail "))) {
        if (!connection.Execute(QStringLiteral(
                "Create table PRG_Mail (fSMTPServer varchar(100),fPort varchar(10) default '25',"
                "fTo varchar(100),fFrom varchar(100),fFromName varchar(50),fSubject "
                "varchar(200),fMessage memo,fCorvane byte,fScheduler byte,fServer byte)"))) {
            error = connection.LastError();
            return false;
        }
        return true;
    }
    // The && runs the Alter only after the probe for fServer has failed, so a table that has the
    // column stays as it is.
    if (!probe(connection, QStringLiteral("Select fServer from [Prg_Mail]")) &&
        !connection.Execute(QStringLiteral("Alter table [PRG_Mail] Add column fServer byte"))) {
        error = connection.LastError();
        return false;
    }
    return true;
}

bool SaveMailSettings(platform::ado::Connection& connection, const MailSettings& settings,
                      QString& error) {
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    const QString insert =
        QStringLiteral(
            "Insert into PRG_Mail (fSMTPServer,fPort,fTo,fFrom,fFromName,fSubject,"
            "fMessage,fCorvane,fScheduler,fServer) values (") +
        SqlText(settings.server) + u',' + SqlText(settings.port) + u',' + SqlText(settings.to) +
        u',' + SqlText(settings.from) + u',' + SqlText(settings.fromName) + u',' +
        SqlText(settings.subject) + u',' +
        (settings.message.trimmed().isEmpty() ? QStringLiteral("Null")
                                              : SqlText(settings.message)) +
        u',' + flag(settings.mailOnSyncError) + u',' + flag(settings.mailScheduler) + u',' +
        flag(settings.mailServer) + u')';
    // The order of the two statements matters: with the insert first, the delete would take the
    // new row as well.
    return RunInTransaction(connection, {QStringLiteral("Delete from PRG_Mail"), insert}, error);
}

bool LoadMailSettings(const platform::ado::Connection& connection, MailSettings& settings) {
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral("Select * from PRG_Mail"), connection)) {
        return false;
    }
    // With no row the caller's values stay untouched, so the defaults come out only if `settings`
    // came in freshly made.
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
