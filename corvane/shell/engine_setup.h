#pragma once

#include <QString>
#include <functional>

// Connects the subsystems built on top of the configuration model at start-up, before any
// job runs: the sync engine that runs a database sync, and the shell's run state the engine
// reads and sets (the idle flag, mail on failures), and what the log and the run's user are
// told while a statement waits for another run's write. Safe to call more than once.
void InstallRunServices();

// The mailer belongs to a subsystem built after the shell; the program hands it in here.
// Without one, a failure report stays in the log.
using MailSender = std::function<bool(const QString& text, const QString& syncId)>;
void SetMailSender(MailSender sender);

// A failure of the program itself (start-up, a refused run) mailed, with no sync named,
// when the mail settings ask for a mail on failures. Without a mailer it stays in the log.
void MailFailure(const QString& text);
