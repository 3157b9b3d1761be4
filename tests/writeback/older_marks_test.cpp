#include "tests/writeback/writeback_fixture.h"

// On a version-5 site a web application may still mark its changes with the older letters: a
// row it inserts without a mark takes the web table's default "A", and one written for an
// older site marks "U" and "D". Each such change travels as the site's own letters do: it meets
// the source's later edit of the same key by the sync's priority, and the side that gives way
// is named. A letter that is no mark at all leaves its row alone, named.
namespace {

struct MarksCase {
    qint32 priority;
    // Nome of each key afterwards, on both sides; "" where the row is gone from both.
    const char* inserted;  // W0001: new on the web without a mark, then new in the source
    const char* changed;   // K0004: "U" on the web, then edited in the source
    const char* deleted;   // K0005: "D" on the web, then edited in the source
    const char* discarded;  // the heading of the side that gives way
};

class OlderMarks : public WriteBackSiteTest, public ::testing::WithParamInterface<MarksCase> {
  protected:
    void SetUp() override { startSite(QStringLiteral("older_marks")); }

    QMap<QString, QString> sourceNames() {
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT Codice, Nome FROM Articoli")));
        QMap<QString, QString> out;
        while (q.next()) {
            out.insert(q.value(0).toString(), q.value(1).toString());
        }
        return out;
    }
};

TEST_P(OlderMarks, EachWebChangeMeetsTheSourcesEditByThePriorityAndTheLoserIsNamed) {
    const MarksCase& c = GetParam();
    makeSource(20);
    sync().setWriteBack(2);
    sync().setPriorità(c.priority);
    ASSERT_TRUE(sync().Salva());
    ASSERT_TRUE(run(c.priority)) << ui_.log.toStdString();

    web("INSERT INTO Articoli (Codice, Nome, Qta) VALUES ('W0001', 'dal web', 1)");
    web("UPDATE Articoli SET SyncStatus = 'U', Nome = 'dal web' WHERE Codice = 'K0004'");
    web("UPDATE Articoli SET SyncStatus = 'D' WHERE Codice = 'K0005'");
    web("UPDATE Articoli SET SyncStatus = 'X', Nome = 'segno ignoto' WHERE Codice = 'K0006'");
    sourceExec("INSERT INTO Articoli (Codice, Nome, Qta) VALUES ('W0001', 'dalla fonte', 2)");
    sourceExec("UPDATE Articoli SET Nome = 'dalla fonte' WHERE Codice IN ('K0004', 'K0005')");
    ui_.log.clear();
    ASSERT_TRUE(run(c.priority)) << ui_.log.toStdString();
    const std::string log = ui_.log.toStdString();

    const QMap<QString, QString> source = sourceNames();
    const QMap<QString, QString> remote = webRows();
    const std::pair<const char*, const char*> ends[] = {
        {"W0001", c.inserted}, {"K0004", c.changed}, {"K0005", c.deleted}};
    for (const auto& [key, name] : ends) {
        SCOPED_TRACE(key);
        if (*name == '\0') {
            EXPECT_FALSE(source.contains(key)) << log;
            EXPECT_FALSE(remote.contains(key)) << log;
            continue;
        }
        EXPECT_EQ(source.value(key), QString::fromUtf8(name)) << log;
        EXPECT_EQ(remote.value(key).section(u'|', 0, 1), QStringLiteral("S|") + name) << log;
    }
    // The side that gave way is named with each key it lost.
    const QString named = ui_.log.section(QString::fromUtf8(c.discarded), 1);
    EXPECT_FALSE(named.isEmpty()) << log;
    for (const char* key : {"K0004", "K0005"}) {
        EXPECT_TRUE(named.contains(QStringLiteral("Codice = %1;").arg(QLatin1String(key)))) << log;
    }
    // The row of an unknown mark stays as the web application left it, and is named so.
    EXPECT_EQ(remote.value("K0006").section(u'|', 0, 1), QStringLiteral("X|segno ignoto"));
    EXPECT_EQ(source.value("K0006"), QStringLiteral("Articolo 6"));
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Codice = K0006; SyncStatus = 'X'"))) << log;

    // A further run changes nothing and names the unknown mark again.
    ui_.log.clear();
    ASSERT_TRUE(run(c.priority)) << ui_.log.toStdString();
    EXPECT_EQ(sourceNames(), source);
    EXPECT_EQ(webRows(), remote);
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Codice = K0006; SyncStatus = 'X'")))
        << ui_.log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Priorities, OlderMarks,
    ::testing::Values(
        MarksCase{0, "dalla fonte", "dalla fonte", "dalla fonte",
                  "Modifiche del WEB scartate dalla regola dei conflitti"},
        MarksCase{1, "dal web", "dal web", "", "Modifiche della fonte scartate dalla regola"}),
    [](const auto& info) {
        return info.param.priority == 0 ? std::string("SourceWins") : std::string("WebWins");
    });

}  // namespace
