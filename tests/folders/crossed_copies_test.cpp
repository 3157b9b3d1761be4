#include <QDirIterator>
#include <QNetworkAccessManager>

#include "corvane/folders/dir_sync.h"
#include "tests/folders/folders_fixture.h"

// Another installation renames sub to sub2 while this one's user edits a file inside, one of
// two copies of a form a level apart (sub/x.txt and sub/b/x.txt, one content, one time). This
// run's web scan meets the other's uploads half done: it lists some of the new names beside the
// old ones, then the other run ends and the site refuses this run's upload of the edit under
// its old name. Which new names the scan listed is a matter of timing; the edit ends in the copy
// at its own place below sub2 whichever they were.

namespace crossed_copies {

// Every file below `root`, "name: content" a line, names relative and "/"-joined, sorted.
std::string files(const QString& root) {
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        found.append(QDir(root).relativeFilePath(path) + QStringLiteral(": ") +
                     QString::fromUtf8(readBytes(path)));
    }
    found.sort();
    return found.join(u'\n').toStdString();
}

class CrossedCopiesTest : public FoldersTest {
  protected:
    // A sync of fresh folders holding sub/x.txt, sub/b/x.txt (a copy of one form) and sub/y.txt.
    Cartella* newSync(const QString& name, bool localWins) {
        local_ = localFolder(QStringLiteral("crossed_") + name);
        web_ = QStringLiteral("incrociate ") + name;
        freshWebStoreFolder(web_);
        for (const QString& file : kOldNames) {
            writeBytes(local_ + "/sub/" + file, contentOf(file), -172800);
        }
        QString err;
        return cartelli_.Crea(name, local_, QString(), localWins, err, web_);
    }

    static QByteArray contentOf(const QString& file) {
        return file.endsWith(QLatin1String("x.txt")) ? "modulo" : "prima " + file.toUtf8();
    }

    // The other installation's new name of `file`, uploaded to the web with its bytes.
    void uploadRenamed(const QString& file) {
        writeBytes(webStore(web_) + "/sub2/" + file, contentOf(file));
    }

    // The other installation's run ends: every new name is on the web, the old folder gone, and
    // the web holds `alsoNew`, a file of the other's making, too.
    void finishOtherRun() {
        for (const QString& file : kOldNames) {
            if (!QFileInfo::exists(webStore(web_) + "/sub2/" + file)) {
                uploadRenamed(file);
            }
        }
        ASSERT_TRUE(QDir(webStore(web_) + "/sub").removeRecursively());
        if (!alsoNew_.isEmpty()) {
            writeBytes(webStore(web_) + u'/' + alsoNew_, kAlsoNewBytes);
        }
    }

    // A run through a proxy that lets the other run end just before the site receives the first
    // upload: the site then refuses it, the web file gone since the scan. Returns whether it did.
    bool runCrossed(Cartella* cartella) {
        const QString site = gstrWebAddress;
        QNetworkAccessManager network;
        bool crossed = false;
        LocalHttpServer proxy([&](const ReceivedRequest& request) {
            if (!crossed && request.path().endsWith("/putfile.php")) {
                crossed = true;
                finishOtherRun();
            }
            return ScriptedAnswer::xml(forwardedAnswer(network, site, request));
        });
        gstrWebAddress = proxy.address();
        EXPECT_TRUE(run(cartella)) << log();
        gstrWebAddress = site;
        return crossed;
    }

    bool run(Cartella* cartella) {
        session.shellUi.log.clear();
        const bool ended = cartella->Sincronizza(2);
        logs_ += session.shellUi.log;
        return ended;
    }

    std::string log() const { return logs_.toStdString(); }

    const QStringList kOldNames{"x.txt", "b/x.txt", "y.txt"};
    // Of the form's name and size, other bytes.
    const QByteArray kAlsoNewBytes = "modulx";
    QString alsoNew_;
    Cartelli cartelli_;
    QString local_;
    QString web_;
    QString logs_;
};

TEST_F(CrossedCopiesTest, AnEditRefusedUnderTheOldNameEndsInItsOwnCopyWhateverTheScanListed) {
    const struct {
        const char* what;
        const char* edited;        // below sub
        QStringList listed;        // the new names, below sub2, this run's web scan lists
        const char* alsoNew = "";  // a file the other installation makes beside the rename
    } cases[] = {
        {"the copy a level deeper listed alone", "x.txt", {"b/x.txt"}},
        {"the copy a level deeper listed alone, another file of the name and size made elsewhere",
         "x.txt",
         {"b/x.txt"},
         "altro/x.txt"},
        {"the copy a level up listed alone", "b/x.txt", {"x.txt"}},
        {"both copies listed", "x.txt", {"x.txt", "b/x.txt"}},
        {"both copies listed, another file of the name and size made elsewhere",
         "x.txt",
         {"x.txt", "b/x.txt"},
         "altro/x.txt"},
        {"both copies listed, the deeper edited", "b/x.txt", {"b/x.txt", "x.txt"}},
        {"neither copy listed", "x.txt", {"y.txt"}},
    };
    int n = 0;
    for (const bool localWins : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << c.what << (localWins ? ", local priority" : ", web priority"));
            logs_.clear();
            Cartella* cartella = newSync(QStringLiteral("Copie%1").arg(++n), localWins);
            ASSERT_TRUE(run(cartella)) << log();
            const QString edited = QString::fromLatin1(c.edited);
            alsoNew_ = QString::fromLatin1(c.alsoNew);
            writeBytes(local_ + "/sub/" + edited, "modifica di qui", 120);
            for (const QString& file : c.listed) {
                uploadRenamed(file);
            }
            ASSERT_TRUE(runCrossed(cartella)) << log();
            // The site refused the edit under its old name, which the run left to the next.
            ASSERT_TRUE(logs_.contains("lasciato alla prossima: sub/" + edited)) << log();
            for (int round = 0; round < 2; ++round) {
                EXPECT_TRUE(run(cartella)) << log();
            }
            QStringList expected;
            for (const QString& file : kOldNames) {
                expected.append(
                    "sub2/" + file + QStringLiteral(": ") +
                    QString::fromUtf8(file == edited ? "modifica di qui" : contentOf(file)));
            }
            if (!alsoNew_.isEmpty()) {
                expected.append(alsoNew_ + QStringLiteral(": ") + QString::fromUtf8(kAlsoNewBytes));
            }
            expected.sort();
            const std::string inTheEnd = expected.join(u'\n').toStdString();
            EXPECT_EQ(files(local_), inTheEnd) << log();
            EXPECT_EQ(files(webStore(web_)), inTheEnd) << log();
            EXPECT_FALSE(logs_.contains(QStringLiteral("Modifica scartata"))) << log();
            EXPECT_TRUE(logs_.contains(
                QStringLiteral("sub/%1 → sub2/%1; la modifica locale lo segue").arg(edited)))
                << log();
        }
    }
}

}  // namespace crossed_copies
