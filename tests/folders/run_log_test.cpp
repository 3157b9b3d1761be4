#include <QDir>
#include <functional>

#include "corvane/folders/cartelli.h"
#include "tests/folders/folders_fixture.h"

namespace {

// The texts of the log's entries (after "date time - "), in the order they were written (the
// log window keeps the newest on top).
QStringList loggedTexts(const QString& log) {
    QStringList texts;
    for (const QString& line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype dash = line.indexOf(QStringLiteral(" - "));
        if (dash > 0) {
            texts.prepend(line.mid(dash + 3).trimmed());
        }
    }
    return texts;
}

// The entries that name an item moved, sorted (small files go up side by side).
QStringList movedItems(const QStringList& texts) {
    QStringList moved;
    for (const QString& text : texts) {
        for (const char* start : {"Inviato al WEB: ", "Ricevuto dal WEB: ", "Eliminato in locale: ",
                                  "Eliminato sul WEB: "}) {
            if (text.startsWith(QLatin1String(start))) {
                moved.append(text);
            }
        }
    }
    moved.sort();
    return moved;
}

// A folder sync's log names each file and folder it sent to the web, received from it, or
// deleted on either side, and counts them in the line that closes the run's transfers.
TEST_F(FoldersTest, ARunsLogNamesEachItemItMovedAndCountsThem) {
    const QString local = localFolder("logged_run");
    const QString web = "registro";
    freshWebStoreFolder(web);
    Cartelli cartelli;
    QString err;
    Cartella* cartella = cartelli.Crea("Registro", local, "", true, err, web);
    ASSERT_NE(cartella, nullptr) << err.toStdString();
    const struct {
        const char* what;
        std::function<void()> change;
        QStringList moved;
        const char* counts;
    } runs[] = {
        {"first run",
         [&] {
             writeBytes(local + "/listino.txt", "prezzi");
             writeBytes(local + "/vecchio.txt", "da togliere");
             writeBytes(local + "/cartella/dentro.txt", "dentro");
             writeBytes(webStore(web) + "/sul sito.txt", "dal web", -60);
         },
         {"Inviato al WEB: cartella/", "Inviato al WEB: cartella/dentro.txt",
          "Inviato al WEB: listino.txt", "Inviato al WEB: vecchio.txt",
          "Ricevuto dal WEB: sul sito.txt"},
         "File e cartelle inviati al WEB: 4; ricevuti dal WEB: 1; eliminati in locale: 0; "
         "eliminati sul WEB: 0."},
        {"a file each way, and one deleted on each side",
         [&] {
             writeBytes(local + "/listino.txt", "prezzi nuovi", 120);
             writeBytes(webStore(web) + "/dal-sito.txt", "nuovo sul web", 60);
             ASSERT_TRUE(QFile::remove(local + "/vecchio.txt"));
             ASSERT_TRUE(QFile::remove(webStore(web) + "/sul sito.txt"));
         },
         {"Eliminato in locale: sul sito.txt", "Eliminato sul WEB: vecchio.txt",
          "Inviato al WEB: listino.txt", "Ricevuto dal WEB: dal-sito.txt"},
         "File e cartelle inviati al WEB: 1; ricevuti dal WEB: 1; eliminati in locale: 1; "
         "eliminati sul WEB: 1."},
        {"nothing changed",
         [] {},
         {},
         "File e cartelle inviati al WEB: 0; ricevuti dal WEB: 0; eliminati in locale: 0; "
         "eliminati sul WEB: 0."},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        run.change();
        session.shellUi.log.clear();
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        const QStringList texts = loggedTexts(session.shellUi.log);
        EXPECT_EQ(movedItems(texts), run.moved) << session.shellUi.log.toStdString();
        // The counts close the transfers, before the run's last word.
        const qsizetype counts = texts.indexOf(QString::fromUtf8(run.counts));
        EXPECT_GE(counts, 0) << session.shellUi.log.toStdString();
        EXPECT_EQ(texts.indexOf("Fine corretta della procedura di sincronizzazione di cartella."),
                  counts + 1);
    }
    EXPECT_EQ(readBytes(webStore(web) + "/listino.txt"), "prezzi nuovi");
    EXPECT_EQ(readBytes(local + "/dal-sito.txt"), "nuovo sul web");
}

}  // namespace
