#include "tests/engine/review/review_fixture.h"

namespace {

class RowsOnTheirWay : public ReviewSync {
  protected:
    void SetUp() override { setUpSite(QStringLiteral("review_rows"), QStringLiteral("v5")); }
};

TEST_F(RowsOnTheirWay, EmptyTextStaysEmptyAndNullStaysNullBothWays) {
    makeSync(QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(20), "
                            "Nota memo)"),
             {QStringLiteral("INSERT INTO Articoli VALUES ('E1', '', NULL)"),
              QStringLiteral("INSERT INTO Articoli VALUES ('E2', NULL, '')")},
             {QStringLiteral("Codice")});
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const QString select = QStringLiteral(
        "SELECT Codice, Nome IS NULL, Nome = '', Nota IS NULL, Nota = '' FROM Articoli "
        "ORDER BY Codice");
    const QStringList expected{QStringLiteral("E1|0|1|1|~"), QStringLiteral("E2|1|~|0|1")};
    EXPECT_EQ(local(select), expected);
    EXPECT_EQ(remote(select), expected);

    web("UPDATE Articoli SET SyncStatus = 'V', Nome = NULL, Nota = '' WHERE Codice = 'E1'");
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = '', Nota = NULL WHERE Codice = 'E2'");
    ASSERT_TRUE(run(1)) << ui_.log.toStdString();
    const QStringList swapped{QStringLiteral("E1|1|~|0|1"), QStringLiteral("E2|0|1|1|~")};
    EXPECT_EQ(local(select), swapped);
    EXPECT_EQ(remote(select), swapped);
}

TEST_F(RowsOnTheirWay, NamesWithBlanksAndQuotesTravelBothWays) {
    makeSync(
        QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, "
                       "[Prezzo Unitario] double, [Nota d'ordine] text(20), [Peso-netto] long)"),
        {QStringLiteral("INSERT INTO Articoli VALUES ('N1', 1.5, 'l''uno', 3)"),
         QStringLiteral("INSERT INTO Articoli VALUES ('N2', 2.5, 'due', 4)")},
        {QStringLiteral("Codice")});
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    web("UPDATE Articoli SET SyncStatus = 'V', `Prezzo Unitario` = 9.5, "
        "`Nota d'ordine` = 'dal web', `Peso-netto` = 8 WHERE Codice = 'N2'");
    sourceExec("UPDATE Articoli SET [Nota d'ordine] = 'dalla fonte' WHERE Codice = 'N1'");
    ASSERT_TRUE(run(1)) << ui_.log.toStdString();
    const QStringList expected{QStringLiteral("N1|1.5|dalla fonte|3"),
                               QStringLiteral("N2|9.5|dal web|8")};
    EXPECT_EQ(local(QStringLiteral("SELECT Codice, [Prezzo Unitario], [Nota d'ordine], "
                                   "[Peso-netto] FROM Articoli ORDER BY Codice")),
              expected);
    EXPECT_EQ(remote(QStringLiteral("SELECT Codice, `Prezzo Unitario`, `Nota d'ordine`, "
                                    "`Peso-netto` FROM Articoli ORDER BY Codice")),
              expected);
    EXPECT_EQ(remote(QStringLiteral("SELECT DISTINCT SyncStatus FROM Articoli")),
              QStringList{QStringLiteral("S")});
}

// A web row is settled on the web only once the local copy holds its values.
TEST_F(RowsOnTheirWay, AWebChangeToARowWithASingleColumnIsSettled) {
    makeSync(QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(20), "
                            "Sconto single)"),
             {QStringLiteral("INSERT INTO Articoli VALUES ('F1', 'uno', 0.1)")},
             {QStringLiteral("Codice")});
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'dal web', Sconto = 0.3 "
        "WHERE Codice = 'F1'");
    ASSERT_TRUE(run(1)) << ui_.log.toStdString();
    EXPECT_EQ(local(QStringLiteral("SELECT SyncStatus, Nome, round(Sconto, 5) FROM Articoli")),
              QStringList{QStringLiteral("W|dal web|0.3")});
    EXPECT_EQ(remote(QStringLiteral("SELECT SyncStatus, Nome FROM Articoli")),
              QStringList{QStringLiteral("S|dal web")});
}

// Keys that the web table's key treats as the same (letter case, trailing blanks) but
// the local copy keeps apart.
// Shows: the web's CHAR key loses the blank, the fetched change matches no local row, and
// the run still settles it on the web: the change never reaches the local copy.
TEST_F(RowsOnTheirWay, AWebChangeToARowWhoseKeyEndsInABlankReachesTheLocalCopy) {
    makeSync(QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(20))"),
             {QStringLiteral("INSERT INTO Articoli VALUES ('K1 ', 'uno')"),
              QStringLiteral("INSERT INTO Articoli VALUES ('K2', 'due')")},
             {QStringLiteral("Codice")});
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'dal web' WHERE Codice = 'K1'");
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'anche' WHERE Codice = 'K2'");
    ASSERT_TRUE(run(1)) << ui_.log.toStdString();
    EXPECT_EQ(local(QStringLiteral("SELECT rtrim(Codice), Nome FROM Articoli ORDER BY 1")),
              (QStringList{QStringLiteral("K1|dal web"), QStringLiteral("K2|anche")}))
        << "on the web: "
        << remote(QStringLiteral("SELECT SyncStatus, Codice, Nome FROM Articoli ORDER BY 2"))
               .join(u',')
               .toStdString();
}

// Shows: "abc" and "ABC" are two rows locally and one key on the web; both end "S" locally
// while the web keeps one of them.
TEST_F(RowsOnTheirWay, SourceRowsWhoseKeysDifferOnlyInLetterCaseAreNotMergedSilently) {
    makeSync(QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(20))"),
             {QStringLiteral("INSERT INTO Articoli VALUES ('abc', 'minuscolo')"),
              QStringLiteral("INSERT INTO Articoli VALUES ('ABC', 'maiuscolo')")},
             {QStringLiteral("Codice")});
    const bool succeeded = run();
    // Every local row marked synchronised has its own row, with its values, on the web.
    const QStringList settled = local(
        QStringLiteral("SELECT Codice, Nome FROM Articoli WHERE SyncStatus = 'S' ORDER BY 1"));
    const QStringList published = remote(QStringLiteral(
        "SELECT CAST(Codice AS BINARY), Nome FROM Articoli ORDER BY CAST(Codice AS BINARY)"));
    for (const QString& row : settled) {
        EXPECT_TRUE(published.contains(row))
            << row.toStdString() << " (run " << (succeeded ? "succeeded" : "failed")
            << "); on the web: " << published.join(u',').toStdString();
    }
}

// Shows: the site orders a plain sync's columns with an ASCII-only lower-casing, the client
// with full case folding; "Àrea" and "àbaco" swap their values in both directions.
TEST_F(RowsOnTheirWay, ColumnsWithAccentedCapitalsKeepTheirValues) {
    makeSync(QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, [Àrea] text(20), "
                            "[àbaco] text(20))"),
             {QStringLiteral("INSERT INTO Articoli VALUES ('C1', 'area', 'abaco')")},
             {QStringLiteral("Codice")});
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(remote(QStringLiteral("SELECT Codice, `Àrea`, `àbaco` FROM Articoli")),
              QStringList{QStringLiteral("C1|area|abaco")});
    web("UPDATE Articoli SET SyncStatus = 'V', `Àrea` = 'area web' WHERE Codice = 'C1'");
    ASSERT_TRUE(run(1)) << ui_.log.toStdString();
    EXPECT_EQ(local(QStringLiteral("SELECT Codice, [Àrea], [àbaco] FROM Articoli")),
              QStringList{QStringLiteral("C1|area web|abaco")});
}

}  // namespace
