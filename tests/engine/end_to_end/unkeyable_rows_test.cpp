#include "tests/engine/end_to_end/sync_fixture.h"

namespace {

// Source rows whose key cannot be synchronised (the key occurs more than once, or it is
// Null) are left out of the run: the web row and the local copy's row of that key stay as
// they are until the source is put right.
class UnkeyableRows : public EndToEndTest {
  protected:
    void SetUp() override { setUpSite(QStringLiteral("e2e_unkeyable"), QStringLiteral("v5")); }
};

struct UnkeyableCase {
    const char* name;
    const char* keyOnTheWeb;  // the key whose rows must stay
    const char* spoil;        // makes the key unusable in the source
    const char* mend;         // puts the source right again
    const char* logged;       // what the log says about it
};

void PrintTo(const UnkeyableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnkeyableKey : public UnkeyableRows, public ::testing::WithParamInterface<UnkeyableCase> {
  protected:
    void sourceScript(const char* statements) {
        for (const QString& s : QString::fromUtf8(statements).split(u';')) {
            sourceExec(s);
        }
    }
    // The rows by their key without its trailing blanks: a key of one blank is empty on
    // the web.
    static QMap<QString, QString> byKey(const QMap<QString, QString>& rows) {
        QMap<QString, QString> out;
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            out.insert(it.key().trimmed(), it.value());
        }
        return out;
    }
    QMap<QString, QString> webByKey() { return byKey(webRows()); }
    QMap<QString, QString> localByKey() { return byKey(localRows()); }
};

TEST_P(UnkeyableKey, StaysOnTheWebAndLocallyUntilTheSourceIsMended) {
    const UnkeyableCase c = GetParam();
    // The source's key column admits Null.
    const QString path = createSource(QStringLiteral("source"));
    sourceExec(
        "CREATE TABLE Articoli (Codice text(10), Nome text(50), Nota memo, "
        "Prezzo double, Giorno datetime, Qta long)");
    for (int i = 1; i <= 20; ++i) {
        insertSourceRow(i);
    }
    addSync(path, QStringList{QStringLiteral("Codice")});
    // A Null text key travels as a single blank: the first such row is an ordinary row.
    sourceExec("INSERT INTO Articoli (Codice, Nome, Qta) VALUES (NULL, 'senza codice', 1)");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const QString key = QLatin1String(c.keyOnTheWeb);
    const QString webBefore = webByKey().value(key);
    const QString localBefore = localByKey().value(key);
    ASSERT_FALSE(webBefore.isEmpty());

    sourceScript(c.spoil);
    // The rest of the table still syncs.
    sourceExec("UPDATE Articoli SET Nome = 'cambiato' WHERE Codice = 'K0002'");
    ui_.log.clear();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(QLatin1String(c.logged))) << ui_.log.toStdString();
    EXPECT_EQ(webByKey().value(key), webBefore);
    EXPECT_EQ(localByKey().value(key), localBefore);
    EXPECT_EQ(webByKey().value("K0002").section(u'|', 0, 1), QStringLiteral("S|cambiato"));
    EXPECT_EQ(webByKey().size(), 21);

    // Once the source is mended, the key syncs again with the source's values.
    sourceScript(c.mend);
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(webByKey().value(key).section(u'|', 0, 1), QStringLiteral("S|rimasto"));
    EXPECT_EQ(values(webByKey()), values(localByKey()));
    EXPECT_EQ(states(webByKey()), (QMap<QString, int>{{"S", 21}}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, UnkeyableKey,
    ::testing::Values(
        UnkeyableCase{"Duplicate", "K0004",
                      "INSERT INTO Articoli (Codice, Nome, Qta) VALUES ('K0004', 'doppio', 2)",
                      "DELETE FROM Articoli WHERE Codice = 'K0004' AND Nome = 'Articolo 4';"
                      "UPDATE Articoli SET Nome = 'rimasto' WHERE Codice = 'K0004'",
                      "valori duplicati"},
        UnkeyableCase{"DuplicateByCaseAndBlanks", "K0006",
                      "INSERT INTO Articoli (Codice, Nome, Qta) VALUES ('k0006 ', 'doppio', 2)",
                      "DELETE FROM Articoli WHERE Codice = 'k0006 ';"
                      "UPDATE Articoli SET Nome = 'rimasto' WHERE Codice = 'K0006'",
                      "valori duplicati"},
        UnkeyableCase{"SecondNullKey", "",
                      "INSERT INTO Articoli (Codice, Nome, Qta) VALUES (NULL, 'anche', 2)",
                      "DELETE FROM Articoli WHERE Nome = 'anche';"
                      "UPDATE Articoli SET Nome = 'rimasto' WHERE Codice IS NULL",
                      "valori duplicati"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
