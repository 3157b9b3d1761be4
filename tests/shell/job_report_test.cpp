/*
 * Checks the two text helpers behind a failed job's report: one builds the failure line, the other
 * picks the reason out of the recent log texts. Both tests are tables run in a loop, without a
 * fixture or shared state, so a new case is one more row, and SCOPED_TRACE puts the row's name
 * into a failure message.
 */
#include <gtest/gtest.h>

#include "corvane/shell/job_report.h"

namespace {

TEST(JobReport, FailureLineIsOneLineWithTheJobTheReasonAndTheLog) {
    struct Case {
        const char* name;
        QString why;
        QString log;
        QString expected;
    };
    // In the last row the reason holds "\r\n\t" in the middle and "\r\n" at the end: the first run
    // of blanks becomes one space, the second disappears.
    const Case cases[] = {
        {"with log", QStringLiteral("Login failed"), QStringLiteral("/l/VelmorLog_1.txt"),
         QStringLiteral("Corvane /Ordini/s non riuscito: Login failed (log: /l/VelmorLog_1.txt)")},
        {"without log", QStringLiteral("Login failed"), QString(),
         QStringLiteral("Corvane /Ordini/s non riuscito: Login failed")},
        {"reason over lines", QStringLiteral("Errore HTTP:\r\n\t404 Not Found\r\n"),
         QStringLiteral("/l/x.txt"),
         QStringLiteral(
             "Corvane /Ordini/s non riuscito: Errore HTTP: 404 Not Found (log: /l/x.txt)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = JobFailureLine(QStringLiteral("/Ordini/s"), c.why, c.log);
        EXPECT_EQ(line, c.expected);
        // Checked apart from the equality, so a line break put into an expected text by mistake
        // still fails.
        EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')));
    }
}

TEST(JobReport, ReasonIsTheNewestTextThatIsNotAGeneralClosing) {
    // The second closing is a template: the first case logs it with 0 in place of both %1 and %2,
    // so comparing the bare texts would not recognise it.
    const QStringList closing = {QStringLiteral("Errore nella procedura di sincronizzazione."),
                                 QStringLiteral("Record inviati al WEB: %1; record ricevuti dal "
                                                "WEB: %2.")};
    struct Case {
        const char* name;
        QStringList recent;
        QString expected;
    };
    const Case cases[] = {
        {"error before the closings",
         {QStringLiteral("Inizio"), QStringLiteral("Remote_GetData: Login failed\r\n"),
          QStringLiteral("Errore nella procedura di sincronizzazione."),
          QStringLiteral("Record inviati al WEB: 0; record ricevuti dal WEB: 0.")},
         QStringLiteral("Remote_GetData: Login failed")},
        {"closing in other letter case and blanks",
         {QStringLiteral("La sync non esiste"),
          QStringLiteral(" errore nella procedura di sincronizzazione. ")},
         QStringLiteral("La sync non esiste")},
        {"only closings: the newest",
         {QStringLiteral("Errore nella procedura di sincronizzazione.")},
         QStringLiteral("Errore nella procedura di sincronizzazione.")},
        {"nothing logged", {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureReason(c.recent, closing), c.expected);
    }
}

}  // namespace
