#include <QDateTime>
#include <functional>

#include "tests/shell/safety/folder_pair_test.h"

namespace {

const QString kGivenWayFolder = QStringLiteral("ceduta");
const QString kGivenWayLine = QStringLiteral(
    "Modifica inviata da qui sostituita dal WEB con quella di un'altra installazione (vinta per "
    "la priorità, o fatta dopo): ordine.txt (salvata qui il ");

// Two installations, X and Y, of one web folder, whose runs follow each other.
class GivenWayLines : public FolderPairTest {
  protected:
    GivenWayLines() : FolderPairTest("run_safety_given_way", kGivenWayFolder) {}
};

// X's run receives Y's version of ordine.txt over the version X sent. Only where X's edit gave
// way does X's log say so, and where Y kept X's bytes aside the line names where they are; an
// edit Y's user made after Y received X's, once X's run found its version on the web, is an
// ordinary edit and no line says X's gave way.
TEST_F(GivenWayLines, OnlyAnEditThatGaveWayIsNamedSoWithWhereItsBytesAre) {
    const struct {
        const char* what;
        bool localWinsY;
        // X's and Y's users and runs, up to the run of X that receives Y's version; returns
        // the bytes that run receives.
        std::function<QByteArray(const Installation& x, const Installation& y)> steps;
        const char* asideLine;  // what the line then says of X's bytes; none: no line
    } cases[] = {
        {"Y edits after receiving X's edit", false,
         [&](const Installation& x, const Installation& y) {
             save(x.folder, "ordine.txt", "prima versione");
             runClean(x);
             runClean(y);
             save(x.folder, "ordine.txt", "modifica di X");
             runClean(x);
             runClean(y);
             runClean(x);
             save(y.folder, "ordine.txt", "modifica di Y, dopo quella di X");
             runClean(y);
             return QByteArray("modifica di Y, dopo quella di X");
         },
         nullptr},
        {"X and Y each make ordine.txt, Y's kept by its priority", true,
         [&](const Installation& x, const Installation& y) {
             save(x.folder, "resta.txt", "resta");
             runClean(x);
             runClean(y);
             save(x.folder, "ordine.txt", "di X");
             save(y.folder, "ordine.txt", "di Y, nuovo anche qui");
             runClean(x);
             runClean(y);
             return QByteArray("di Y, nuovo anche qui");
         },
         " Quella modifica è ora in ordine (WEB).txt, su entrambi i lati."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Installation x;
        Installation y;
        ASSERT_NO_FATAL_FAILURE(
            installPair(QStringLiteral("Ceduta"), ++n, false, c.localWinsY, x, y));
        QByteArray received;
        ASSERT_NO_FATAL_FAILURE(received = c.steps(x, y));
        // A run's log may sort before an earlier one's: the lines are counted.
        const qsizetype before = logs(x).count(kGivenWayLine);
        ASSERT_NO_FATAL_FAILURE(runClean(x));
        EXPECT_EQ(readFile(x.folder + "/ordine.txt"), received);
        EXPECT_EQ(logs(x).count(kGivenWayLine) - before, c.asideLine != nullptr ? 1 : 0)
            << logs(x).toStdString();
        if (c.asideLine != nullptr) {
            EXPECT_TRUE(logs(x).contains(QStringLiteral(")") + QString::fromUtf8(c.asideLine)))
                << logs(x).toStdString();
            EXPECT_EQ(readFile(x.folder + "/ordine (WEB).txt"), "di X");
        }
    }
}

}  // namespace
