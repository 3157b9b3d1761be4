#include <QRegularExpression>
#include <QSet>

#include <set>
#include <utility>

#include "corvane/engine/exploration.h"
#include "corvane/engine/exploration_marks.h"
#include "corvane/shared/web_key_collation.h"
#include "platform/codec/cp1252.h"
#include "tests/engine/end_to_end/sync_fixture.h"

// The web's text keys compare by its collation (latin1_swedish_ci, blanks padded): source keys it
// takes for one are one web row there. Such rows are left out of the run and named under the
// duplicates' heading, as keys differing by case are; each list of rows left out follows its own
// heading; and a web row that a local row gone from the source shares with one that stays is not
// deleted.
namespace {

class KeysLeftOut : public EndToEndTest {
  protected:
    void SetUp() override { setUpSite(QStringLiteral("e2e_left_out"), QStringLiteral("v5")); }

    // A source table Articoli holding `keys`, each with the name "nome <key>", synced on Codice.
    void makeSourceOf(const QStringList& keys) {
        const QString path = createSource(QStringLiteral("collation"));
        sourceExec(
            QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(50), "
                           "Nota memo, Prezzo double, Giorno datetime, Qta long)"));
        for (const QString& k : keys) {
            insert(k);
        }
        addSync(path, QStringList{QStringLiteral("Codice")});
    }
    void insert(const QString& key) {
        sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Nome, Qta) VALUES ('%1', '%2', 1)")
                       .arg(key, name(key)));
    }
    static QString name(const QString& key) { return QStringLiteral("nome ") + key; }

    // The log's entries: each a first line and its later lines, which stand indented.
    struct Entry {
        QString first;
        QStringList later;
        qsizetype textAt = 0;  // where the text starts after the stamp
    };
    QList<Entry> entries() const {
        QList<Entry> out;
        for (const QString& line : ui_.log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            if (line.startsWith(u' ') && !out.isEmpty()) {
                out.last().later.append(line);
            } else {
                const qsizetype stamp = line.indexOf(QStringLiteral(" - "));
                out.append({line, {}, stamp < 0 ? 0 : stamp + 3});
            }
        }
        return out;
    }
    // The keys an entry whose first line holds `heading` lists, each as "Codice = key;".
    QStringList listedUnder(const QString& heading) const {
        QStringList keys;
        for (const Entry& e : entries()) {
            if (!e.first.contains(heading)) {
                continue;
            }
            for (const QString& line : e.later) {
                EXPECT_EQ(line.indexOf(QRegularExpression(QStringLiteral("\\S"))), e.textAt)
                    << line.toStdString();
                keys.append(line.trimmed());
            }
        }
        return keys;
    }
    static QString listed(const QString& key) { return QStringLiteral("Codice = ") + key + u';'; }

    // Every source key is its own web row with its own values, or is named under the duplicates'
    // heading and has no row in the local copy.
    void expectOwnRowOrNamed(const QStringList& own, const QStringList& named) {
        const QMap<QString, QString> web = webRows();
        const QMap<QString, QString> local = localRows();
        const QStringList duplicates = listedUnder(QStringLiteral("valori duplicati"));
        for (const QString& k : own) {
            SCOPED_TRACE(k.toStdString());
            EXPECT_EQ(web.value(k).section(u'|', 0, 1), QStringLiteral("S|") + name(k));
            EXPECT_EQ(local.value(k).section(u'|', 0, 1), QStringLiteral("S|") + name(k));
            EXPECT_FALSE(duplicates.contains(listed(k)));
        }
        for (const QString& k : named) {
            SCOPED_TRACE(k.toStdString());
            EXPECT_EQ(duplicates.count(listed(k)), 1) << ui_.log.toStdString();
            EXPECT_FALSE(local.contains(k));
        }
        EXPECT_EQ(web.size(), own.size());
        EXPECT_EQ(local.size(), own.size());
    }
};

// A key of one character, a byte of the code page, and the same after "a", "a" alone.
QStringList byteTexts() {
    QStringList texts;
    for (int b = 0; b < 256; ++b) {
        texts.append(platform::fromAnsi(QByteArray(1, static_cast<char>(b))));
    }
    for (int b = 0; b < 256; ++b) {
        texts.append(QStringLiteral("a") + platform::fromAnsi(QByteArray(1, static_cast<char>(b))));
    }
    texts.append(QStringLiteral("a"));
    return texts;
}

TEST(WebKeyFold, ReadsUtf8AsTheCodePageConversionDoes) {
    QList<QByteArray> texts;
    for (const QString& text : byteTexts()) {
        texts.append(text.toUtf8());
        texts.append(text.toUtf8() + "  ");
    }
    for (const char* text : {"Łódź", "漢字 Ωμέγα", "😀à", "Città €", "\xC3", "\xC3\x28", "a\xC2\x81",
                             "\xC2\xA0 ", "\xE2\x82", ""}) {
        texts.append(QByteArray(text));
    }
    QByteArray folded;
    for (const QByteArray& utf8 : texts) {
        WebKeyFoldUtf8(utf8, folded);
        EXPECT_EQ(folded, WebKeyFold(QString::fromUtf8(utf8))) << utf8.toHex().toStdString();
    }
}

TEST_F(KeysLeftOut, TheFoldTellsKeysApartExactlyAsTheWebsKeyColumnDoes) {
    // A column made as the web's key columns are: the account database's own collation.
    web(QStringLiteral("DROP TABLE IF EXISTS fold_check"));
    web(QStringLiteral("CREATE TABLE fold_check (n INT PRIMARY KEY, c VARCHAR(4))"));
    const QStringList texts = byteTexts();
    QStringList values;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        values.append(QStringLiteral("(%1, UNHEX('%2'))")
                          .arg(i)
                          .arg(QString::fromLatin1(platform::toAnsi(texts[i]).toHex())));
    }
    web(QStringLiteral("INSERT INTO fold_check VALUES ") + values.join(u','));
    QSqlQuery q(QSqlDatabase::database(webConnection_));
    ASSERT_TRUE(
        q.exec(QStringLiteral("SELECT COLLATION_NAME FROM information_schema.COLUMNS WHERE "
                              "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'fold_check' "
                              "AND COLUMN_NAME = 'c'")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("latin1_swedish_ci"));
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT a.n, b.n FROM fold_check a JOIN fold_check b ON a.c = b.c AND a.n < b.n")));
    std::set<std::pair<int, int>> server;
    while (q.next()) {
        server.emplace(q.value(0).toInt(), q.value(1).toInt());
    }
    web(QStringLiteral("DROP TABLE fold_check"));
    std::set<std::pair<int, int>> folded;
    for (int a = 0; a < texts.size(); ++a) {
        for (int b = a + 1; b < texts.size(); ++b) {
            if (WebKeyFold(texts[a]) == WebKeyFold(texts[b])) {
                folded.emplace(a, b);
            }
        }
    }
    // A few pairs by hand, then the whole relation.
    EXPECT_TRUE(server.count({0x65, 0xE9}) && server.count({0x45, 0xE8}));  // e é, E è
    EXPECT_TRUE(server.count({0x59, 0xFC}));                                // Y ü
    EXPECT_FALSE(server.count({0x73, 0xDF}));                               // s ß
    EXPECT_TRUE(server.count({256 + 0x20, 512}));                           // "a " "a"
    EXPECT_EQ(folded, server);
}

// Whichever way the exploration reads the source.
class FoldedKeys : public KeysLeftOut, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        KeysLeftOut::SetUp();
        setDirectSourceCopyForTesting(GetParam());
    }
    void TearDown() override {
        setDirectSourceCopyForTesting(true);
        KeysLeftOut::TearDown();
    }
};

TEST_P(FoldedKeys, AreLeftOutAndNamedUntilTheSourceIsMended) {
    // Each group is one key to the web; the rest are keys of their own there.
    const QList<QStringList> groups = {
        {QStringLiteral("Perché"), QStringLiteral("Perche"), QStringLiteral("Perchè"),
         QStringLiteral("PERCHE")},
        {QStringLiteral("Città"), QStringLiteral("Citta")},
        {QStringLiteral("Nò"), QStringLiteral("NO"), QStringLiteral("no")},
        {QStringLiteral("Müller"), QStringLiteral("Myller")},
        {QStringLiteral("Kå"), QStringLiteral("K[")},
        {QStringLiteral("pad"), QStringLiteral("PAD ")},
    };
    const QStringList own = {QStringLiteral("Straße"), QStringLiteral("Strasse"),
                             QStringLiteral("Šarka"), QStringLiteral("šarka"),
                             QStringLiteral("plain")};
    QStringList named;
    for (const QStringList& g : groups) {
        named += g;
    }
    makeSourceOf(named + own);
    ui_.log.clear();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    expectOwnRowOrNamed(own, named);
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Record inviati al WEB: 5;")))
        << ui_.log.toStdString();

    // Mended: one key of each group stays, the others change to keys of their own.
    QStringList mended = own;
    for (const QStringList& g : groups) {
        mended.append(g.first());
        for (qsizetype i = 1; i < g.size(); ++i) {
            const QString other = QStringLiteral("x%1-%2").arg(mended.size()).arg(i);
            sourceExec(QStringLiteral("UPDATE Articoli SET Codice = '%1', Nome = '%2' "
                                      "WHERE Codice = '%3'")
                           .arg(other, name(other), g[i]));
            mended.append(other);
        }
    }
    ui_.log.clear();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    expectOwnRowOrNamed(mended, {});
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("valori duplicati")));
}

TEST_P(FoldedKeys, ThatBecameAlikeOnlyAsTheCodePageHoldsThemAreEachNamedAsTheSourceHasThem) {
    // The web would get "??" for both; "Ωa" stays a key of its own ("?a").
    makeSourceOf(
        {QStringLiteral("K1"), QStringLiteral("漢字"), QStringLiteral("ΩΩ"), QStringLiteral("Ωa")});
    ui_.log.clear();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(listedUnder(QStringLiteral("valori duplicati")),
              (QStringList{listed(QStringLiteral("漢字")), listed(QStringLiteral("ΩΩ"))}))
        << ui_.log.toStdString();
    EXPECT_EQ(webRows().keys(), (QStringList{QStringLiteral("?a"), QStringLiteral("K1")}));
}

INSTANTIATE_TEST_SUITE_P(ReadingTheSource, FoldedKeys, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("Directly") : std::string("ThroughTheExportFile");
});

// What an older run left of a source holding "Perche" and "Perché": both marked sent in the
// local copy, and sent onto one web row, which holds the second.
// The marks made in one pass, or by the phase statements.
class SharedWebRow : public KeysLeftOut, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        KeysLeftOut::SetUp();
        setMarksInOnePassForTesting(GetParam());
        makeSourceOf({QStringLiteral("Perche"), QStringLiteral("K1")});
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        insert(QStringLiteral("Perché"));
        localExec(
            QStringLiteral("INSERT INTO Articoli (SyncStatus, Codice, Nome, Qta) VALUES ('S', "
                           "'Perché', 'nome Perché', 1)"));
        web(QStringLiteral(
            "UPDATE Articoli SET Codice = 'Perché', Nome = 'nome Perché' WHERE Codice = "
            "'Perche'"));
    }
    void TearDown() override {
        setMarksInOnePassForTesting(true);
        KeysLeftOut::TearDown();
    }
    // A run with both keys in the source: they are left out, named, and the web row stays.
    void runLeavingBothOut() {
        ui_.log.clear();
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        EXPECT_EQ(
            listedUnder(QStringLiteral("valori duplicati")),
            (QStringList{listed(QStringLiteral("Perche")), listed(QStringLiteral("Perché"))}));
    }
    // The web row the source's "Perche" needs, after "Perché" left the source.
    void expectPercheOnTheWeb() {
        sourceExec(QStringLiteral("DELETE FROM Articoli WHERE Codice = 'Perché'"));
        ui_.log.clear();
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        const QMap<QString, QString> rows = webRows();
        EXPECT_EQ(rows.keys(), (QStringList{QStringLiteral("K1"), QStringLiteral("Perche")}));
        EXPECT_EQ(rows.value(QStringLiteral("Perche")).section(u'|', 0, 1),
                  QStringLiteral("S|nome Perche"));
        EXPECT_EQ(localRows().value(QStringLiteral("Perche")).section(u'|', 0, 1),
                  QStringLiteral("S|nome Perche"));
    }
};

TEST_P(SharedWebRow, StaysForTheRowLeftInTheSource) {
    const QMap<QString, QString> shared = webRows();
    runLeavingBothOut();
    EXPECT_EQ(webRows(), shared);
    expectPercheOnTheWeb();
    EXPECT_EQ(localRows().size(), 2);
}

TEST_P(SharedWebRow, DeletedOnTheWebComesBackForTheRowLeftInTheSource) {
    // The web application deletes the row (a version-5 site's deleted state).
    web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'Perché'"));
    runLeavingBothOut();
    EXPECT_FALSE(webRows().contains(QStringLiteral("Perché")));
    EXPECT_EQ(localRows().value(QStringLiteral("Perché")).section(u'|', 0, 0), QStringLiteral("R"));
    // The row that stays is sent again in the same run: a write-back that takes the deleted
    // row out of the source leaves no trace of the shared row for a later run.
    EXPECT_EQ(webRows().value(QStringLiteral("Perche")).section(u'|', 0, 1),
              QStringLiteral("S|nome Perche"));
    EXPECT_EQ(localRows().value(QStringLiteral("Perche")).section(u'|', 0, 0), QStringLiteral("S"));
    // The source row of the web row's own key leaves the source, as a write-back of the
    // web's deletion takes it away.
    expectPercheOnTheWeb();
}

INSTANTIATE_TEST_SUITE_P(Marks, SharedWebRow, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("InOnePass") : std::string("ByThePhaseStatements");
});

TEST_F(KeysLeftOut, ASourceKeyNeverOverwritesTheRowTheWebMadeForAKeyItTakesForTheSame) {
    makeSourceOf({QStringLiteral("K1")});
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    // Before the same run, the web inserts "Zoé" (a version-5 site's new state) and the
    // source adds "Zoe".
    web(
        QStringLiteral("INSERT INTO Articoli (SyncStatus, Codice, Nome, Qta) VALUES ('B', 'Zoé', "
                       "'web z1', 1)"));
    insert(QStringLiteral("Zoe"));
    ui_.log.clear();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(webRows().value(QStringLiteral("Zoé")).section(u'|', 0, 1),
              QStringLiteral("S|web z1"));
    EXPECT_FALSE(webRows().contains(QStringLiteral("Zoe")));
    EXPECT_EQ(listedUnder(QStringLiteral("valori duplicati")),
              QStringList{listed(QStringLiteral("Zoe"))});
    EXPECT_FALSE(localRows().contains(QStringLiteral("Zoe")));
    EXPECT_TRUE(localRows().contains(QStringLiteral("Zoé")));

    // The web's row reaches the source (as the write-back writes it): both are named at each
    // run, and the web's row stays as the web made it.
    sourceExec(
        QStringLiteral("INSERT INTO Articoli (Codice, Nome, Qta) VALUES ('Zoé', 'web z1', 1)"));
    for (int i = 0; i < 2; ++i) {
        ui_.log.clear();
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        EXPECT_EQ(listedUnder(QStringLiteral("valori duplicati")),
                  (QStringList{listed(QStringLiteral("Zoe")), listed(QStringLiteral("Zoé"))}));
        EXPECT_EQ(webRows().value(QStringLiteral("Zoé")).section(u'|', 0, 1),
                  QStringLiteral("S|web z1"));
    }

    // The web deletes its row, and the deletion reaches the source: the source's "Zoe" then
    // takes a web row of its own.
    web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'Zoé'"));
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    sourceExec(QStringLiteral("DELETE FROM Articoli WHERE Codice = 'Zoé'"));
    ui_.log.clear();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(webRows().keys(), (QStringList{QStringLiteral("K1"), QStringLiteral("Zoe")}));
    EXPECT_EQ(webRows().value(QStringLiteral("Zoe")).section(u'|', 0, 1),
              QStringLiteral("S|nome Zoe"));
    EXPECT_EQ(localRows().value(QStringLiteral("Zoe")).section(u'|', 0, 1),
              QStringLiteral("S|nome Zoe"));
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("valori duplicati")));
}

TEST_F(KeysLeftOut, AKeyWhoseSpellingChangesOnlyAsTheWebFoldsItKeepsItsWebRow) {
    // One row a batch: the new spelling may travel before the old one's deletion.
    setUploadBatchRowsForTesting(1);
    makeSourceOf({QStringLiteral("abc"), QStringLiteral("Perche"), QStringLiteral("K1")});
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    for (const auto& [was, is] : {std::pair{"abc", "ABC"}, std::pair{"Perche", "Perché"}}) {
        sourceExec(
            QStringLiteral("UPDATE Articoli SET Codice = '%1', Nome = '%2' WHERE Codice = '%3'")
                .arg(QString::fromUtf8(is), name(QString::fromUtf8(is)), QString::fromUtf8(was)));
    }
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    expectOwnRowOrNamed({QStringLiteral("ABC"), QStringLiteral("Perché"), QStringLiteral("K1")},
                        {});
}

TEST_F(KeysLeftOut, EachListOfRowsLeftOutFollowsItsOwnHeadingIndented) {
    makeSourceOf({QStringLiteral("K1"), QStringLiteral("Città"), QStringLiteral("Citta"),
                  QStringLiteral("k2"), QStringLiteral("K2 ")});
    // Longer than the web's CHAR(10) key column holds.
    insert(QStringLiteral("K123456789AB"));
    insert(QStringLiteral("K123456789ABC"));
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "unattended" : "interactive");
        gblnSilentMode = silent;
        ui_.log.clear();
        const bool ran = run();
        gblnSilentMode = false;
        ASSERT_TRUE(ran) << ui_.log.toStdString();
        EXPECT_EQ(listedUnder(QStringLiteral("valori duplicati")),
                  (QStringList{listed(QStringLiteral("Citta")), listed(QStringLiteral("Città")),
                               listed(QStringLiteral("K2 ")), listed(QStringLiteral("k2"))}))
            << ui_.log.toStdString();
        EXPECT_EQ(listedUnder(QStringLiteral("più lunga")),
                  (QStringList{listed(QStringLiteral("K123456789AB")),
                               listed(QStringLiteral("K123456789ABC"))}))
            << ui_.log.toStdString();
    }
}

}  // namespace
