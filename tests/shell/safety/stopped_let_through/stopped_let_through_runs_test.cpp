#include <QDateTime>
#include <functional>
#include <span>

#include "tests/shell/safety/empty_side_runs.h"

namespace {

// The line naming a file whose deletion was let through but that was edited since: %1 the file.
const QString kKeptEdit = QStringLiteral(
    "Eliminazione lasciata passare ma non eseguita: il file è stato modificato dopo "
    "il conteggio, e la modifica resta e si sincronizza: %1");

// How a run stops once its local scan committed what it counted: the site fails the web scan's
// listing, or the run is killed at the first log line holding `heldAt`.
struct Stop {
    const char* name;
    const char* heldAt;  // nullptr: the site fails the web scan's listing
};

const Stop kStops[] = {
    {"site-silent", nullptr},
    {"local-scanned", "Cartella locale è stato esplorato corretto"},
    {"web-scanned", "Cartella di WEB è stato esplorato coretto"},
    {"conflicts-settled", "Sincronizzazione cartelle in corso"},
};

// Let-throughs stopped after a scan counted them, on two installations of one web folder (the
// office and the shop), and the edits of a counted file made after the stop.
class StoppedLetThroughRuns : public EmptySideRuns {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_stopped_let")));
    }

    // Runs `shop` and stops it as `stop` says.
    void stopRun(const Installation& shop, const Stop& stop) {
        if (stop.heldAt == nullptr) {
            setAddress(shop, siteAddress(QStringLiteral("ls-http500")));
            EXPECT_NE(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
            setAddress(shop, siteAddress());
            return;
        }
        const QString pause = scratchPath(QStringLiteral("let-through-held"));
        const auto run = startHeldAt(shop, QString::fromUtf8(stop.heldAt), pause);
        run->kill();
        EXPECT_TRUE(run->waitForFinished(60000));
        QFile::remove(pause);
    }

    // The same with the let-through option.
    void stopLetThrough(Installation shop, const Stop& stop) {
        shop.options.append(QStringLiteral("--allow-deletions"));
        stopRun(shop, stop);
    }

    // The counted files the shop's record still holds.
    int countedLeft(const Installation& shop) {
        Installation record;
        record.source = shop.locale;
        return static_cast<int>(
            readSource(record, QStringLiteral("SELECT lato || fname, NomeCartella FROM "
                                              "PRG_CartelliLasciate"))
                .size());
    }

    // Two installations of the web folder `name` at `localPriority`: the office sent kFiles, the
    // shop received them.
    void installPair(const QString& name, bool localPriority, Installation& office,
                     Installation& shop) {
        const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
        ASSERT_NO_FATAL_FAILURE(
            office = installSent(name + "-office", name, localPriority, kFiles, modified));
        ASSERT_NO_FATAL_FAILURE(shop = installReceiving(name + "-shop", name, localPriority));
        ASSERT_EQ(filesBelow(shop.folder), kFiles);
    }

    // Deletes the 3 invoices in `folder`.
    static void deleteInvoices(const QString& folder) {
        for (const QString& invoice : kFiles.mid(0, 3)) {
            ASSERT_TRUE(QFile::remove(folder + u'/' + invoice));
        }
    }

    // After `first`'s plain job and `second`'s, every side of `name` holds the corrected
    // invoice and the note alone, `keeper` has named the kept edit, and the count is spent.
    void expectCorrectionKept(const QString& name, const Installation& first,
                              const Installation& second, const Installation& keeper,
                              const QByteArray& correction) {
        for (const Installation* next : {&first, &second}) {
            ASSERT_EQ(runJob(*next).exitCode, kExitOk) << logs(*next).toStdString();
        }
        for (const QString& folder : {first.folder, webStore(name), second.folder}) {
            SCOPED_TRACE(folder.toStdString());
            EXPECT_EQ(filesBelow(folder), (QStringList{kCorrected, kFiles.last()}));
            EXPECT_EQ(readFile(folder + u'/' + kCorrected), correction);
        }
        EXPECT_TRUE(logs(keeper).contains(kKeptEdit.arg(kCorrected))) << logs(keeper).toStdString();
        EXPECT_EQ(countedLeft(keeper), 0) << "the count is spent with the run that carried it out";
    }

    // Runs `round` for each of `stops` at each priority, on a pair of installations of a web
    // folder named `prefix`, the stop and the priority.
    void eachRound(const char* prefix, std::span<const Stop> stops,
                   const std::function<void(const Stop&, const QString&, Installation&,
                                            Installation&)>& round) {
        for (const Stop& stop : stops) {
            for (const bool localPriority : {true, false}) {
                const QString name =
                    QStringLiteral("%1-%2-%3")
                        .arg(QString::fromLatin1(prefix), stop.name, localPriority ? "lp" : "wp");
                SCOPED_TRACE(name.toStdString());
                Installation office;
                Installation shop;
                ASSERT_NO_FATAL_FAILURE(installPair(name, localPriority, office, shop));
                ASSERT_NO_FATAL_FAILURE(round(stop, name, office, shop));
            }
        }
    }

    static const inline QStringList kFiles{"fattura-1.pdf", "fattura-2.pdf", "fattura-3.pdf",
                                           "leggimi1.txt"};
    static const inline QString kCorrected = QStringLiteral("fattura-2.pdf");
};

// The shop's user deletes 3 handled invoices and lets the deletions through; the run stops
// between its scans and its end. The office's user then corrects one of the counted invoices
// and its job sends it. The correction came after the count: the shop's next plain run keeps
// it and names it, at either priority, as a run that had not stopped would; the other counted
// deletions reach every side, once.
TEST_F(StoppedLetThroughRuns, AnEditOfACountedFileMadeAfterTheStopStaysEverywhere) {
    const QByteArray correction = "fattura 2, importo corretto";
    const QByteArray reissued = "fattura 1, nuova emissione";
    eachRound(
        "fermata", kStops,
        [&](const Stop& stop, const QString& name, Installation& office, Installation& shop) {
            ASSERT_NO_FATAL_FAILURE(deleteInvoices(shop.folder));
            ASSERT_NO_FATAL_FAILURE(stopLetThrough(shop, stop));
            ASSERT_EQ(filesBelow(webStore(name)), kFiles) << logs(shop).toStdString();
            ASSERT_NO_FATAL_FAILURE(writeFile(office.folder + u'/' + kCorrected, correction,
                                              QDateTime::currentDateTime()));
            ASSERT_EQ(runJob(office).exitCode, kExitOk) << logs(office).toStdString();
            ASSERT_EQ(readFile(webStore(name) + u'/' + kCorrected), correction);
            // The shop's next plain job, then the office's, which takes the deletions.
            ASSERT_NO_FATAL_FAILURE(expectCorrectionKept(name, shop, office, shop, correction));
            // A new invoice under a counted name is no deletion anyone let through.
            ASSERT_NO_FATAL_FAILURE(writeFile(office.folder + u'/' + kFiles.first(), reissued,
                                              QDateTime::currentDateTime()));
            for (const Installation* next : {&office, &shop, &office}) {
                ASSERT_EQ(runJob(*next).exitCode, kExitOk) << logs(*next).toStdString();
            }
            for (const QString& folder : {office.folder, webStore(name), shop.folder}) {
                SCOPED_TRACE(folder.toStdString());
                EXPECT_EQ(readFile(folder + u'/' + kFiles.first()), reissued);
            }
        });
}

// The office's user deletes 3 handled invoices and lets the deletions through, which the site
// notes; the shop's job takes them from the note and stops after its web scan counted them. The
// shop's user then corrects one of the counted invoices: the next plain job sends the correction
// and names it, at either priority, and the other deletions reach the shop.
TEST_F(StoppedLetThroughRuns, AnEditOfAFileANoteCountedMadeAfterTheStopStaysEverywhere) {
    const QByteArray correction = "fattura 2, corretta in negozio";
    // Silent during its web scan, the shop's job counts nothing.
    eachRound(
        "nota", std::span(kStops).subspan(2),
        [&](const Stop& stop, const QString& name, Installation& office, Installation& shop) {
            ASSERT_NO_FATAL_FAILURE(deleteInvoices(office.folder));
            ASSERT_EQ(runAllowingDeletions(office).exitCode, kExitOk) << logs(office).toStdString();
            ASSERT_NO_FATAL_FAILURE(stopRun(shop, stop));
            ASSERT_EQ(filesBelow(shop.folder), kFiles) << logs(shop).toStdString();
            ASSERT_NO_FATAL_FAILURE(writeFile(shop.folder + u'/' + kCorrected, correction,
                                              QDateTime::currentDateTime()));
            ASSERT_NO_FATAL_FAILURE(expectCorrectionKept(name, shop, office, shop, correction));
        });
}

}  // namespace
