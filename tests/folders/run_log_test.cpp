#include <QDir>
#include <chrono>
#include <filesystem>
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
        // The folder only changes its time: it is not sent again.
        {"a file added inside a folder both sides have",
         [&] {
             writeBytes(local + "/cartella/nuovo.txt", "nuovo");
             std::filesystem::last_write_time(
                 QFile::encodeName(local + "/cartella").toStdString(),
                 std::filesystem::last_write_time(
                     QFile::encodeName(local + "/cartella").toStdString()) +
                     std::chrono::minutes(2));
         },
         {"Inviato al WEB: cartella/nuovo.txt"},
         "File e cartelle inviati al WEB: 1; ricevuti dal WEB: 0; eliminati in locale: 0; "
         "eliminati sul WEB: 0."},
        // The web folder holds a name the sync leaves there, so it stays: not deleted.
        {"a folder deleted here that the web keeps",
         [&] {
             writeBytes(webStore(web) + "/cartella/barra\\web.txt", "resta sul web", -60);
             ASSERT_TRUE(QDir(local + "/cartella").removeRecursively());
         },
         {"Eliminato sul WEB: cartella/dentro.txt", "Eliminato sul WEB: cartella/nuovo.txt"},
         "File e cartelle inviati al WEB: 0; ricevuti dal WEB: 0; eliminati in locale: 0; "
         "eliminati sul WEB: 2."},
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

// An edit kept because the other side's deletion may have been a move says so only where the
// file's content can tell: of a file with no bytes, an empty file elsewhere tells nothing, and
// the line says the file may as well have been deleted.
TEST_F(FoldersTest, AnEditKeptAgainstTheDeletionOfAnEmptyFileDoesNotSayItMoved) {
    const struct {
        const char* name;
        const char* deleter;
    } cases[] = {{"Vuotolocale", "L"}, {"Vuotoweb", "W"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool localDeletes = QString(c.deleter) == "L";
        const QString local = localFolder(c.name);
        const QString web = c.name;
        freshWebStoreFolder(web);
        writeBytes(local + "/a.txt", "");
        Cartelli cartelli;
        QString err;
        Cartella* cartella = cartelli.Crea(c.name, local, "", true, err, web);
        ASSERT_NE(cartella, nullptr) << err.toStdString();
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();

        const QString deleting = localDeletes ? local : webStore(web);
        const QString editing = localDeletes ? webStore(web) : local;
        ASSERT_TRUE(QFile::remove(deleting + "/a.txt"));
        writeBytes(deleting + "/vuoto.txt", "");
        writeBytes(editing + "/a.txt", "modifica", 120);
        session.shellUi.log.clear();
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        const QString& log = session.shellUi.log;
        EXPECT_TRUE(log.contains(QString("Modifica tenuta sotto il vecchio nome: a.txt (cancellato "
                                         "sul lato %1, o forse spostato o rinominato: non si può "
                                         "dire).")
                                     .arg(c.deleter)))
            << log.toStdString();
        EXPECT_FALSE(log.contains("non cancellato")) << log.toStdString();
        EXPECT_EQ(readBytes(local + "/a.txt"), "modifica");
        EXPECT_EQ(readBytes(webStore(web) + "/a.txt"), "modifica");
    }
}

}  // namespace
