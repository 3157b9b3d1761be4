/*
 * Checks the report that tells the operator which web tables changed, built from an XML document
 * of dated announcements. Most tests call the builder through `report`, where a set of stamps
 * plays the part of the record of what was already shown, and compare the text, the new stamps and
 * the error. The last test goes through ReportTablesModified instead, with the real settings
 * section as the record, so there the order of calls matters: what one call shows, the next must
 * leave out. The language is a global that both paths depend on.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/tables_modified.h"
#include "platform/settings/settings.h"
#include "tests/shell/shell_fixture.h"

namespace {

// The indent expected before each field line, below the unindented line of its table.
const QString kTen(10, u' ');

class TablesModified : public ConfigurationTest {
  protected:
    // The language is a global and one test switches it to English. Restoring it here also covers
    // a test that stops at a failed assertion.
    void TearDown() override {
        gstrLanguage = QStringLiteral("italian");
        ConfigurationTest::TearDown();
    }

    // The predicate holds `shown` by reference, which is enough as long as the builder asks only
    // before it returns.
    TablesModifiedReport report(const char* xml, const QSet<QString>& shown = {}) {
        return BuildTablesModifiedReport(
            QByteArray(xml), [&shown](const QString& stamp) { return shown.contains(stamp); });
    }
};

// Prezzo names its first two attributes a and b where the other fields use n and k, and must still
// be reported in the same way. Its c and d give the new definition, e and f the previous one,
// hence "da text 10 a double 8".
TEST_F(TablesModified, NewAnnouncementsAreReportedInDocumentOrderOnce) {
    const char* twoAnnouncements =
        "<tables>"
        "<modified d=\"05/03/2026\"><t n=\"Articoli\">"
        "<f n=\"Nota\" k=\"removed\"/>"
        "<f a=\"Prezzo\" b=\"modified\" c=\"double\" d=\"8\" e=\"text\" f=\"10\"/>"
        "<f n=\"Colore\" k=\"new\" t=\"text\" s=\"20\"/>"
        "</t></modified>"
        "<modified d=\"21/04/2026\"><t n=\"Clienti\"><f n=\"Fax\" k=\"removed\"/></t>"
        "<t n=\"Ordini\"/></modified>"
        "</tables>";
    // The texts are compared character by character: removed and modified fields have two spaces
    // after the name, a new field has one.
    const QString first =
        "\r\nIl 05/03/2026 sono state fatte modifiche alle seguenti tabelle:\r\n"
        "Articoli è stata modificata. Le modifiche sono:\r\n" +
        kTen + "Il campo: Nota  è stato cancellato\r\n" + kTen +
        "Il campo: Prezzo  è stato modificato da text 10 a double 8\r\n" + kTen +
        "Il campo: Colore è nuovo ed è di tipo text 20\r\n";
    // Ordini lists no field and still gets its own line, with nothing under it.
    const QString second =
        "\r\nIl 21/04/2026 sono state fatte modifiche alle seguenti tabelle:\r\n"
        "Clienti è stata modificata. Le modifiche sono:\r\n" +
        kTen + "Il campo: Fax  è stato cancellato\r\n" +
        "Ordini è stata modificata. Le modifiche sono:\r\n";
    // `shown` is the input, `text` and `stamps` are what must come back. With 05/03/2026 already
    // shown, only the second text and 21/04/2026 are left. 01/01/1900 is left out even though
    // nothing was shown before. "Removed" with a capital matches no known kind, so the line ends
    // with the word itself, "B Removed".
    struct Case {
        const char* what;
        const char* xml;
        QSet<QString> shown;
        QString text;
        QStringList stamps;
    } cases[] = {
        {"both new", twoAnnouncements, {}, first + second, {"05/03/2026", "21/04/2026"}},
        {"one already shown", twoAnnouncements, {"05/03/2026"}, second, {"21/04/2026"}},
        {"both shown", twoAnnouncements, {"05/03/2026", "21/04/2026"}, {}, {}},
        {"the stamp that is never new",
         "<tables><modified d=\"01/01/1900\"><t n=\"A\"/></modified></tables>",
         {},
         {},
         {}},
        {"an empty stamp", "<tables><modified d=\"\"><t n=\"A\"/></modified></tables>", {}, {}, {}},
        {"no table: the heading alone",
         "<tables><modified d=\"1\"/></tables>",
         {},
         "\r\nIl 1 sono state fatte modifiche alle seguenti tabelle:\r\n",
         {"1"}},
        {"no announcement", "<tables><other d=\"2\"/></tables>", {}, {}, {}},
        {"an empty root", "<tables/>", {}, {}, {}},
        {"another root", "<modified d=\"3\"/>", {}, {}, {}},
        {"kinds compare with their case",
         "<tables><modified d=\"4\"><t n=\"A\"><f n=\"B\" k=\"Removed\"/></t></modified>"
         "</tables>",
         {},
         "\r\nIl 4 sono state fatte modifiche alle seguenti tabelle:\r\n"
         "A è stata modificata. Le modifiche sono:\r\n" +
             kTen + "Il campo: B Removed\r\n",
         {"4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TablesModifiedReport got = report(c.xml, c.shown);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.newStamps, c.stamps);
        // Finding nothing to report is not an error, not even with another root element.
        EXPECT_EQ(got.error, QString());
    }
}

// What was collected before the fault is kept. In the first case the heading and the line of table
// A stay and 7 counts as new, while announcement 8, which follows the fault, is not reached. Text
// that is not well formed gives nothing at all, not even the stamp 9 that stands before the break.
TEST_F(TablesModified, ADocumentThatBreaksOffKeepsWhatItFoundAndSaysWhy) {
    struct Case {
        const char* what;
        const char* xml;
        QString text;
        QStringList stamps;
    } cases[] = {
        {"a field without its kind",
         "<tables><modified d=\"7\"><t n=\"A\"><f n=\"B\"/></t></modified>"
         "<modified d=\"8\"/></tables>",
         "\r\nIl 7 sono state fatte modifiche alle seguenti tabelle:\r\n"
         "A è stata modificata. Le modifiche sono:\r\n",
         {"7"}},
        {"a modified field without its previous definition",
         "<tables><modified d=\"7\"><t n=\"A\"><f n=\"B\" k=\"modified\" c=\"x\" d=\"y\"/>"
         "</t></modified></tables>",
         "\r\nIl 7 sono state fatte modifiche alle seguenti tabelle:\r\n"
         "A è stata modificata. Le modifiche sono:\r\n",
         {"7"}},
        {"an announcement without a stamp", "<tables><modified/></tables>", {}, {}},
        {"not XML", "<tables><modified d=\"9\">", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TablesModifiedReport got = report(c.xml);
        // Only the presence of a reason is checked, not its wording.
        EXPECT_NE(got.error, QString());
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.newStamps, c.stamps);
    }
}

// The same three kinds of field as in the Italian test, so a change to the wording or the spacing
// of one language should be checked against the other.
TEST_F(TablesModified, TheReportSpeaksTheOperatorsLanguage) {
    gstrLanguage = QStringLiteral("english");
    const TablesModifiedReport got = report(
        "<tables><modified d=\"05/03/2026\"><t n=\"Articoli\">"
        "<f n=\"Nota\" k=\"removed\"/><f n=\"Prezzo\" k=\"modified\" c=\"double\" d=\"8\" "
        "e=\"text\" f=\"10\"/><f n=\"Colore\" k=\"new\" t=\"text\" s=\"20\"/>"
        "</t></modified></tables>");
    EXPECT_EQ(got.text,
              "\r\nOn 05/03/2026 changes were made to the following Web tables:\r\n"
              "Articoli was modified.The changes are:\r\n" +
                  kTen + "Field: Nota  was removed\r\n" + kTen +
                  "Field: Prezzo  was modified from text 10 into double 8\r\n" + kTen +
                  "Field: Colore is new and is text 20\r\n");
}

TEST_F(TablesModified, EachAnnouncementIsShownOnceUntilTheRecordIsRemoved) {
    const QString section = QStringLiteral("Modified");
    // Stamps left in this section by an earlier run would count as shown and keep the first call
    // silent.
    platform::deleteSetting(AppTitle(), section);
    const QByteArray document(
        "<tables><modified d=\"05/03/2026\"><t n=\"Articoli\"/></modified>"
        "<modified d=\"21/04/2026\"/></tables>");
    // Both announcements are new, and they share a single box.
    ReportTablesModified(document);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains("Il 05/03/2026 ")) << ui.messages[0].toStdString();
    EXPECT_TRUE(ui.messages[0].contains("Il 21/04/2026 ")) << ui.messages[0].toStdString();
    EXPECT_TRUE(ui.log.contains("Articoli è stata modificata.")) << ui.log.toStdString();
    // A stamp is recorded under its own text as the key, with the same text as the value.
    EXPECT_EQ(platform::getSetting(AppTitle(), section, QStringLiteral("05/03/2026")),
              "05/03/2026");

    // The comparison with this copy shows that the second call adds nothing to the log either, not
    // just no box.
    const QString logAfterFirst = ui.log;
    ReportTablesModified(document);
    EXPECT_EQ(ui.messages.size(), 1) << "the next login shows nothing";
    EXPECT_EQ(ui.log, logAfterFirst);

    // A document that breaks off: no box, the log says why with the report so far, and the
    // announcement found before the fault is not reported again.
    const QByteArray broken(
        "<tables><modified d=\"9\"><t n=\"Clienti\"><f n=\"Fax\"/></t></modified></tables>");
    ReportTablesModified(broken);
    EXPECT_EQ(ui.messages.size(), 1);
    // The report itself begins with a line break and the log indents it by twenty spaces, so the
    // heading follows a bracket, CR LF and those spaces.
    EXPECT_TRUE(ui.log.contains("(\r\n" + QString(20, u' ') + "Il 9 sono state fatte modifiche"))
        << ui.log.toStdString();
    EXPECT_EQ(platform::getSetting(AppTitle(), section, QStringLiteral("9")), "9");

    // This forgets the stamps of both documents. The two announcements then come back in one box,
    // which takes the count from 1 to 2.
    platform::deleteSetting(AppTitle(), section);
    ReportTablesModified(document);
    EXPECT_EQ(ui.messages.size(), 2) << "without the record every announcement is new again";
}

}  // namespace
