#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "corvane/folders/dir_sync.h"
#include "corvane/shared/run_tally.h"
#include "corvane/web/remote_folders.h"
#include "platform/codec/cp1252.h"
#include "tests/folders/folders_fixture.h"
#include "tests/support/file_modes_honoured.h"
#include "tests/web/transport/local_http_server.h"

// Items out of the ordinary on either side of a folder sync: names the listing must carry
// whole, items of one kind replaced by the other, names that differ only in letter case, items
// a side cannot take, and a file written while it goes up. None of them costs a file, and
// none stops the rest of the run.
namespace odd_items {

// Every file and folder below `root` ("/" after a folder's name), with a file's content.
QMap<QString, QByteArray> localItems(const QString& root) {
    QMap<QString, QByteArray> items;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = QDir(root).relativeFilePath(path);
        items.insert(info.isDir() ? name + u'/' : name,
                     info.isDir() ? QByteArray() : readBytes(path));
    }
    return items;
}

// Where the site keeps the item `name` of the web folder `folder` on its disk: in its code page.
std::filesystem::path webDiskPath(const QString& folder, const QString& name) {
    return (QFile::encodeName(webStore(folder)) + '/' + platform::toAnsi(name)).toStdString();
}

// The file `name` of the web folder `folder` on the site's disk, by the bytes the site keeps
// it under: a name holding bytes that are no UTF-8 is reached by them alone.
std::filesystem::path storedPath(const QString& folder, const QByteArray& name) {
    return std::filesystem::path((QFile::encodeName(webStore(folder)) + '/' + name).toStdString());
}

// The same, of the web folder as the site lists it; a file's content read from the site's disk,
// where names are in the site's code page.
QMap<QString, QByteArray> webItems(const QString& folder) {
    QMap<QString, QByteArray> items;
    WebListing listing;
    QString err;
    if (!Remote_Dir(folder, listing, err)) {
        items.insert(QStringLiteral("<no listing>"), err.toUtf8());
        return items;
    }
    for (int row = 0; row < listing.rowCount(); ++row) {
        QString name = listedName(listing, row);
        // The stored bytes, where the listing gives them: a name whose UTF-8 reading the code
        // page cannot hold is known by its code-page reading.
        const QByteArray bytes =
            QByteArray::fromHex(listing.value(row, "fname_hex").value_or(QString()).toLatin1());
        if (!bytes.isEmpty() && !platform::ansiHolds(name)) {
            name = platform::fromAnsi(bytes);
        }
        if (listing.value(row, "dtype") == "1") {
            items.insert(name + u'/', QByteArray());
            continue;
        }
        // By the disk's bytes: a name in the code page is no UTF-8 that Qt could open.
        std::ifstream file(bytes.isEmpty() ? webDiskPath(folder, name) : storedPath(folder, bytes),
                           std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
        items.insert(name, file ? QByteArray::fromStdString(content) : "<unreadable>");
    }
    return items;
}

QByteArray readStored(const QString& folder, const QByteArray& name) {
    std::ifstream in(storedPath(folder, name), std::ios::binary);
    if (!in) {
        return "<missing>";
    }
    return QByteArray::fromStdString(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// Writes a web file as another program would, by its bytes; `secondsAhead` moves its time.
void writeStored(const QString& folder, const QByteArray& name, const QByteArray& content,
                 int secondsAhead = 0) {
    const std::filesystem::path path = storedPath(folder, name);
    std::filesystem::create_directories(path.parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(out) << path;
        out.write(content.constData(), content.size());
    }
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(secondsAhead));
}

class OddItemsTest : public FoldersTest {
  protected:
    // A folder sync of a fresh local folder and a fresh web folder, both named `name`.
    Cartella* newSync(const QString& name, bool localWins = false) {
        local_ = localFolder(QStringLiteral("odd_") + name);
        web_ = QStringLiteral("strani ") + name;
        freshWebStoreFolder(web_);
        QString err;
        return cartelli_.Crea(name, local_, QString(), localWins, err, web_);
    }

    // One run; its tally is what this run alone counted.
    bool run(Cartella* cartella) {
        ClearRunTally();
        session.shellUi.log.clear();
        return cartella->Sincronizza(2);
    }

    QString webPath(const QString& name) const { return webStore(web_) + u'/' + name; }

    // A second installation's folder sync `name` of the last sync's web folder, with a local
    // folder of its own (`local`).
    Cartella* secondInstallation(const QString& name, bool localWins, QString& local) {
        local = localFolder(QStringLiteral("odd_") + name);
        QString err;
        Cartella* made = cartelli_.Crea(name, local, QString(), localWins, err, web_);
        EXPECT_NE(made, nullptr) << err.toStdString();
        return made;
    }

    std::string log() const { return session.shellUi.log.toStdString(); }

    Cartelli cartelli_;
    QString local_;
    QString web_;
};

// TAB, LF and CR cross in file and folder names, whole, and stay there run after run, as do
// names holding "&" or "&amp;" from either side; a name holding another control character stays
// on its side, local or web, named and counted, and the rest crosses.
TEST_F(OddItemsTest, ControlCharactersInNamesCrossWholeOrStayLocalNamed) {
    struct Case {
        const char* what;
        QString name;  // file, relative
        bool crosses;
    };
    const Case cases[] = {
        {"TAB in a file name", QStringLiteral("tab\tx"), true},
        {"LF in a file name", QStringLiteral("nl\nx"), true},
        {"CR in a file name", QStringLiteral("cr\rx"), true},
        {"TAB in a folder name", QStringLiteral("my\tdir/dentro.txt"), true},
        {"LF and CR in a folder name", QStringLiteral("a\r\nb/c\td.txt"), true},
        {"another control character", QStringLiteral("ctl\x01x"), false},
        {"\"&amp;\" in a file name", QStringLiteral("a&amp;b"), true},
        {"\"&\" in a folder name", QStringLiteral("x&y/z&amp;w.txt"), true},
    };
    Cartella* cartella = newSync(QStringLiteral("Controllo"));
    for (const Case& c : cases) {
        writeBytes(local_ + u'/' + c.name, QByteArray("contenuto di ") + c.what);
    }
    writeBytes(webPath(QStringLiteral("dal web.txt")), "web");
    writeBytes(webPath(QStringLiteral("web&amp;b")), "web &amp;");
    writeBytes(webPath(QStringLiteral("web&b")), "web &");
    // Made by another program.
    writeStored(web_, "ctl\x01web.txt", "web di controllo");
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(run(cartella)) << log();
        EXPECT_EQ(CurrentRunTally().namesKeptLocal, 1) << log();
        EXPECT_EQ(CurrentRunTally().namesKeptOnWeb, 1) << log();
        EXPECT_TRUE(session.shellUi.log.contains("Esplorazione WEB ctl?web.txt - saltato"))
            << log();
        EXPECT_EQ(readStored(web_, "ctl\x01web.txt"), "web di controllo");
        QMap<QString, QByteArray> web = webItems(web_);
        // Listed by its text, where the character is "?".
        web.remove(QStringLiteral("ctl?web.txt"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(readBytes(local_ + u'/' + c.name), QByteArray("contenuto di ") + c.what);
            EXPECT_EQ(web.value(c.name),
                      c.crosses ? QByteArray("contenuto di ") + c.what : QByteArray());
            EXPECT_EQ(session.shellUi.log.contains(local_ + u'/' + c.name + " - saltato"),
                      !c.crosses)
                << log();
        }
        QMap<QString, QByteArray> local = localItems(local_);
        local.remove(QStringLiteral("ctl\x01x"));
        EXPECT_EQ(web, local);
        EXPECT_EQ(readBytes(local_ + "/web&amp;b"), "web &amp;");
        EXPECT_EQ(readBytes(local_ + "/web&b"), "web &");
        EXPECT_FALSE(session.shellUi.log.contains("cancellati")) << log();
    }
}

// A file replaced by a folder of the same name, and a folder by a file, on either side: the
// next run carries the swap over, and a new file on each side crosses in the same run. Where
// the other side changed the item meanwhile, the side with priority wins the name whole, and
// the item that gives way, new on its side, moves beside it under a free name, named, counted
// and on both sides in the same run.
TEST_F(OddItemsTest, AnItemReplacedByOneOfTheOtherKindSettlesInOneRun) {
    struct Case {
        const char* what;
        bool onTheWeb;
        bool fileBecomesFolder;
        bool otherSideChanges;          // and wins
        bool webRenamesInCase = false;  // the web renames k3 to K3 before the run
    };
    const Case cases[] = {
        {"local file to folder", false, true, false},
        {"local folder to file", false, false, false},
        {"web file to folder", true, true, false},
        {"web folder to file", true, false, false},
        {"web file to folder, the file edited locally", true, true, true},
        {"local folder to file, a file added in it on the web", false, false, true},
        {"local folder to file, the web renaming the folder in letter case", false, false, false,
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cartella* cartella =
            newSync(QStringLiteral("Scambio%1").arg(++n), c.otherSideChanges && c.onTheWeb);
        if (c.fileBecomesFolder) {
            writeBytes(local_ + "/k3", "un file");
        } else {
            writeBytes(local_ + "/k3/dentro.txt", "nella cartella");
        }
        writeBytes(local_ + "/resta.txt", "resta");
        ASSERT_TRUE(run(cartella)) << log();
        ASSERT_EQ(webItems(web_), localItems(local_));

        const QString side = c.onTheWeb ? webStore(web_) : local_;
        const QString other = c.onTheWeb ? local_ : webStore(web_);
        if (c.fileBecomesFolder) {
            ASSERT_TRUE(QFile::remove(side + "/k3"));
            writeBytes(side + "/k3/nuovo.txt", "nella nuova cartella");
        } else {
            ASSERT_TRUE(QDir(side + "/k3").removeRecursively());
            writeBytes(side + "/k3", "ora un file");
        }
        if (c.otherSideChanges) {
            writeBytes(other + (c.fileBecomesFolder ? "/k3" : "/k3/aggiunto.txt"), "cambiato", 120);
        }
        if (c.webRenamesInCase) {
            // A rename is no edit: the local side's swap stands.
            ASSERT_TRUE(QDir().rename(webPath("k3"), webPath("K3")));
        }
        const bool winnerIsLocal = c.onTheWeb == c.otherSideChanges;
        QMap<QString, QByteArray> expected = winnerIsLocal ? localItems(local_) : webItems(web_);
        writeBytes(local_ + "/nuovo locale.txt", "locale");
        writeBytes(webPath("nuovo web.txt"), "web");

        EXPECT_TRUE(run(cartella)) << log();
        EXPECT_EQ(CurrentRunTally().editsDiscarded, 0) << log();
        EXPECT_EQ(CurrentRunTally().itemsMovedAside, c.otherSideChanges ? 1 : 0) << log();
        if (c.otherSideChanges && c.onTheWeb) {
            expected.insert("k3 (WEB)/", "");
            expected.insert("k3 (WEB)/nuovo.txt", "nella nuova cartella");
        } else if (c.otherSideChanges) {
            expected.insert("k3 (locale)", "ora un file");
        }
        expected.insert("nuovo locale.txt", "locale");
        expected.insert("nuovo web.txt", "web");
        EXPECT_EQ(localItems(local_), expected) << log();
        EXPECT_EQ(webItems(web_), expected);
        EXPECT_TRUE(run(cartella)) << log();
        EXPECT_EQ(localItems(local_), expected);
        EXPECT_EQ(webItems(web_), expected);
    }
}

// A file that became a folder holding a new file on one side while the other side changed the
// file, a folder that became a file while a file was added inside it on the other side, or a
// file and a folder new under one name on the two sides: one run settles it at either priority,
// and both contents survive. The winner's item takes the name; the item that gives way moves
// beside it on its own side (a local folder as "<name> (locale)", a web item as
// "<name> (WEB)") under a name neither side holds (letter case aside) and that fits both sides,
// named and counted, and reaches the other side in the same run.
TEST_F(OddItemsTest, AKindClashWithANewFileInsideSettlesInOneRunAndKeepsTheFile) {
    // 250 bytes in UTF-8: with " (locale)" the name no longer fits one level of the disk.
    const QString longName = QString(124, u'è') + "xx";
    enum Shape {
        LocalFileBecomesFolder,  // the web edits the file
        WebFolderBecomesFile,    // a file is added inside it locally
        NewLocalFolderNewWebFile,
        NewLocalFileNewWebFolder,
    };
    struct Case {
        const char* what;
        Shape shape;
        bool localWins;
        QString name = QStringLiteral("k1");
        // What the web holds under the first name aside: "" nothing, "folder" a folder with a
        // file, "file" a file in another letter case, "capitals" a file all in capitals.
        QString webTakes = {};
        QString aside = {};  // "<name> (locale)" or "<name> (WEB)" when not given
        // The web's item of a new pair, where its name differs from the local one in letter
        // case alone: the name both sides keep.
        QString webName = {};
    };
    const Case cases[] = {
        {"local file to folder with a new file, web edit, the web wins", LocalFileBecomesFolder,
         false},
        {"local file to folder with a new file, web edit, the local side wins",
         LocalFileBecomesFolder, true},
        {"web folder to file, a local file added inside, the web wins", WebFolderBecomesFile,
         false},
        {"web folder to file, a local file added inside, the local side wins", WebFolderBecomesFile,
         true},
        {"a new local folder, a new web file, the web wins", NewLocalFolderNewWebFile, false},
        {"a new local folder, a new web file, the local side wins", NewLocalFolderNewWebFile, true},
        {"a new local file, a new web folder, the web wins", NewLocalFileNewWebFolder, false},
        {"a new local file, a new web folder, the local side wins", NewLocalFileNewWebFolder, true},
        {"web folder to file, the web holds the name aside as a folder", WebFolderBecomesFile,
         false, "k1", "folder", "k1 (locale 2)"},
        {"web folder to file, the web holds the name aside as a file", WebFolderBecomesFile, false,
         "k1", "file", "k1 (locale 2)"},
        {"local file to folder, the web holds the name aside as a folder", LocalFileBecomesFolder,
         false, "k1", "folder", "k1 (locale 2)"},
        {"web folder to file, the web holds the name aside in capitals, accented",
         WebFolderBecomesFile, false, QString::fromUtf8("caffè"), "capitals",
         QString::fromUtf8("caffè (locale 2)")},
        {"web folder to file, a name too long to take the suffix", WebFolderBecomesFile, false,
         longName, "", QString(123, u'è') + " (locale)"},
        {"local file to folder, a name too long to take the suffix", LocalFileBecomesFolder, false,
         longName, "", QString(123, u'è') + " (locale)"},
        {"a new local file, a new web folder in other letter case, the web wins",
         NewLocalFileNewWebFolder, false, "Report", "", "", "report"},
        {"a new local file, a new web folder in other letter case, the local side wins",
         NewLocalFileNewWebFolder, true, "Report", "", "", "report"},
        {"a new local folder, a new web file in other capitals, the web wins",
         NewLocalFolderNewWebFile, false, QString::fromUtf8("Città"), "", "",
         QString::fromUtf8("CITTÀ")},
        {"a new local folder, a new web file in other capitals, the local side wins",
         NewLocalFolderNewWebFile, true, QString::fromUtf8("Città"), "", "",
         QString::fromUtf8("CITTÀ")},
    };
    // A web file written on the site's disk, given a later time than the last run's.
    const auto writeWebFile = [&](const QString& name, const std::string& content) {
        const std::filesystem::path path = webDiskPath(web_, name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(120));
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cartella* cartella = newSync(QStringLiteral("Scontro%1").arg(++n), c.localWins);
        const QString k1 = u'/' + c.name;
        const QString name = c.webName.isEmpty() ? c.name : c.webName;
        if (c.shape == LocalFileBecomesFolder) {
            writeBytes(local_ + k1, "un file");
        } else if (c.shape == WebFolderBecomesFile) {
            writeBytes(local_ + k1 + "/dentro.txt", "nella cartella");
        }
        writeBytes(local_ + "/resta.txt", "resta");
        ASSERT_TRUE(run(cartella)) << log();
        ASSERT_EQ(webItems(web_), localItems(local_));
        // What each side holds under the name once changed: its file's content, or the file
        // inside its folder.
        QByteArray webFile = "dal web";
        QByteArray localFile = "mai inviato";
        switch (c.shape) {
            case LocalFileBecomesFolder:
                ASSERT_TRUE(QFile::remove(local_ + k1));
                writeBytes(local_ + k1 + "/nuovo.txt", localFile);
                webFile = "modificato sul web";
                writeWebFile(c.name, webFile.toStdString());
                break;
            case WebFolderBecomesFile:
                ASSERT_GT(std::filesystem::remove_all(webDiskPath(web_, c.name)), 0U);
                webFile = "ora un file";
                writeWebFile(c.name, webFile.toStdString());
                writeBytes(local_ + k1 + "/nuovo.txt", localFile);
                break;
            case NewLocalFolderNewWebFile:
                writeBytes(local_ + k1 + "/nuovo.txt", localFile);
                writeWebFile(name, webFile.toStdString());
                break;
            case NewLocalFileNewWebFolder:
                writeBytes(local_ + k1, localFile);
                writeWebFile(name + "/nuovo.txt", webFile.toStdString());
                break;
        }
        if (c.webTakes == "folder") {
            // As another installation's move of the same clash leaves it.
            writeBytes(webPath(c.name + " (locale)/nuovo.txt"), "dall'altra installazione");
        } else if (c.webTakes == "file") {
            writeBytes(webPath(c.name + " (Locale)"), "un file del WEB");
        } else if (c.webTakes == "capitals") {
            writeWebFile(c.name.toUpper() + " (LOCALE)", "un file del WEB");
        }
        const QString aside =
            !c.aside.isEmpty() ? c.aside : name + (c.localWins ? " (WEB)" : " (locale)");
        const bool localHoldsFolder = c.shape != NewLocalFileNewWebFolder;
        EXPECT_TRUE(run(cartella)) << log();
        const QMap<QString, QByteArray> local = localItems(local_);
        EXPECT_EQ(webItems(web_), local) << log();
        EXPECT_EQ(CurrentRunTally().editsDiscarded, 0) << log();
        const bool localFolderAside = !c.localWins && localHoldsFolder;
        EXPECT_EQ(CurrentRunTally().foldersMovedAside, localFolderAside ? 1 : 0) << log();
        EXPECT_EQ(CurrentRunTally().itemsMovedAside, localFolderAside ? 0 : 1) << log();
        EXPECT_TRUE(session.shellUi.log.contains(aside)) << log();
        // The winner's item under the name, the loser's beside it.
        const QString folderItem = localHoldsFolder == c.localWins ? name : aside;
        const QString fileItem = folderItem == name ? aside : name;
        if (!c.webName.isEmpty()) {
            EXPECT_TRUE(session.shellUi.log.contains(
                QString("Conflitto: %1 qui e %2 sul WEB differiscono solo per maiuscole e "
                        "minuscole")
                    .arg(c.name, c.webName)))
                << log();
        }
        EXPECT_EQ(local.value(folderItem + "/nuovo.txt"), localHoldsFolder ? localFile : webFile)
            << log();
        EXPECT_EQ(local.value(fileItem), localHoldsFolder ? webFile : localFile) << log();
        EXPECT_EQ(local.value("resta.txt"), "resta");
        if (c.webTakes == "folder") {
            EXPECT_EQ(local.value(c.name + " (locale)/nuovo.txt"), "dall'altra installazione");
        } else if (c.webTakes == "file") {
            EXPECT_EQ(local.value(c.name + " (Locale)"), "un file del WEB");
        } else if (c.webTakes == "capitals") {
            EXPECT_EQ(local.value(c.name.toUpper() + " (LOCALE)"), "un file del WEB");
        }
        EXPECT_TRUE(run(cartella)) << log();
        EXPECT_EQ(localItems(local_), local) << log();
        EXPECT_EQ(webItems(web_), local) << log();
    }
}

// Two names of one kind that differ only in letter case are one item for the other side: one
// crosses, every other is named and counted, and no file already on the other side goes.
TEST_F(OddItemsTest, EveryCaseTwinThatDoesNotCrossIsNamedAndNothingIsRemovedForIt) {
    struct Case {
        const char* what;
        bool onTheWeb;
        bool addedLater;
    };
    const Case cases[] = {
        {"local, placed together", false, false},
        {"web, placed together", true, false},
        {"local, added later", false, true},
        {"web, added later", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cartella* cartella = newSync(QStringLiteral("Gemelli%1").arg(++n));
        const QString side = c.onTheWeb ? webStore(web_) : local_;
        const QDateTime when = QDateTime::currentDateTime().addSecs(-600);
        const auto place = [&](const QString& name, const QByteArray& content) {
            writeBytes(side + u'/' + name, content);
            QFile file(side + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // The same second for both: a twin must not pass for a change of letter case.
            ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
        };
        place("b.txt", "minuscolo");
        if (c.addedLater) {
            ASSERT_TRUE(run(cartella)) << log();
        }
        place("B.txt", "maiuscolo");
        EXPECT_TRUE(run(cartella)) << log();
        const RunTally tally = CurrentRunTally();
        EXPECT_EQ(c.onTheWeb ? tally.namesKeptOnWeb : tally.namesKeptLocal, 1) << log();
        // The one already synchronised stays the one that crosses; of new twins, the first.
        const QString twin = c.addedLater ? "B.txt" : "b.txt";
        EXPECT_TRUE(session.shellUi.log.contains(
            c.onTheWeb ? "Esplorazione WEB " + twin + " - saltato"
                       : "Esplorazione " + local_ + u'/' + twin + " - saltato"))
            << log();
        const QString other = c.onTheWeb ? local_ : webStore(web_);
        const QStringList across = QDir(other).entryList(QDir::Files);
        ASSERT_EQ(across.size(), 1) << across.join(u',').toStdString();
        EXPECT_EQ(readBytes(other + u'/' + across.first()),
                  readBytes(side + u'/' + across.first()));
        if (c.addedLater) {
            EXPECT_EQ(across.first(), "b.txt");
            EXPECT_EQ(readBytes(other + "/b.txt"), "minuscolo");
        }
        EXPECT_EQ(readBytes(side + "/b.txt"), "minuscolo");
        EXPECT_EQ(readBytes(side + "/B.txt"), "maiuscolo");
        // Run after run the same.
        EXPECT_TRUE(run(cartella)) << log();
        EXPECT_EQ(QDir(other).entryList(QDir::Files), across);
    }
}

// A name whose letter case alone changes on one side is that item renamed: the next run gives
// the other side the new name with every file and edit at or below it, leaves no copy under the
// old name and keeps nothing out; later edits inside it cross both ways. A web edit made under
// the old name meanwhile meets the local side by the conflict rule: it arrives under the new
// name unless a local edit of the file wins, and an edit that gives way is named. So does a web
// deletion there, as for a file not renamed; what the web added under the old name arrives
// under the new one, to be lost by neither side; and a folder inside that the web renamed in
// letter case meanwhile keeps the web's new spelling under the local new name.
TEST_F(OddItemsTest, ARenameInLetterCaseAloneIsCarriedToTheOtherSide) {
    struct Case {
        const char* what;
        bool onTheWeb;
        bool folder;
        bool editAfter;              // an edit on the renaming side before the run
        bool webEditInside = false;  // the web edits sub/a.txt before the run
        bool localWins = false;
        // The web adds sub/nuovo.txt and sub/nuova/c.txt before the run.
        bool webAddsInside = false;
        bool webDeletesInside = false;  // the web deletes sub/a.txt before the run
        bool localAddsInside = false;   // here a new Sub/nuovo.txt before the run
        bool webDeletesFolder = false;  // the web deletes sub whole before the run
        bool webRenamesInside = false;  // the web renames sub/deep to sub/DEEP before the run
        bool webRenamesToo = false;     // the web renames sub alike before the run
    };
    const Case cases[] = {
        {"local folder", false, true, false},
        {"local folder, edited", false, true, true},
        {"local file", false, false, false},
        {"local file, edited", false, false, true},
        {"web folder", true, true, false},
        {"web folder, edited", true, true, true},
        {"web file", true, false, false},
        {"web file, edited", true, false, true},
        {"local folder, edited inside on the web, the web wins", false, true, false, true, false},
        {"local folder, edited inside on the web, local wins", false, true, false, true, true},
        {"local folder, edited inside on both sides, the web wins", false, true, true, true, false},
        {"local folder, edited inside on both sides, local wins", false, true, true, true, true},
        {"local folder, files added inside on the web, the web wins", false, true, false, false,
         false, true},
        {"local folder, files added inside on the web, local wins", false, true, false, false, true,
         true},
        {"local folder, a file deleted inside on the web, the web wins", false, true, false, false,
         false, false, true},
        {"local folder, a file deleted inside on the web, local wins", false, true, false, false,
         true, false, true},
        {"local folder, edited here and deleted on the web inside, the web wins", false, true, true,
         false, false, false, true},
        {"local folder, edited here and deleted on the web inside, local wins", false, true, true,
         false, true, false, true},
        {"local folder, one name added inside on both sides, the web wins", false, true, false,
         false, false, true, false, true},
        {"local folder, one name added inside on both sides, local wins", false, true, false, false,
         true, true, false, true},
        {"local folder, deleted whole on the web, the web wins", false, true, false, false, false,
         false, false, false, true},
        {"local folder, deleted whole on the web, local wins", false, true, false, false, true,
         false, false, false, true},
        {"local folder, a folder inside renamed in letter case on the web", false, true, false,
         false, false, false, false, false, false, true},
        {"local folder, renamed alike on the web and edited inside there, local wins", false, true,
         false, true, true, false, false, false, false, false, true},
        {"local folder, renamed alike on the web and edited inside there, the web wins", false,
         true, false, true, false, false, false, false, false, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cartella* cartella = newSync(QStringLiteral("Maiuscole%1").arg(++n), c.localWins);
        writeBytes(local_ + "/sub/a.txt", "a");
        writeBytes(local_ + "/sub/deep/b.txt", "b");
        writeBytes(local_ + "/file.txt", "file");
        writeBytes(local_ + "/resta.txt", "resta");
        ASSERT_TRUE(run(cartella)) << log();
        ASSERT_EQ(webItems(web_), localItems(local_));

        const QString side = c.onTheWeb ? webStore(web_) : local_;
        const QString renamed = c.folder ? "Sub" : "File.txt";
        ASSERT_EQ(::rename(QFile::encodeName(side + (c.folder ? "/sub" : "/file.txt")).constData(),
                           QFile::encodeName(side + u'/' + renamed).constData()),
                  0);
        if (c.webRenamesToo) {
            ASSERT_EQ(::rename(QFile::encodeName(webPath("sub")).constData(),
                               QFile::encodeName(webPath("Sub")).constData()),
                      0);
        }
        if (c.editAfter) {
            writeBytes(side + (c.folder ? "/Sub/a.txt" : "/File.txt"), "modificato", 120);
        }
        QMap<QString, QByteArray> expected = c.onTheWeb ? webItems(web_) : localItems(local_);
        if (c.webEditInside) {
            writeBytes(webPath(c.webRenamesToo ? "Sub/a.txt" : "sub/a.txt"), "modificato sul web",
                       150);
            if (!c.editAfter || !c.localWins) {
                expected.insert("Sub/a.txt", "modificato sul web");
            }
        }
        if (c.webAddsInside) {
            // Never local: under the old name on the web alone.
            writeBytes(webPath("sub/nuovo.txt"), "nuovo sul web", 150);
            writeBytes(webPath("sub/nuova/c.txt"), "nuova sul web", 150);
            expected.insert("Sub/nuovo.txt", "nuovo sul web");
            expected.insert("Sub/nuova/", "");
            expected.insert("Sub/nuova/c.txt", "nuova sul web");
        }
        if (c.localAddsInside) {
            writeBytes(local_ + "/Sub/nuovo.txt", "nuovo locale", 150);
            if (c.localWins) {
                expected.insert("Sub/nuovo.txt", "nuovo locale");
            }
        }
        if (c.webDeletesFolder) {
            ASSERT_TRUE(QDir(webPath("sub")).removeRecursively());
            for (const QString& name : expected.keys()) {
                if (name.startsWith("Sub/")) {
                    expected.remove(name);
                }
            }
        }
        // Both renames stand.
        const QString deep = c.webRenamesInside ? "Sub/DEEP" : "Sub/deep";
        if (c.webRenamesInside) {
            ASSERT_TRUE(QDir().rename(webPath("sub/deep"), webPath("sub/DEEP")));
            expected.remove("Sub/deep/");
            expected.remove("Sub/deep/b.txt");
            expected.insert("Sub/DEEP/", "");
            expected.insert("Sub/DEEP/b.txt", "b");
        }
        if (c.webDeletesInside) {
            ASSERT_TRUE(QFile::remove(webPath("sub/a.txt")));
            // As for a file not renamed: the deletion meets a local edit alone in the rule.
            if (!c.editAfter || !c.localWins) {
                expected.remove("Sub/a.txt");
            }
        }
        // A deletion that gives way is no edit to name.
        const int discarded =
            (c.editAfter && (c.webEditInside || (c.webDeletesInside && !c.localWins))) ||
                    c.localAddsInside
                ? 1
                : 0;
        EXPECT_TRUE(run(cartella)) << log();
        const RunTally tally = CurrentRunTally();
        EXPECT_EQ(tally.namesKeptLocal, 0) << log();
        EXPECT_EQ(tally.namesKeptOnWeb, 0) << log();
        EXPECT_EQ(tally.editsDiscarded, discarded) << log();
        EXPECT_EQ(session.shellUi.log.contains(QStringLiteral("Modifica scartata dalla regola dei "
                                                              "conflitti (vince il lato ") +
                                               (c.localWins ? "L): " : "W): ")),
                  discarded == 1)
            << log();
        EXPECT_EQ(localItems(local_), expected) << log();
        EXPECT_EQ(webItems(web_), expected) << log();
        // Nothing changed since: nothing moves, nothing is discarded.
        EXPECT_TRUE(run(cartella)) << log();
        EXPECT_EQ(CurrentRunTally().editsDiscarded, 0) << log();
        EXPECT_EQ(localItems(local_), expected) << log();
        EXPECT_EQ(webItems(web_), expected) << log();

        // Later edits inside the renamed item cross, from either side.
        const QString localEdit = c.folder ? deep + "/b.txt" : "File.txt";
        const QString webEdit = c.folder ? "Sub/a.txt" : "resta.txt";
        writeBytes(local_ + u'/' + localEdit, "dopo, locale", 200);
        writeBytes(webPath(webEdit), "dopo, web", 240);
        expected.insert(localEdit, "dopo, locale");
        expected.insert(webEdit, "dopo, web");
        if (c.folder) {
            // Made again where the web deleted the folder.
            expected.insert("Sub/", "");
            expected.insert(deep + u'/', "");
        }
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            EXPECT_TRUE(run(cartella)) << log();
            EXPECT_EQ(localItems(local_), expected) << log();
            EXPECT_EQ(webItems(web_), expected) << log();
        }
    }
}

// A folder renamed here in letter case alone after an item moved out of it: the item's copy under
// the folder's old name goes with the old folder, and every run ends well. So when the renamed
// folder is moved away whole after a run that could not finish the rename. A second installation
// of the web folder ends with the same items.
TEST_F(OddItemsTest, AnItemMovedOutOfAFolderRenamedInLetterCaseNeverStopsTheSync) {
    struct Case {
        const char* what;
        QString folder;
        QString renamed;
        QString movedOut;  // below the folder, moved to the top level
        bool localWins;
        bool cutShort = false;  // the run meets a site that removes no folder; then the renamed
                                // folder moves away whole
    };
    const QString uebersicht = QString::fromUtf8("Übersicht");
    const QString uebersichtRenamed = QString::fromUtf8("üBERSICHT");
    const Case cases[] = {
        {"a file moved out, the web wins", "Docs", "dOCS", "a.txt", false},
        {"a file moved out, local wins", "Docs", "dOCS", "a.txt", true},
        {"a file moved out, not ASCII, the web wins", uebersicht, uebersichtRenamed, "a.txt",
         false},
        {"a file moved out, not ASCII, local wins", uebersicht, uebersichtRenamed, "a.txt", true},
        {"a folder moved out", "Docs", "dOCS", "sub", false},
        {"the renamed folder moved away after a run cut short", "Docs", "dOCS", "a.txt", false,
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cartella* a = newSync(QStringLiteral("FuoriA%1").arg(++n), c.localWins);
        writeBytes(local_ + u'/' + c.folder + "/a.txt", "a");
        writeBytes(local_ + u'/' + c.folder + "/b.txt", "b");
        writeBytes(local_ + u'/' + c.folder + "/sub/c.txt", "c");
        ASSERT_TRUE(run(a)) << log();
        QString localB;
        Cartella* b = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            b = secondInstallation(QStringLiteral("FuoriB%1").arg(n), c.localWins, localB));
        ASSERT_TRUE(run(b)) << log();
        ASSERT_EQ(localItems(localB), localItems(local_));

        const auto move = [&](const QString& from, const QString& to) {
            ASSERT_EQ(::rename(QFile::encodeName(local_ + u'/' + from).constData(),
                               QFile::encodeName(local_ + u'/' + to).constData()),
                      0);
        };
        move(c.folder + u'/' + c.movedOut, QStringLiteral("fuori-") + c.movedOut);
        move(c.folder, c.renamed);
        if (c.cutShort) {
            const QString address = gstrWebAddress;
            gstrWebAddress = address + "/fault-rmdir-fileerror";
            EXPECT_FALSE(run(a)) << log();
            gstrWebAddress = address;
            move(c.renamed, QStringLiteral("altrove"));
        }
        const QMap<QString, QByteArray> expected = localItems(local_);
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            EXPECT_TRUE(run(a)) << log();
            EXPECT_EQ(localItems(local_), expected) << log();
            EXPECT_EQ(webItems(web_), expected) << log();
        }
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            EXPECT_TRUE(run(b)) << log();
            EXPECT_EQ(CurrentRunTally().editsDiscarded, 0) << log();
            EXPECT_EQ(localItems(localB), expected) << log();
        }
    }
}

// Two folder syncs of one web folder, A and B, as two offices keep it. A renames a folder, in
// letter case or to another name, and every file under it goes up again under the new name;
// meanwhile B edits one file of the folder and deletes another. The copies A sent hold the bytes
// B last synchronised: no change of the web's. B's edit goes through under the new name at
// either priority, and nothing is named as discarded; A then gets it. B's deletion goes through
// where the folder keeps its name in all but letter case; under another name the file is a new
// web file, which arrives, as a deletion never follows a guessed move. So for a file whose name,
// sent in the code page, reads as UTF-8 with characters no request can hold: B reads the new name
// as A sent it, and its edit follows the file. B's database may come from the version before the
// bytes last synchronised were recorded: its first run learns them.
TEST_F(OddItemsTest, AnotherInstallationsRenameIsNoEditAndCostsNoEditHere) {
    struct Case {
        const char* what;
        QString renamed;
        bool localWins;
        QString file = {};      // a file renamed, else the folder "sub"
        bool upgraded = false;  // B's rows hold no hashes; A also renames file.txt to File.txt
    };
    const QString draft = QString::fromUtf8("PERCHÉ–bozza.txt");
    const QString final = QString::fromUtf8("PERCHÉ–finale.txt");
    const Case cases[] = {
        {"in letter case, the web wins", "Sub", false},
        {"in letter case, the local side wins", "Sub", true},
        {"to another name, the web wins", "sub2", false},
        {"to another name, the local side wins", "sub2", true},
        {"a folder below, to another name, the web wins", "sub/deep2", false},
        {"a file named in the code page, the web wins", final, false, draft},
        {"a file named in the code page, the local side wins", final, true, draft},
        {"in letter case, B's database upgraded, the web wins", "Sub", false, {}, true},
        {"in letter case, B's database upgraded, the local side wins", "Sub", true, {}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = !c.file.isEmpty()          ? c.file
                               : c.renamed.contains(u'/') ? "sub/deep"
                                                          : "sub";
        Cartella* a = newSync(QStringLiteral("UfficioA%1").arg(++n), c.localWins);
        const QString localA = local_;
        QString localB;
        Cartella* b = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            b = secondInstallation(QStringLiteral("UfficioB%1").arg(n), c.localWins, localB));
        if (c.file.isEmpty()) {
            writeBytes(localA + u'/' + folder + "/a.txt", "a", -600);
            writeBytes(localA + u'/' + folder + "/b.txt", "b", -600);
            writeBytes(localA + u'/' + folder + "/c.txt", "c", -600);
        } else {
            writeBytes(localA + u'/' + c.file, "bozza", -600);
        }
        writeBytes(localA + "/resta.txt", "resta", -600);
        if (c.upgraded) {
            writeBytes(localA + "/file.txt", "file", -600);
        }
        ASSERT_TRUE(run(a)) << log();
        ASSERT_TRUE(run(b)) << log();
        ASSERT_EQ(localItems(localB), localItems(localA));
        if (c.upgraded) {
            // As the version before left it: no column for the bytes, nor an index of the rows
            // without them. Its first run after the upgrade finds nothing changed.
            execute(QStringLiteral("drop index if exists [web_UfficioB%1_senza_hash]").arg(n));
            execute(QStringLiteral("alter table web_UfficioB%1 drop column fhash").arg(n));
            ASSERT_TRUE(run(b)) << log();
        }

        ASSERT_EQ(::rename(QFile::encodeName(localA + u'/' + folder).constData(),
                           QFile::encodeName(localA + u'/' + c.renamed).constData()),
                  0);
        if (c.upgraded) {
            ASSERT_TRUE(QFile::rename(localA + "/file.txt", localA + "/File.txt"));
        }
        // The copies A sends again are listed with a later time than those B took.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        ASSERT_TRUE(run(a)) << log();
        QMap<QString, QByteArray> expected = localItems(localA);
        ASSERT_EQ(webItems(web_), expected);

        if (c.file.isEmpty()) {
            writeBytes(localB + u'/' + folder + "/a.txt", "modificato in B", 120);
            ASSERT_TRUE(QFile::remove(localB + u'/' + folder + "/b.txt"));
            expected.insert(c.renamed + "/a.txt", "modificato in B");
            if (c.renamed.compare(folder, Qt::CaseInsensitive) == 0) {
                expected.remove(c.renamed + "/b.txt");
            }
        } else {
            writeBytes(localB + u'/' + c.file, "modificato in B", 120);
            expected.insert(c.renamed, "modificato in B");
        }
        EXPECT_TRUE(run(b)) << log();
        EXPECT_EQ(CurrentRunTally().editsDiscarded, 0) << log();
        EXPECT_FALSE(session.shellUi.log.contains("Modifica scartata")) << log();
        EXPECT_EQ(localItems(localB), expected) << log();
        EXPECT_EQ(webItems(web_), expected) << log();
        for (Cartella* office : {a, b, a, b}) {
            EXPECT_TRUE(run(office)) << log();
            EXPECT_EQ(CurrentRunTally().editsDiscarded, 0) << log();
        }
        EXPECT_EQ(localItems(localA), expected);
        EXPECT_EQ(localItems(localB), expected);
        EXPECT_EQ(webItems(web_), expected);
    }
}

// Two installations, A and B, of one web folder add a file under one name at once, or under two
// names that meet on the web (A's "xÃ©.txt" goes up as the bytes B reads as its own "xé.txt").
// B's run keeps both contents: the side that loses the name keeps its bytes beside it under a
// free name, named and counted, and both reach every side. The same bytes on both sides are one
// file. Names that differ in letter case alone are one name for the web: it keeps the spelling it
// holds, on every side, and every run ends well.
TEST_F(OddItemsTest, AFileNewOnTwoInstallationsUnderOneNameKeepsBothContents) {
    struct Case {
        const char* what;
        QString nameA;
        QString nameB;
        bool localWins;     // B's priority
        QString aside;      // on B, where the loser's bytes go; "" when the bytes are the same
        QString kept = {};  // on B, the name of the winner's bytes, when not nameB: the web's
    };
    const Case cases[] = {
        {"one name, the web wins", "nuovo.txt", "nuovo.txt", false, "nuovo (locale).txt"},
        {"one name, the local side wins", "nuovo.txt", "nuovo.txt", true, "nuovo (WEB).txt"},
        {"one name, the same bytes", "nuovo.txt", "nuovo.txt", true, ""},
        {"names that meet on the web, the web wins", QString::fromUtf8("xÃ©.txt"),
         QString::fromUtf8("xé.txt"), false, QString::fromUtf8("xé (locale).txt")},
        {"names that meet on the web, the local side wins", QString::fromUtf8("xÃ©.txt"),
         QString::fromUtf8("xé.txt"), true, QString::fromUtf8("xé (WEB).txt")},
        {"names in other case, the web wins", "nota.txt", "Nota.txt", false, "Nota (locale).txt",
         "nota.txt"},
        {"names in other case, the local side wins", "nota.txt", "Nota.txt", true, "nota (WEB).txt",
         "nota.txt"},
        {"names in other case, the same bytes", "nota.txt", "Nota.txt", false, "", "nota.txt"},
        {"names in other case, not ASCII, the web wins", QString::fromUtf8("città.txt"),
         QString::fromUtf8("CITTÀ.txt"), false, QString::fromUtf8("CITTÀ (locale).txt"),
         QString::fromUtf8("città.txt")},
        {"names in other case, not ASCII, the local side wins", QString::fromUtf8("città.txt"),
         QString::fromUtf8("CITTÀ.txt"), true, QString::fromUtf8("città (WEB).txt"),
         QString::fromUtf8("città.txt")},
        {"folders named in other case", "foto/nota.txt", "Foto/nota.txt", false,
         "foto/nota (locale).txt", "foto/nota.txt"},
        {"names in other case, not ASCII, the same bytes", QString::fromUtf8("città.txt"),
         QString::fromUtf8("CITTÀ.txt"), true, "", QString::fromUtf8("città.txt")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cartella* a = newSync(QStringLiteral("NuovoA%1").arg(++n), c.localWins);
        const QString localA = local_;
        QString localB;
        Cartella* b = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            b = secondInstallation(QStringLiteral("NuovoB%1").arg(n), c.localWins, localB));
        const QByteArray bytesA = "di A";
        const QByteArray bytesB = c.aside.isEmpty() ? bytesA : QByteArray("di B");
        writeBytes(localA + u'/' + c.nameA, bytesA);
        ASSERT_TRUE(run(a)) << log();
        writeBytes(localB + u'/' + c.nameB, bytesB);
        EXPECT_TRUE(run(b)) << log();
        EXPECT_EQ(CurrentRunTally().itemsMovedAside, c.aside.isEmpty() ? 0 : 1) << log();
        EXPECT_EQ(CurrentRunTally().editsDiscarded, 0) << log();
        const QMap<QString, QByteArray> atB = localItems(localB);
        const QString kept = c.kept.isEmpty() ? c.nameB : c.kept;
        EXPECT_EQ(atB.value(kept), c.localWins ? bytesB : bytesA) << log();
        if (!c.aside.isEmpty()) {
            EXPECT_TRUE(session.shellUi.log.contains(c.aside)) << log();
            EXPECT_EQ(atB.value(c.aside), c.localWins ? bytesA : bytesB) << log();
            // A file took the name: the line says so.
            EXPECT_EQ(session.shellUi.log.contains(QString::fromUtf8("è ora il file del WEB; il "
                                                                     "file locale è in ") +
                                                   c.aside),
                      !c.localWins)
                << log();
            EXPECT_FALSE(session.shellUi.log.contains("cartella del WEB")) << log();
        } else if (kept != c.nameB) {
            EXPECT_TRUE(session.shellUi.log.contains(c.nameB)) << log();
        }
        for (Cartella* office : {a, b, a, b}) {
            EXPECT_TRUE(run(office)) << log();
        }
        // One spelling of each name on every side, the web's.
        const auto names = [](const QMap<QString, QByteArray>& items) {
            QSet<QString> lower;
            for (const QString& name : items.keys()) {
                lower.insert(name.toLower());
            }
            return lower.size() == items.size() ? items.keys() : QStringList{"<two spellings>"};
        };
        EXPECT_EQ(names(localItems(localB)), names(webItems(web_))) << log();
        if (c.nameA.toLower() == c.nameB.toLower()) {
            EXPECT_EQ(names(localItems(localA)), names(webItems(web_))) << log();
        }
        // Every side holds both contents.
        const auto contents = [](const QMap<QString, QByteArray>& items) {
            QSet<QByteArray> files;
            for (auto it = items.begin(); it != items.end(); ++it) {
                if (!it.key().endsWith(u'/')) {
                    files.insert(it.value());
                }
            }
            return files;
        };
        const QSet<QByteArray> both{bytesA, bytesB};
        EXPECT_EQ(contents(localItems(localA)), both) << log();
        EXPECT_EQ(contents(localItems(localB)), both) << log();
        EXPECT_EQ(contents(webItems(web_)), both) << log();
    }
}

// A web file gone from the listing whose bytes a new web file holds is taken for moved there
// only where nothing else explains it: those bytes are held by that one new file alone, among
// the listed and the recorded files, they are not empty, and the new name is free here. A move
// carries a local edit, never a local deletion: where the gone file was deleted here, the new
// web file arrives. Anything else is a deletion and a new file; a deletion that may be such a
// move costs no edit made here, which stays under its old name at either priority.
TEST_F(OddItemsTest, AGoneWebFileIsTakenForMovedOnlyWhereNothingElseExplainsIt) {
    using Items = QMap<QString, QByteArray>;
    using Change = std::function<void(const QString& root)>;
    const auto put = [](const QString& name, const QByteArray& content, int secondsAhead = 0) {
        return [=](const QString& root) { writeBytes(root + u'/' + name, content, secondsAhead); };
    };
    const auto drop = [](const QString& name) {
        return [=](const QString& root) { ASSERT_TRUE(QFile::remove(root + u'/' + name)); };
    };
    const auto move = [](const QString& from, const QString& to) {
        return [=](const QString& root) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(root + u'/' + to).path()));
            ASSERT_TRUE(QFile::rename(root + u'/' + from, root + u'/' + to));
        };
    };
    const auto copy = [](const QString& from, const QString& to) {
        return [=](const QString& root) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(root + u'/' + to).path()));
            ASSERT_TRUE(QFile::copy(root + u'/' + from, root + u'/' + to));
        };
    };
    struct Case {
        const char* what;
        Items before;
        std::vector<Change> here;
        std::vector<Change> there;
        Items webWins;          // both sides after the run, where the web wins conflicts
        Items localWins;        // the same where the local side wins
        int discarded[2];       // edits named as discarded: the web winning, the local side winning
        QString followed = {};  // the move named in the log, if any
    };
    const QByteArray edit = "modifica locale";
    const Case cases[] = {
        {"equal copies: both sides delete a copy of a template, the web makes another",
         {{"tmpl.txt", "modello"}, {"old.txt", "modello"}},
         {drop("old.txt")},
         {drop("old.txt"), put("new.txt", "modello")},
         {{"tmpl.txt", "modello"}, {"new.txt", "modello"}},
         {{"tmpl.txt", "modello"}, {"new.txt", "modello"}},
         {0, 0}},
        {"a deletion here meeting a move there of an equal file",
         {{"a.txt", "modello"}, {"b.txt", "modello"}},
         {drop("a.txt")},
         {drop("a.txt"), move("b.txt", "c.txt")},
         {{"c.txt", "modello"}},
         {{"c.txt", "modello"}},
         {0, 0}},
        {"a deletion here meeting a move there",
         {{"a.txt", "solo A"}},
         {drop("a.txt")},
         {move("a.txt", "sub/b.txt")},
         {{"sub/", ""}, {"sub/b.txt", "solo A"}},
         {{"sub/", ""}, {"sub/b.txt", "solo A"}},
         {0, 0}},
        {"empty files: notes written here, an empty file made on the web",
         {{"e1.txt", ""}},
         {put("e1.txt", "appunti importanti dell'utente", 120)},
         {drop("e1.txt"), put("segnaposto.txt", "")},
         {{"segnaposto.txt", ""}, {"e1.txt", "appunti importanti dell'utente"}},
         {{"segnaposto.txt", ""}, {"e1.txt", "appunti importanti dell'utente"}},
         {0, 0}},
        {"a backup copy and a move of the file edited here",
         {{"docs/a.txt", "A orig"}},
         {put("docs/a.txt", edit, 120)},
         {copy("docs/a.txt", "a2.txt"), move("docs/a.txt", "z/docs/a.txt")},
         {{"docs/", ""},
          {"docs/a.txt", edit},
          {"a2.txt", "A orig"},
          {"z/", ""},
          {"z/docs/", ""},
          {"z/docs/a.txt", "A orig"}},
         {{"docs/", ""},
          {"docs/a.txt", edit},
          {"a2.txt", "A orig"},
          {"z/", ""},
          {"z/docs/", ""},
          {"z/docs/a.txt", "A orig"}},
         {0, 0}},
        {"two new copies of the file edited here",
         {{"a.txt", "A orig"}},
         {put("a.txt", edit, 120)},
         {move("a.txt", "b/a.txt"), copy("b/a.txt", "c.txt")},
         {{"a.txt", edit}, {"b/", ""}, {"b/a.txt", "A orig"}, {"c.txt", "A orig"}},
         {{"a.txt", edit}, {"b/", ""}, {"b/a.txt", "A orig"}, {"c.txt", "A orig"}},
         {0, 0}},
        {"the moved-to name made here, kept apart from the web's",
         {{"a.txt", "A orig"}},
         {drop("a.txt"), put("b.txt", "local b")},
         {move("a.txt", "b.txt")},
         {{"b.txt", "A orig"}, {"b (locale).txt", "local b"}},
         {{"b.txt", "local b"}, {"b (WEB).txt", "A orig"}},
         {0, 0}},
        {"a move of the file edited here, which follows it",
         {{"docs/a.txt", "A orig"}},
         {put("docs/a.txt", edit, 120)},
         {move("docs/a.txt", "z/a.txt")},
         {{"docs/", ""}, {"z/", ""}, {"z/a.txt", edit}},
         {{"docs/", ""}, {"z/", ""}, {"z/a.txt", edit}},
         {0, 0},
         "docs/a.txt → z/a.txt"},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const bool localWins : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << c.what << (localWins ? ", the local side wins" : ", the web wins"));
            Cartella* cartella = newSync(QStringLiteral("Spostato%1").arg(++n), localWins);
            for (auto it = c.before.begin(); it != c.before.end(); ++it) {
                writeBytes(local_ + u'/' + it.key(), it.value(), -600);
            }
            ASSERT_TRUE(run(cartella)) << log();
            for (const Change& change : c.here) {
                ASSERT_NO_FATAL_FAILURE(change(local_));
            }
            for (const Change& change : c.there) {
                ASSERT_NO_FATAL_FAILURE(change(webStore(web_)));
            }
            const Items& expected = localWins ? c.localWins : c.webWins;
            EXPECT_TRUE(run(cartella)) << log();
            EXPECT_EQ(CurrentRunTally().editsDiscarded, c.discarded[localWins ? 1 : 0]) << log();
            EXPECT_EQ(CurrentRunTally().webMovesFollowed, c.followed.isEmpty() ? 0 : 1) << log();
            if (!c.followed.isEmpty()) {
                EXPECT_TRUE(session.shellUi.log.contains(c.followed)) << log();
            }
            EXPECT_EQ(localItems(local_), expected) << log();
            EXPECT_EQ(webItems(web_), expected) << log();
            // Settled: the next run changes nothing.
            EXPECT_TRUE(run(cartella)) << log();
            EXPECT_TRUE(CurrentRunTally().isEmpty()) << log();
            EXPECT_EQ(localItems(local_), expected) << log();
            EXPECT_EQ(webItems(web_), expected) << log();
        }
    }
}

// An item the local scan cannot take, or the web holds under a name the local side cannot,
// is left out, named and counted, and everything else crosses in both directions.
TEST_F(OddItemsTest, AnItemASideCannotTakeIsLeftOutNamedAndTheRestCrosses) {
    const QString level = QString(100, u'l');
    const QString longName = level + u'/' + level + u'/' + level + "/lungo.txt";
    struct Case {
        const char* what;
        bool onTheWeb;
        std::function<void(const QString& side)> make;
        const char* named;  // in the log
    };
    const char* tooLong = "il nome relativo supera i 255 caratteri";
    const Case cases[] = {
        {"a local relative name over 255 characters", false,
         [&](const QString& side) { writeBytes(side + u'/' + longName, "lungo"); }, tooLong},
        {"a web relative name over 255 characters", true,
         [&](const QString& side) { writeBytes(side + u'/' + longName, "lungo"); }, tooLong},
        {"a local folder that cannot be read", false,
         [&](const QString& side) {
             writeBytes(side + "/chiusa/dentro.txt", "chiuso");
             ASSERT_EQ(::chmod(QFile::encodeName(side + "/chiusa").constData(), 0), 0);
         },
         "chiusa - saltato: la cartella non si può leggere"},
        {"a local file whose name on the disk is no UTF-8 (from an old share)", false,
         [&](const QString& side) {
             std::ofstream(QFile::encodeName(side).toStdString() + "/caff\xe8.txt") << "vecchio";
         },
         "caff\\xE8.txt - saltato: il nome sul disco non è UTF-8"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cartella* cartella = newSync(QStringLiteral("Lasciato%1").arg(++n));
        // The superuser reads any folder unless held to its mode.
        const FileModesHonoured modes;
        if (QByteArray(c.named).startsWith("chiusa") && !modes.honoured()) {
            continue;
        }
        writeBytes(local_ + "/prima.txt", "prima");
        ASSERT_TRUE(run(cartella)) << log();
        ASSERT_NO_FATAL_FAILURE(c.make(c.onTheWeb ? webStore(web_) : local_));
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            const QString suffix = QString::number(round);
            writeBytes(local_ + "/locale" + suffix + ".txt", "locale");
            writeBytes(webPath("web" + suffix + ".txt"), "web");
            EXPECT_TRUE(run(cartella)) << log();
            const RunTally tally = CurrentRunTally();
            EXPECT_EQ(c.onTheWeb ? tally.namesKeptOnWeb : tally.namesKeptLocal, 1) << log();
            EXPECT_TRUE(session.shellUi.log.contains(QString::fromUtf8(c.named))) << log();
            EXPECT_EQ(readBytes(local_ + "/web" + suffix + ".txt"), "web");
            EXPECT_EQ(readBytes(webPath("locale" + suffix + ".txt")), "locale");
            EXPECT_EQ(readBytes(webPath("prima.txt")), "prima");
            EXPECT_FALSE(QFileInfo::exists((c.onTheWeb ? local_ : webStore(web_)) + u'/' +
                                           QFileInfo(longName).path()));
        }
        ::chmod(QFile::encodeName(local_ + "/chiusa").constData(), 0700);
    }
}

// Names another program stored in the web store in UTF-8 arrive as they read there, and a local
// edit goes back into the same web file; one with characters the requests' code page lacks
// arrives as its bytes read in the code page, the only name a request reaches it by; one the web
// holds twice (in UTF-8 and in the code page, read alike: the code page's arrives), and a link,
// stay on the web, named and counted.
TEST_F(OddItemsTest, WebNamesStoredInUtf8ArriveAsTheyReadOrStayOnTheWebNamed) {
    Cartella* cartella = newSync(QStringLiteral("Utf8"));
    // QFile writes names in UTF-8 here, as the site's own scripts never do.
    const QStringList arriving{QString::fromUtf8("café.txt"), QString::fromUtf8("eur€.txt"),
                               QString::fromUtf8("città/dentro è.txt")};
    for (const QString& name : arriving) {
        writeBytes(webPath(name), name.toUtf8());
    }
    writeBytes(webPath(QString::fromUtf8("Ω-greek.txt")), "greco");
    writeBytes(webPath("vero.txt"), "vero");
    ASSERT_TRUE(QFile::link(webPath("vero.txt"), webPath("collegamento")));
    writeStored(web_, "x\xE9.txt", "codice");
    writeStored(web_, "x\xC3\xA9.txt", "utf-8");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(run(cartella)) << log();
        EXPECT_EQ(CurrentRunTally().namesKeptOnWeb, 2) << log();
        EXPECT_FALSE(session.shellUi.log.contains("saltato: il nome contiene caratteri")) << log();
        EXPECT_TRUE(session.shellUi.log.contains("collegamento - saltato")) << log();
        EXPECT_TRUE(session.shellUi.log.contains(
            QString::fromUtf8("xé.txt - saltato: il WEB tiene questo nome due volte")))
            << log();
        EXPECT_EQ(localItems(local_).keys(),
                  (QStringList{QString::fromUtf8("café.txt"), QString::fromUtf8("città/"),
                               QString::fromUtf8("città/dentro è.txt"),
                               QString::fromUtf8("eur€.txt"), "vero.txt",
                               QString::fromUtf8("xé.txt"), QString::fromUtf8("Î©-greek.txt")}));
        EXPECT_EQ(readBytes(local_ + QString::fromUtf8("/Î©-greek.txt")), "greco");
        for (const QString& name : arriving) {
            EXPECT_EQ(readBytes(local_ + u'/' + name), name.toUtf8());
        }
        EXPECT_EQ(readBytes(local_ + QString::fromUtf8("/xé.txt")), "codice");
        EXPECT_EQ(readStored(web_, "x\xC3\xA9.txt"), "utf-8");
    }
    writeBytes(local_ + QString::fromUtf8("/café.txt"), "modificato", 120);
    writeBytes(local_ + QString::fromUtf8("/Î©-greek.txt"), "greco modificato", 120);
    EXPECT_TRUE(run(cartella)) << log();
    EXPECT_EQ(readBytes(webPath(QString::fromUtf8("café.txt"))), "modificato");
    EXPECT_EQ(readStored(web_, "\xCE\xA9-greek.txt"), "greco modificato");
    // No second web file under the name's code-page bytes: the five above and the two "xé.txt".
    EXPECT_FALSE(std::filesystem::exists(storedPath(web_, "caf\xE9.txt")));
    const std::filesystem::directory_iterator entries(storedPath(web_, "."));
    EXPECT_EQ(std::count_if(begin(entries), end(entries),
                            [](const auto& entry) { return !entry.is_directory(); }),
              7);
}

// A site or a proxy that garbles the stored bytes of the names it lists (fname_hex='zz'): the
// run cannot read those names, so it names each entry and counts it, takes none of the recorded
// items for deleted on the web, and costs no local file or edit; a later run with a sound listing
// finds both sides as they were.
TEST_F(OddItemsTest, AListingWhoseNameBytesCannotBeReadCostsNoRecordedItem) {
    Cartella* cartella = newSync(QStringLiteral("Illeggibile"));
    const QStringList names{QString::fromUtf8("PERCHÉ–bozza.txt"), QString::fromUtf8("città.txt"),
                            QString::fromUtf8("CAFFÈ–2024/x.txt"), "semplice.txt"};
    for (const QString& name : names) {
        writeBytes(local_ + u'/' + name, name.toUtf8(), -600);
    }
    ASSERT_TRUE(run(cartella)) << log();
    QMap<QString, QByteArray> expected = localItems(local_);
    ASSERT_EQ(webItems(web_), expected);
    writeBytes(local_ + QString::fromUtf8("/città.txt"), "modificata qui", 120);
    expected.insert(QString::fromUtf8("città.txt"), "modificata qui");

    const QString site = gstrWebAddress;
    QNetworkAccessManager network;
    LocalHttpServer proxy([&](const ReceivedRequest& request) {
        const QByteArray body = forwardedAnswer(network, site, request);
        static const QRegularExpression bytes(QStringLiteral("fname_hex='[0-9a-fA-F]*'"));
        return ScriptedAnswer::xml(
            QString::fromUtf8(body).replace(bytes, QStringLiteral("fname_hex='zz'")).toUtf8());
    });
    gstrWebAddress = proxy.address();
    const bool garbled = run(cartella);
    gstrWebAddress = site;
    EXPECT_TRUE(garbled) << log();
    // The three names and the folder the site gives bytes for.
    EXPECT_EQ(CurrentRunTally().namesKeptOnWeb, 4) << log();
    EXPECT_TRUE(session.shellUi.log.contains("forma che non si può leggere")) << log();
    EXPECT_FALSE(session.shellUi.log.contains("cancellati")) << log();
    EXPECT_EQ(localItems(local_), expected) << log();
    for (int round = 1; round <= 2; ++round) {
        EXPECT_TRUE(run(cartella)) << log();
        EXPECT_EQ(localItems(local_), expected) << log();
        EXPECT_EQ(webItems(web_), expected) << log();
    }
}

// Names this program sends in the code page whose bytes happen to be UTF-8 too (an upper-case
// accented letter followed by "–" or "—", or "Ã" followed by "©"): the site may read them
// either way, and they come back as they were sent. Run after run nothing is left out, deleted or
// made twice; an edit on either side reaches the same file, and only a real web deletion deletes
// here.
TEST_F(OddItemsTest, NamesSentInTheCodePageThatReadAsUtf8ComeBackAsTheyWereSent) {
    struct Case {
        const char* what;
        QString name;  // file, relative
        bool webDeletes = false;
    };
    const Case cases[] = {
        {"a file, \"É\" and an en dash", QString::fromUtf8("PERCHÉ–bozza.txt")},
        {"a file, \"È\" and an en dash, in capitals", QString::fromUtf8("CAFFÈ–BAR.txt")},
        {"a folder so named, and its file", QString::fromUtf8("PERCHÉ–2024/dentro.txt")},
        {"a file so named in a folder so named", QString::fromUtf8("CAFFÈ—2024/TÈ—NERO.txt")},
        {"a file whose UTF-8 reading the code page holds", QString::fromUtf8("caffÃ©.txt")},
        {"a folder whose UTF-8 reading the code page holds", QString::fromUtf8("Ã¨/dentro.txt")},
        {"a file the web then deletes", QString::fromUtf8("CITÉ—cancellata.txt"), true},
        {"a folder the web then deletes", QString::fromUtf8("È–via/dentro.txt"), true},
    };
    Cartella* cartella = newSync(QStringLiteral("Codifiche"));
    for (const Case& c : cases) {
        writeBytes(local_ + u'/' + c.name, QByteArray("locale: ") + c.what);
    }
    writeBytes(local_ + "/semplice.txt", "semplice");
    ASSERT_TRUE(run(cartella)) << log();
    const QMap<QString, QByteArray> sent = localItems(local_);
    const auto expectEverywhere = [&](const char* content) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const QByteArray expected = QByteArray(content) + c.what;
            EXPECT_EQ(readBytes(local_ + u'/' + c.name), expected);
            EXPECT_EQ(readStored(web_, platform::toAnsi(c.name)), expected);
        }
    };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(run(cartella)) << log();
        const RunTally tally = CurrentRunTally();
        EXPECT_EQ(tally.namesKeptOnWeb, 0) << log();
        EXPECT_EQ(tally.namesKeptLocal, 0) << log();
        EXPECT_FALSE(session.shellUi.log.contains("saltato")) << log();
        EXPECT_EQ(localItems(local_), sent) << log();
        expectEverywhere("locale: ");
    }

    for (const Case& c : cases) {
        writeStored(web_, platform::toAnsi(c.name), QByteArray("web: ") + c.what, 150);
    }
    EXPECT_TRUE(run(cartella)) << log();
    EXPECT_EQ(localItems(local_).keys(), sent.keys()) << log();
    expectEverywhere("web: ");

    for (const Case& c : cases) {
        writeBytes(local_ + u'/' + c.name, QByteArray("di nuovo locale: ") + c.what, 300);
    }
    EXPECT_TRUE(run(cartella)) << log();
    EXPECT_EQ(localItems(local_).keys(), sent.keys()) << log();
    expectEverywhere("di nuovo locale: ");

    QMap<QString, QByteArray> kept = localItems(local_);
    for (const Case& c : cases) {
        if (c.webDeletes) {
            const QString gone = c.name.contains(u'/') ? c.name.section(u'/', 0, 0) : c.name;
            std::filesystem::remove_all(storedPath(web_, platform::toAnsi(gone)));
            kept.remove(c.name);
            kept.remove(gone + u'/');
        }
    }
    EXPECT_TRUE(run(cartella)) << log();
    EXPECT_EQ(localItems(local_), kept) << log();
    EXPECT_TRUE(run(cartella)) << log();
    EXPECT_EQ(localItems(local_), kept) << log();
}

// Local links, to a file, to a folder or to nothing, and pipes stay local, each named and
// counted; a web file whose name holds "\" stays on the web, named and counted.
TEST_F(OddItemsTest, LinksPipesAndBackslashNamesAreNamedAndCounted) {
    Cartella* cartella = newSync(QStringLiteral("Collegamenti"));
    writeBytes(local_ + "/vero.txt", "vero");
    writeBytes(local_ + "/cartella/dentro.txt", "dentro");
    ASSERT_TRUE(QFile::link(local_ + "/vero.txt", local_ + "/al file"));
    ASSERT_TRUE(QFile::link(local_ + "/cartella", local_ + "/alla cartella"));
    ASSERT_TRUE(QFile::link(local_ + "/nessuno", local_ + "/a nulla"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(local_ + "/tubo").constData(), 0600), 0);
    writeBytes(webStore(web_) + "/barra\\inversa.txt", "web");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(run(cartella)) << log();
        const RunTally tally = CurrentRunTally();
        EXPECT_EQ(tally.namesKeptLocal, 4) << log();
        EXPECT_EQ(tally.namesKeptOnWeb, 1) << log();
        for (const char* name : {"/al file", "/alla cartella", "/a nulla", "/tubo"}) {
            EXPECT_TRUE(
                session.shellUi.log.contains(local_ + QString::fromUtf8(name) + " - saltato"))
                << name << '\n'
                << log();
        }
        EXPECT_TRUE(session.shellUi.log.contains("barra\\inversa.txt")) << log();
        EXPECT_EQ(QDir(webStore(web_)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  (QStringList{"barra\\inversa.txt", "cartella", "vero.txt"}));
    }
}

// A folder deleted on the web goes locally with what the web had of it, but what never left
// the local side (a link, a name the site cannot take, a twin) stays, and so does the folder.
TEST_F(OddItemsTest, AFolderTheWebDeletesKeepsWhatNeverLeftTheLocalSide) {
    Cartella* cartella = newSync(QStringLiteral("Cancellata"));
    writeBytes(local_ + "/docs/A.txt", "sul web");
    writeBytes(local_ + "/docs/sotto/b.txt", "sul web");
    writeBytes(local_ + QString::fromUtf8("/docs/sotto/Ł.txt"), "solo qui");
    writeBytes(local_ + "/docs/a.txt", "solo qui");
    ASSERT_TRUE(QFile::link(local_ + "/docs/a.txt", local_ + "/docs/collegamento"));
    ASSERT_TRUE(run(cartella)) << log();
    ASSERT_EQ(webItems(web_).keys(),
              (QStringList{"docs/", "docs/A.txt", "docs/sotto/", "docs/sotto/b.txt"}));

    ASSERT_TRUE(QDir(webPath("docs")).removeRecursively());
    EXPECT_TRUE(run(cartella)) << log();
    EXPECT_EQ(localItems(local_).keys(),
              (QStringList{"docs/", "docs/a.txt", "docs/collegamento", "docs/sotto/",
                           QString::fromUtf8("docs/sotto/Ł.txt")}));
    EXPECT_EQ(readBytes(local_ + QString::fromUtf8("/docs/sotto/Ł.txt")), "solo qui");
    EXPECT_EQ(readBytes(local_ + "/docs/a.txt"), "solo qui");
    EXPECT_TRUE(run(cartella)) << log();
    EXPECT_EQ(readBytes(local_ + QString::fromUtf8("/docs/sotto/Ł.txt")), "solo qui");
}

// An edit the conflict rule discards is named in the log and counted; the rule itself stands.
TEST_F(OddItemsTest, EditsTheConflictRuleDiscardsAreNamedAndCounted) {
    struct Case {
        const char* what;
        bool localWins;
        bool localDeletes;  // else the local side edits
        bool webDeletes;    // else the web side edits
        bool discarded;
    };
    const Case cases[] = {
        {"both edit, the web wins", false, false, false, true},
        {"both edit, the local side wins", true, false, false, true},
        {"local edit against a web deletion, the web wins", false, false, true, true},
        {"web edit against a local deletion, the local side wins", true, true, false, true},
        {"local deletion against a web edit, the web wins", false, true, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cartella* cartella = newSync(QStringLiteral("Scartate%1").arg(++n), c.localWins);
        writeBytes(local_ + "/conteso.txt", "prima");
        ASSERT_TRUE(run(cartella)) << log();
        if (c.localDeletes) {
            ASSERT_TRUE(QFile::remove(local_ + "/conteso.txt"));
        } else {
            writeBytes(local_ + "/conteso.txt", "locale", 120);
        }
        if (c.webDeletes) {
            ASSERT_TRUE(QFile::remove(webPath("conteso.txt")));
        } else {
            writeBytes(webPath("conteso.txt"), "web", 180);
        }
        EXPECT_TRUE(run(cartella)) << log();
        EXPECT_EQ(CurrentRunTally().editsDiscarded, c.discarded ? 1 : 0) << log();
        EXPECT_EQ(session.shellUi.log.contains(
                      "Modifica scartata dalla regola dei conflitti (vince il lato " +
                      QString(c.localWins ? "L" : "W") + "): conteso.txt"),
                  c.discarded)
            << log();
        EXPECT_EQ(readBytes(local_ + "/conteso.txt"), readBytes(webPath("conteso.txt")));
    }
}

// A file that grows after the run took its size, and while its upload reads it: what the run
// records of the upload is what went up, and the file, newer than the web copy, goes up again
// at the next run instead of being replaced by that copy.
TEST_F(OddItemsTest, AFileThatGrowsWhileItGoesUpIsSentAgainNeverReplaced) {
    Cartella* cartella = newSync(QStringLiteral("Cresce"));
    const QString path = local_ + "/registro.log";
    writeBytes(path, randomBytes(5 * 1024 * 1024));
    ASSERT_TRUE(run(cartella)) << log();
    const QDateTime synced = QFileInfo(path).lastModified();
    int round = 0;
    for (const bool priorityToTheWeb : {true, false}) {
        SCOPED_TRACE(priorityToTheWeb ? "the web wins conflicts" : "the local side wins");
        cartella->Priority = !priorityToTheWeb;
        const QDateTime kept = synced.addSecs(-60 * ++round);
        // A writer that appends without end and, as some loggers do, keeps the file's time: the
        // only change a scan could see is its size.
        QFile grow(path);
        ASSERT_TRUE(grow.open(QIODevice::Append));
        grow.write(randomBytes(4096));
        grow.flush();
        grow.setFileTime(kept, QFileDevice::FileModificationTime);
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            QFile appended(path);
            if (!appended.open(QIODevice::Append)) {
                return;
            }
            while (!stop) {
                appended.write(QByteArray(200, 'x'));
                appended.flush();
                appended.setFileTime(kept, QFileDevice::FileModificationTime);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const bool first = run(cartella);
        stop = true;
        writer.join();
        EXPECT_TRUE(first) << log();
        const QByteArray grown = readBytes(path);
        EXPECT_TRUE(run(cartella)) << log();
        EXPECT_EQ(readBytes(path).size(), grown.size()) << "the local file was replaced";
        EXPECT_EQ(readBytes(path), grown);
        EXPECT_EQ(readBytes(webPath("registro.log")), grown);
    }
}

}  // namespace odd_items
