#include <algorithm>
#include <iterator>

#include "corvane/engine/exploration.h"
#include "corvane/engine/unheld_texts.h"
#include "tests/engine/end_to_end/sync_fixture.h"

// Source texts with characters the web's code page (Windows-1252) lacks: they travel with
// '?' in their place, as before, but each is named in the log (sync, key, column) and the
// run's end says how many, whichever way the exploration reads the source.
namespace {

struct Unheld {
    const char* key;
    const char* column;
    const char* source;
    const char* web;
};

const Unheld kUnheld[] = {
    {"A1", "Nome", "Łódź", "?ód?"},
    {"A2", "Nota", "漢字 Ωμέγα ✓ 😀", "?? ????? ? ?"},
    {"A3", "Nome", "Žluťoučký kůň", "Žlu?ou?ký k??"},
};

class UnheldTextsTest : public EndToEndTest {
  protected:
    void TearDown() override {
        setDirectSourceCopyForTesting(true);
        EndToEndTest::TearDown();
    }

    // The log's lines that name a value the web cannot hold.
    QStringList namingLines() const {
        QStringList lines;
        for (const QString& line : ui_.log.split(u'\n')) {
            if (line.contains(QStringLiteral("Windows-1252"))) {
                lines.append(line);
            }
        }
        return lines;
    }
};

class UnheldTexts : public UnheldTextsTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        setUpSite(QStringLiteral("e2e_unheld"), QStringLiteral("v5"));
        setDirectSourceCopyForTesting(GetParam());
    }
};

TEST_P(UnheldTexts, EachValueIsNamedAndArrivesAsTheCodePageHoldsIt) {
    const QString path = createSource(QStringLiteral("unheld"));
    sourceExec(QStringLiteral(
        "CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(50), Nota memo)"));
    for (const Unheld& u : kUnheld) {
        sourceExec(
            QStringLiteral("INSERT INTO Articoli (Codice, %1) VALUES ('%2', '%3')")
                .arg(QLatin1String(u.column), QLatin1String(u.key), QString::fromUtf8(u.source)));
    }
    // Western texts, the euro and the letters Windows-1252 adds to Latin-1 travel whole.
    sourceExec(
        QStringLiteral("INSERT INTO Articoli VALUES ('A4', 'Caffè € Œuvre Šárka', "
                       "'“citazione” – fine')"));
    addSync(path, QStringList{QStringLiteral("Codice")});
    ui_.log.clear();
    ASSERT_TRUE(run()) << ui_.log.toStdString();

    const QStringList lines = namingLines();
    ASSERT_EQ(lines.size(), std::size(kUnheld)) << ui_.log.toStdString();
    QSqlQuery web(QSqlDatabase::database(webConnection_));
    for (const Unheld& u : kUnheld) {
        SCOPED_TRACE(u.key);
        const QString source = QString::fromUtf8(u.source);
        const QString arrived = QString::fromUtf8(u.web);
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
            return l.contains(u'«' + source + u'»');
        });
        ASSERT_NE(line, lines.end()) << ui_.log.toStdString();
        EXPECT_TRUE(line->contains(QStringLiteral("Articoli")));
        EXPECT_TRUE(line->contains(QStringLiteral("Codice = ") + QLatin1String(u.key)));
        EXPECT_TRUE(line->contains(QLatin1String(u.column)));
        EXPECT_TRUE(line->contains(u'«' + arrived + u'»')) << line->toStdString();
        ASSERT_TRUE(web.exec(QStringLiteral("SELECT %1 FROM Articoli WHERE Codice = '%2'")
                                 .arg(QLatin1String(u.column), QLatin1String(u.key))));
        ASSERT_TRUE(web.next());
        EXPECT_EQ(web.value(0).toString(), arrived);
    }
    // The run's end counts them and tells the operator to read the log.
    EXPECT_TRUE(ui_.log.contains(QStringLiteral(": 3."))) << ui_.log.toStdString();
    EXPECT_TRUE(ui_.status.contains(
        QStringLiteral("Alcuni valori contengono caratteri che il WEB non può contenere. "
                       "Visualizzare il log per dettagli!")))
        << ui_.status.join(u'|').toStdString();
    ASSERT_TRUE(web.exec(QStringLiteral("SELECT Nome, Nota FROM Articoli WHERE Codice = 'A4'")));
    ASSERT_TRUE(web.next());
    EXPECT_EQ(web.value(0).toString(), QStringLiteral("Caffè € Œuvre Šárka"));
    EXPECT_EQ(web.value(1).toString(), QStringLiteral("“citazione” – fine"));
}

INSTANTIATE_TEST_SUITE_P(ReadingTheSource, UnheldTexts, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("Directly") : std::string("ThroughTheExportFile");
});

// A value travels again only with its row: a run names and counts the values of the rows
// it sends (new or changed), never those of rows the web already has as they are.
struct SentRowsCase {
    const char* name;
    bool direct;  // the source read straight into the work table, or through the file
    // A whole-number key, which the direct copy makes the work table's rowid: the keys are
    // not the rows' places in the source.
    bool integerKey;
};

void PrintTo(const SentRowsCase& c, std::ostream* out) {
    *out << c.name;
}

const SentRowsCase kSentRowsCases[] = {
    {"Directly", true, false},
    {"DirectlyKeyedByRowid", true, true},
    {"ThroughTheExportFile", false, false},
    {"ThroughTheExportFileWholeNumberKey", false, true},
};

class UnheldTextsOfSentRows : public UnheldTextsTest,
                              public ::testing::WithParamInterface<SentRowsCase> {
  protected:
    void SetUp() override {
        setUpSite(QStringLiteral("e2e_unheld"), QStringLiteral("v5"));
        setDirectSourceCopyForTesting(GetParam().direct);
    }
    bool runAfresh() {
        ui_.log.clear();
        ui_.status.clear();
        return run();
    }
    bool warned() const {
        return ui_.status.join(u'|').contains(QStringLiteral("Alcuni valori contengono"));
    }
    bool summed() const {
        return ui_.log.contains(QStringLiteral("Valori con caratteri che il WEB non può"));
    }
};

TEST_P(UnheldTextsOfSentRows, OnlyTheSentRowsValuesAreNamedAndCounted) {
    const QString path = createSource(QStringLiteral("unheld-sent"));
    sourceExec(
        QStringLiteral("CREATE TABLE Articoli (Codice %1 NOT NULL, Nome text(50), "
                       "Nota memo, Prezzo double)")
            .arg(GetParam().integerKey ? QStringLiteral("long") : QStringLiteral("text(10)")));
    for (const char* row :
         {"10, 'Łódź', 'Ωμέγα', 1.5", "20, 'Kraśnik', NULL, 2.5", "30, 'Caffè', 'semplice', 3.5"}) {
        sourceExec(QStringLiteral("INSERT INTO Articoli VALUES (%1)").arg(QString::fromUtf8(row)));
    }
    addSync(path, QStringList{QStringLiteral("Codice")});
    ASSERT_TRUE(runAfresh()) << ui_.log.toStdString();
    EXPECT_EQ(namingLines().size(), 3) << ui_.log.toStdString();
    EXPECT_EQ(UnheldTextsCount(), 3);

    // Nothing changed: nothing travels, nothing is named, counted or shown.
    ASSERT_TRUE(runAfresh()) << ui_.log.toStdString();
    EXPECT_EQ(namingLines(), QStringList()) << ui_.log.toStdString();
    EXPECT_EQ(UnheldTextsCount(), 0);
    EXPECT_FALSE(summed()) << ui_.log.toStdString();
    EXPECT_FALSE(warned()) << ui_.status.join(u'|').toStdString();

    // One row with such a value changed (in another column), one plain row changed and one
    // new row with such a value: the values of those two rows travel again, named once each.
    sourceExec(QStringLiteral("UPDATE Articoli SET Prezzo = 9.5 WHERE Codice IN (20, 30)"));
    sourceExec(QStringLiteral("INSERT INTO Articoli VALUES (40, 'Gdańsk', NULL, 4.5)"));
    ASSERT_TRUE(runAfresh()) << ui_.log.toStdString();
    const QStringList lines = namingLines();
    ASSERT_EQ(lines.size(), 2) << ui_.log.toStdString();
    EXPECT_TRUE(lines.join(u'|').contains(QStringLiteral("Codice = 20, colonna Nome")))
        << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.join(u'|').contains(QStringLiteral("Codice = 40, colonna Nome")))
        << lines.join(u'|').toStdString();
    EXPECT_EQ(UnheldTextsCount(), 2);
    EXPECT_TRUE(ui_.log.contains(QStringLiteral(": 2."))) << ui_.log.toStdString();
    EXPECT_TRUE(warned()) << ui_.status.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(ReadingTheSource, UnheldTextsOfSentRows,
                         ::testing::ValuesIn(kSentRowsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
