/*
 * Sends values that are hard to carry from the source to the web and back, and expects both sides
 * to read back the same rows. The fixture moves the process to the Europe/Rome zone before the
 * site is set up and restores the old zone after it is torn down. The test syncs three source
 * rows, checks the local copy against literals and the web against the local copy, then changes
 * one row and adds another on the web and syncs again.
 */
#include <ctime>

#include "tests/engine/review/review_fixture.h"

namespace {

// The run happens under the Italian locale (decimal comma) and, here, in a time zone with
// daylight saving time, where 02:30 of the last Sunday of March does not exist locally.
class ValuesOnTheirWay : public ReviewSync {
  protected:
    void SetUp() override {
        previousTz_ = qgetenv("TZ");
        // TZ changes before the site is set up, so that the set-up already works in the new zone;
        // tzset makes the C library read the changed variable.
        qputenv("TZ", "Europe/Rome");
        tzset();
        setUpSite(QStringLiteral("review_values"), QStringLiteral("v4"));
    }
    void TearDown() override {
        ReviewSync::TearDown();
        // qgetenv gives an empty array for an unset variable, so an empty value leads to removal.
        // The zone goes back only after the base class has finished its own tear-down.
        if (previousTz_.isEmpty()) {
            qunsetenv("TZ");
        } else {
            qputenv("TZ", previousTz_);
        }
        tzset();
    }

    static QString localSelect() {
        return QStringLiteral(
            "SELECT Codice, Testo, Breve, Prezzo, Peso, Flag <> 0, Giorno, Qta FROM Articoli "
            "ORDER BY Codice");
    }
    // Same columns in the same order as localSelect, so that whole lists can be compared. The cast
    // has the server write the date as text, so that no local time has to be built from 02:30 in
    // the skipped hour. Flag <> 0 gives 1 whether true is stored as 1 or as -1.
    static QString webSelect() {
        return QStringLiteral(
            "SELECT Codice, Testo, Breve, Prezzo, Peso, Flag <> 0, CAST(Giorno AS CHAR), Qta "
            "FROM Articoli ORDER BY Codice");
    }

    QByteArray previousTz_;
};

const QString kCreate = QStringLiteral(
    "CREATE TABLE Articoli (Codice text(10) NOT NULL, Testo memo, Breve text(50), "
    "Prezzo currency, Peso double, Flag bit, Giorno datetime, Qta long)");

TEST_F(ValuesOnTheirWay, AwkwardValuesTravelBothWaysUnchanged) {
    // Text with TAB, CR LF, backslashes, quotes and a literal \N; Windows-1252 characters
    // outside Latin-1; a memo of 100000 characters; numbers with decimals; Booleans; dates
    // in a daylight-saving gap and in the repeated hour; Nulls.
    makeSync(kCreate,
             {QStringLiteral("INSERT INTO Articoli VALUES ('R1', 'a' || char(9) || 'b' || "
                             "char(13, 10) || 'c \\ d \"q\" \\N \\t fine', "
                             "'€ “virgolette” ‘x’ … – — Œ š ž', 1234.5678, 0.1, 1, "
                             "'2021-03-28 02:30:00', -7)"),
              QStringLiteral("INSERT INTO Articoli VALUES ('R2', "
                             "substr(replace(hex(zeroblob(50000)), '0', 'é€x'), 1, 100000), "
                             "'ultima\\', -0.0001, 1e-7, 0, '2021-10-31 02:30:00', 0)"),
              QStringLiteral("INSERT INTO Articoli VALUES ('R3', NULL, NULL, NULL, NULL, NULL, "
                             "'1899-12-30 09:05:00', NULL)")},
             {QStringLiteral("Codice")});
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const QStringList first = local(localSelect());
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first[0], QStringLiteral("R1|a\tb\r\nc \\ d \"q\" \\N \\t fine|"
                                       "€ “virgolette” ‘x’ … – — Œ š ž|1234.5678|0.1|1|"
                                       "2021-03-28 02:30:00|-7"));
    EXPECT_EQ(first[1].section(u'|', 2), QStringLiteral("ultima\\|-1e-04|1e-07|0|"
                                                        "2021-10-31 02:30:00|0"));
    // 50000 zero bytes make 100000 hex digits; each '0' becomes three characters, and substr cuts
    // the 300000 down to 100000.
    EXPECT_EQ(first[1].section(u'|', 1, 1).size(), 100000);
    // A Null Flag stays Null when compared with 0, hence "~" and not "0".
    EXPECT_EQ(first[2], QStringLiteral("R3|~|~|~|~|~|1899-12-30 09:05:00|~"));
    EXPECT_EQ(remote(webSelect()), first);

    // The web application changes a row and adds one; the web wins.
    webBound(QStringLiteral("UPDATE Articoli SET SyncStatus = 'U', Testo = ?, Breve = ?, "
                            "Prezzo = 9.99, Peso = 2.5e-5, Flag = 1, Giorno = ?, Qta = 42 "
                            "WHERE Codice = 'R3'"),
             {QStringLiteral("dal web\t\\N\r\n\"x\" \\ “ok” €\\"), QStringLiteral("Œuvre – š"),
              QStringLiteral("2022-03-27 02:15:00")});
    webBound(QStringLiteral("INSERT INTO Articoli (SyncStatus, Codice, Testo, Breve, Prezzo, "
                            "Peso, Flag, Giorno, Qta) VALUES ('A', 'W1', ?, ?, 0.5, -1.25, 0, "
                            "'2023-03-26 02:59:59', 1)"),
             {QString(70000, QChar(0x20AC)), QStringLiteral("nuovo \"web\"")});
    ASSERT_TRUE(run(1)) << ui_.log.toStdString();
    const QStringList second = local(localSelect());
    ASSERT_EQ(second.size(), 4);
    // Sorted by key the rows are R1, R2, R3, W1: index 2 is the row changed on the web, index 3
    // the new one.
    EXPECT_EQ(second[2], QStringLiteral("R3|dal web\t\\N\r\n\"x\" \\ “ok” €\\|Œuvre – š|9.99|"
                                        "2.5e-05|1|2022-03-27 02:15:00|42"));
    EXPECT_EQ(second[3].section(u'|', 2),
              QStringLiteral("nuovo \"web\"|0.5|-1.25|0|2023-03-26 02:59:59|1"));
    EXPECT_EQ(second[3].section(u'|', 1, 1), QString(70000, QChar(0x20AC)));
    EXPECT_EQ(remote(webSelect()), second);
    EXPECT_EQ(remote(QStringLiteral("SELECT DISTINCT SyncStatus FROM Articoli")),
              QStringList{QStringLiteral("S")});
}

}  // namespace
