/*
 * Acts on what parseCommandLine has decided and words the answers for a run that nobody watches.
 * ParseCommandLine hands a job's profile and type back, starts the compaction, or sends the usage
 * to the standard error and the log, opened by a line on the fault where one is known. ICannotRun
 * reports a refused start from gstrProfile and gstrRunType, so both must be set before it is
 * called. The usage and the single-line messages go through TranslateString with an Italian
 * default, while CannotRunReport's text is fixed.
 */
#include "corvane/shell/command_line.h"

#include <QStringList>
#include <cstdio>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/log_files.h"
#include "corvane/shared/translation.h"
#include "corvane/shell/compaction.h"
#include "corvane/shell/engine_setup.h"
#include "platform/appfolder/appfolder.h"

namespace {

QString usageDefault() {
    // HelpText drops the first of these lines, so the sentence on invalid arguments has to stay
    // alone on it, and nothing else may be put before it.
    const QStringList lines = {
        QStringLiteral("  Gli argomenti di comando sono invalidi. "),
        QStringLiteral(" Ci vogliono 2 argomenti, scritti /NOME/TIPO (per esempio corvane "
                       "/Articoli/s): "),
        QStringLiteral("\t1) il nome del profilo "),
        QStringLiteral("\t2) /s - cioè tipo Velmor o ZIDuru, O /c – cioè cartella O /g – cioè "
                       "gruppo e-commerce"),
        QStringLiteral("\t/n - cioè tipo normal sync"),
        QStringLiteral(" Nota: per il tipo /g  il nome del profilo puo’ essere uno del seguente "
                       "elenco:"),
        QStringLiteral("\t- articles"),
        QStringLiteral("\t- clients"),
        QStringLiteral("\t- prices"),
        QStringLiteral("\t- discounts"),
        QStringLiteral("\t- payments"),
        QStringLiteral("\t- categories"),
        QStringLiteral("\t- agents"),
        QStringLiteral("\t- promotions"),
        QStringLiteral("\t- spareparts"),
        QStringLiteral("\t- iva"),
        QStringLiteral("\t- orders"),
        QStringLiteral("\t- other"),
        QStringLiteral("Per compattare il database si utilizza corvane /compact "),
        QStringLiteral(" --allow-deletions prima del lavoro (corvane --allow-deletions /Nome/s) "
                       "lascia passare una volta, senza domanda, le eliminazioni che il lavoro "
                       "altrimenti ferma perché un lato ha perso la maggior parte dei record o "
                       "dei file"),
    };
    // HelpText splits on this same CR LF. The one at the very end leaves an empty last piece
    // there, which it trims.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The line before the usage that says what is wrong with the command line, with its line
// end; "" where the usage's own opening says it all.
QString usageOpening(const ParsedCommandLine& parsed, const QString& commandLine) {
    // The option is asked about first because parseCommandLine returns as soon as it finds one,
    // with the fault still None.
    if (!parsed.unknownOption.isEmpty()) {
        return UnknownOptionLine(parsed.unknownOption) + QStringLiteral("\r\n");
    }
    if (parsed.fault != ParsedCommandLine::Fault::None) {
        return JobFaultLine(parsed.fault, commandLine) + QStringLiteral("\r\n");
    }
    // Left for lines that the parse turns down without naming a fault, such as "abc", which has no
    // job, or "/Articoli/x", whose type is not one of the four letters.
    return {};
}

// Only the standard error needs the locale's 8-bit encoding; the log is handed the Unicode text.
void tellOperator(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    WriteLog(text);
}

}  // namespace

QString UsageText() {
    return TranslateString(QStringLiteral("modmain"), QStringLiteral("vars"),
                           QStringLiteral("strarg"), usageDefault());
}

bool IsHelpRequest(const QStringList& arguments) {
    // The request must stand alone. "/Articoli/s --help" is no help request: parseCommandLine
    // rejects it for the word after the type, and the usage is shown as for an invalid line.
    return arguments.size() == 1 && (arguments.front().trimmed() == QStringLiteral("--help") ||
                                     arguments.front().trimmed() == QStringLiteral("-h"));
}

QString HelpText() {
    // The usage text opens by calling the arguments invalid: asked for, it starts at what
    // the arguments are.
    QStringList lines = UsageText().split(QStringLiteral("\r\n"));
    if (!lines.isEmpty()) {
        // A translation has to keep the CR LF line ends: a text without them is one single piece,
        // and this would remove all of it.
        lines.removeFirst();
    }
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) {
        lines.removeLast();
    }
    return lines.join(QLatin1Char('\n'));
}

bool ParseCommandLine(const QString& commandLine, QString& strProfile, QString& strType) {
    const ParsedCommandLine parsed = parseCommandLine(commandLine);
    switch (parsed.outcome) {
        case ParsedCommandLine::Outcome::Compact:
            CompactLocalDb();
            gblnSilentMode = true;
            // strProfile keeps what the caller passed in, since a compaction has no profile. The
            // whole word "compact" tells this type from a job's, which is one letter.
            strType = parsed.type;
            return true;
        case ParsedCommandLine::Outcome::Job:
            // The flag is raised here but never lowered, so a line without the third part leaves a
            // trace that is already on as it is. "/Articoli/s/x" raises it: what counts is the
            // second separator after the name, not what follows it.
            if (parsed.trace) {
                gblnTrace = true;
            }
            gblnSilentMode = true;
            strProfile = parsed.profile;
            // The letter keeps its case: "/Articoli/S" gives "S", though the parse accepts it as
            // it does "s".
            strType = parsed.type;
            return true;
        case ParsedCommandLine::Outcome::Usage:
            break;
    }
    // On this path strProfile, strType and both globals stay untouched, so after a false result
    // the caller must not read a job from them.
    tellOperator(usageOpening(parsed, commandLine) + UsageText());
    return false;
}

// Both values go into a single arg call, which fills the two places in one pass: an option that
// itself contains "%2" is shown as it was typed.
QString UnknownOptionLine(const QString& option) {
    return TranslateString(QStringLiteral("modmain"), QStringLiteral("vars"),
                           QStringLiteral("stropzionesconosciuta"),
                           QStringLiteral("Opzione sconosciuta: %1 (le opzioni del programma "
                                          "sono %2, --help e -h): il lavoro non è avviato."))
        .arg(option, QString::fromLatin1(kAllowDeletionsOption));
}

QString JobFaultLine(ParsedCommandLine::Fault fault, const QString& commandLine) {
    const QString written = commandLine.trimmed();
    // Every fault but NoName gets the text about the missing type, so None must not be passed;
    // usageOpening tests for it before calling.
    if (fault == ParsedCommandLine::Fault::NoName) {
        return TranslateString(QStringLiteral("modmain"), QStringLiteral("vars"),
                               QStringLiteral("strlavorosenzanome"),
                               QStringLiteral("Nella riga di comando \"%1\" manca il nome del "
                                              "lavoro: un lavoro si scrive /NOME/TIPO (per "
                                              "esempio corvane /Articoli/s); il lavoro non è "
                                              "avviato."))
            .arg(written);
    }
    return TranslateString(QStringLiteral("modmain"), QStringLiteral("vars"),
                           QStringLiteral("strlavorosenzatipo"),
                           QStringLiteral("Nella riga di comando \"%1\" manca il tipo del lavoro "
                                          "dopo il suo nome: un lavoro si scrive /NOME/TIPO, con "
                                          "il tipo s, c, g o n (per esempio corvane "
                                          "/Articoli/s); il lavoro non è avviato."))
        .arg(written);
}

QString CannotRunReport(const QString& profile, const QString& type) {
    return QStringLiteral("\r\n").repeated(7) + QStringLiteral("Sync:") + profile +
           QStringLiteral(" cannot run.\r\nType:") + type +
           QStringLiteral(
               "\r\nCorvane said:\r\nI cannot run more than 5 synchronizations in the "
               "same time.");
}

bool ICannotRun() {
    // The mail is sent before the file is written because a failed write returns early, and the
    // report would then not go out at all.
    const QString report = CannotRunReport(gstrProfile, gstrRunType);
    // The mail carries the report without the blank lines that open the file.
    MailFailure(report.trimmed());
    const QString file = platform::appFile(QStringLiteral("Attenzione.txt"));
    QString error;
    if (!WriteOwnerOnlyFile(file, TextForPeople(report), false, &error)) {
        // The error is logged in place of the refusal line below, since that line names the file
        // as the place of the report.
        WriteLog(QStringLiteral("ICannotRun\r\n") + error);
        return false;
    }
    // The start-up's failure line carries it to the standard error, in the settings' language.
    WriteLog(CannotRunLine(gstrProfile, gstrRunType) + QStringLiteral(" (") + file +
             QStringLiteral(")"));
    return true;
}

QString CannotRunLine(const QString& profile, const QString& type) {
    return TranslateString(QStringLiteral("modmain"), QStringLiteral("vars"),
                           QStringLiteral("strnoslot"),
                           QStringLiteral("Sync:%1 non può partire (tipo %2): sono già in corso 5 "
                                          "esecuzioni non presidiate in questa cartella "
                                          "dell'applicazione (le sync cartelle non contano); "
                                          "riprovare più tardi."))
        .arg(profile, type);
}
