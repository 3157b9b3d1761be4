#pragma once

#include <QString>
#include <optional>

#include "corvane/tools/mail_settings.h"

namespace corvane::tools {

class SmtpMailer;

// Mails the configured message with `strMsgSpecifica` appended (the log of a failed
// operation; empty for a test mail) and, when a sync is concerned, its id and the time.
// `status` gets what the mail window shows afterwards. True when the mail was sent.
bool SendMailReport(SmtpMailer& mailer, const MailSettings& settings,
                    const QString& strMsgSpecifica, const std::optional<QString>& syncId,
                    QString& status);

// The sync engine's mail report: reads PRG_Mail from the configuration database and
// mails `text`. Errors go to the log; true when the mail was sent.
bool MailSyncReport(const QString& text, const std::optional<QString>& syncId);

}  // namespace corvane::tools
