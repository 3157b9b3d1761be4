/*
 * Puts together the text of a report mail, hands it to a mailer and turns the outcome into a
 * status line. MailSyncReport is the unattended way in: it loads the settings, makes its own
 * mailer and passes both to SendMailReport, which a caller with a mailer and settings at hand uses
 * directly.
 */
#include "corvane/tools/mail_report.h"

#include <exception>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/tools/mail_text.h"
#include "corvane/tools/smtp_mailer.h"
#include "platform/clock/clock.h"

namespace corvane::tools {

bool SendMailReport(SmtpMailer& mailer, const MailSettings& settings,
                    const QString& strMsgSpecifica, const std::optional<QString>& syncId,
                    QString& status) {
    QString message = settings.message;
    if (!strMsgSpecifica.isEmpty()) {
        message += QStringLiteral("\r\n") + strMsgSpecifica;
    }
    // Only the presence of the optional is tested, so an id that is present but empty still adds
    // the sync block.
    if (syncId) {
        message += SyncReportText(*syncId, platform::clock::now(), strMsgSpecifica);
    }
    const bool sent =
        mailer.SendEmail(settings.server, settings.fromName, settings.from, settings.to,
                         settings.to, settings.subject, message, settings.port);
    status = sent ? TranslateString(QStringLiteral("frmsmtpmail"), QStringLiteral("vars"),
                                    QStringLiteral("strmsg5"), QStringLiteral("Mail inviata !"))
                  : mailer.status();
    return sent;
}

bool MailSyncReport(const QString& text, const std::optional<QString>& syncId) {
    try {
        MailSettings settings;
        // The null test comes first, so gcnnLocale is dereferenced only when a connection exists;
        // both failures end in the same log entry.
        if (!gcnnLocale || !LoadMailSettings(*gcnnLocale, settings)) {
            WriteLog(QStringLiteral("Sendmail:\r\nthe mail settings (PRG_Mail) cannot be read."));
            return false;
        }
        SmtpMailer mailer;
        QString status;
        return SendMailReport(mailer, settings, text, syncId, status);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Sendmail:\r\n") + QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace corvane::tools
