#include "tests/engine/end_to_end/sync_fixture.h"

// The letters a sync reads on the web table, by the site's version: a version-5 site's "B",
// "V", "E" and the older "A" (a row inserted without a mark), "U", "D" alike; an older site's
// "A", "U", "D" only. A row marked with any other letter stays on the web as it is and is named
// at every run.
namespace {

struct MarksCase {
    const char* name;
    const char* version;
    // K0004..K0007 are marked with these letters, each with the Nome "web " + letter.
    const char* marks;
    // What each of those rows is afterwards: "S" arrived, "-" a deletion that arrived, "N"
    // left on the web as it was, named.
    const char* ends;
};

class ReadWebMarks : public EndToEndTest, public ::testing::WithParamInterface<MarksCase> {
  protected:
    void SetUp() override {
        setUpSite(QStringLiteral("e2e_marks"), QLatin1String(GetParam().version));
    }
};

TEST_P(ReadWebMarks, EveryLetterTheSiteReadsTravelsAndAnyOtherIsNamed) {
    const MarksCase& c = GetParam();
    makeSource(10);
    ASSERT_TRUE(run(1)) << ui_.log.toStdString();
    // A row the web application inserts without naming its mark.
    web("INSERT INTO Articoli (Codice, Nome) VALUES ('W0001', 'web senza segno')");
    for (int i = 0; c.marks[i] != '\0'; ++i) {
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = '%1', Nome = 'web %1' WHERE Codice "
                           "= '%2'")
                .arg(QLatin1Char(c.marks[i]))
                .arg(key(4 + i)));
    }
    ASSERT_TRUE(run(1)) << ui_.log.toStdString();
    const std::string log = ui_.log.toStdString();
    const QMap<QString, QString> remote = webRows();
    const QMap<QString, QString> local = localRows();
    EXPECT_EQ(remote.value("W0001").section(u'|', 0, 1), QStringLiteral("S|web senza segno"))
        << log;
    EXPECT_EQ(local.value("W0001").section(u'|', 1, 1), QStringLiteral("web senza segno"));
    QStringList named;
    for (int i = 0; c.marks[i] != '\0'; ++i) {
        const QString k = key(4 + i);
        const QString mark = QString(QLatin1Char(c.marks[i]));
        SCOPED_TRACE(k.toStdString() + " " + mark.toStdString());
        switch (c.ends[i]) {
            case 'S':
                EXPECT_EQ(remote.value(k).section(u'|', 0, 1), "S|web " + mark) << log;
                EXPECT_EQ(local.value(k).section(u'|', 1, 1), "web " + mark) << log;
                break;
            case '-':
                EXPECT_FALSE(remote.contains(k)) << log;
                EXPECT_EQ(local.value(k).section(u'|', 0, 0), QStringLiteral("R")) << log;
                break;
            default:
                EXPECT_EQ(remote.value(k).section(u'|', 0, 1), mark + "|web " + mark) << log;
                EXPECT_EQ(local.value(k).section(u'|', 0, 1),
                          QStringLiteral("S|Articolo %1").arg(4 + i))
                    << log;
                named.append(QStringLiteral("Codice = %1; SyncStatus = '%2'").arg(k, mark));
        }
    }
    // Named at every run, for as long as the mark stays.
    for (int again = 0; again < 2; ++again) {
        if (again > 0) {
            ui_.log.clear();
            ASSERT_TRUE(run(1)) << ui_.log.toStdString();
        }
        for (const QString& row : named) {
            EXPECT_TRUE(ui_.log.contains(row)) << ui_.log.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ReadWebMarks,
    ::testing::Values(MarksCase{"Version5", "v5", "UDX", "S-N"},
                      MarksCase{"Version5OwnLetters", "v5", "VE", "S-"},
                      MarksCase{"Version4", "v4", "UDVE", "S-NN"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
