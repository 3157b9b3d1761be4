/*
 * Checks what happens when the site's model, an XML document with a tables root, reaches the
 * program. SetupEBusinessXml takes the name, stamp, version, library and class from the root's
 * attributes, compares them with the Xml_Dll settings, and downloads and registers the import
 * library when needed. ModelSite plays the site for these downloads, while ReadCustomGestionale
 * and GetTableFromXML are tested as the two ways a model is fetched. Settings, globals and the
 * library folder carry state from one set-up to the next, which many tests use by running several
 * in a row.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include "corvane/shared/errors.h"
#include "corvane/shared/ui.h"
#include "corvane/web/import_library.h"
#include "corvane/web/model_reads.h"
#include "corvane/web/web_globals.h"
#include "platform/settings/settings.h"
#include "tests/web/transport/local_http_server.h"
#include "tests/web/web_session.h"

namespace {

// A key that was never stored reads as an empty string, which the tests use to show that a step
// was not reached.
QString stored(const QString& key) {
    return platform::getSetting("Corvane", "Xml_Dll", key);
}

QByteArray model(const QByteArray& attributes) {
    return "<tables " + attributes + "><t name=\"x\"/></tables>";
}

// A function that returns a value cannot use ASSERT_TRUE, so a parse failure is recorded here and
// the test goes on with the document as it is.
ModelDocument document(const QByteArray& attributes) {
    ModelDocument dom;
    EXPECT_TRUE(dom.setContent(model(attributes)));
    return dom;
}

// The marker for a file that cannot be opened keeps it apart from an empty file, so a comparison
// with expected content fails visibly.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE leaves only this helper, not the calling test; the test is marked as failed but
// continues.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

// Where the program keeps the import library `name`.
QString installed(const QString& name) {
    return corvane::web::ImportLibraryFolder() + "/" + name;
}

// A site whose library folder holds `library` (or nothing) and that records the requests.
class ModelSite {
  public:
    ModelSite() {
        // The handler looks at the library member when a request arrives, so a test can empty or
        // replace it between two set-ups. It holds a pointer to this object, which therefore must
        // stay where it was built.
        server.setHandler([this](const ReceivedRequest& request) {
            if (request.path() == "/sync/getfile.php") {
                QMap<QByteArray, QByteArray> fields;
                for (const QByteArray& pair : request.body.split('&')) {
                    // The body is split at & and = before the value is decoded, so an encoded & or
                    // = inside a value cannot break the fields apart.
                    fields.insert(pair.left(pair.indexOf('=')),
                                  QByteArray::fromPercentEncoding(pair.mid(pair.indexOf('=') + 1)));
                }
                // An empty library stands for a file the site does not have.
                if (library.isEmpty()) {
                    return ScriptedAnswer::envelope("3", "File not found");
                }
                // The answer holds everything from the offset on. For the 15 bytes of the first
                // library, offset 0 gives them all and offset 15 gives an empty text; a missing
                // offset counts as 0.
                const qint64 offset = fields.value("offset").toLongLong();
                return ScriptedAnswer::envelope(
                    "0", QString::fromLatin1(library.mid(offset).toBase64()));
            }
            return ScriptedAnswer{404, "Not Found", {}, false};
        });
    }

    LocalHttpServer server;
    // The literal is split after \x7f because E and F are hexadecimal digits and would otherwise
    // be read as part of the escape.
    QByteArray library =
        "\x7f"
        "ELF library v1";
};

class ModelSetUp : public ::testing::Test {
  protected:
    // Settings, the two globals and the library folder outlive a single test. Without this clean
    // start, a stored stamp or version from an earlier test would decide whether the next one
    // warns or downloads.
    void SetUp() override {
        platform::deleteSetting("Corvane", "Xml_Dll");
        platform::deleteSetting("Corvane", "ImportClasses");
        gstrDllName.clear();
        gstrDllClass.clear();
        QDir(corvane::web::ImportLibraryFolder()).removeRecursively();
    }
};

TEST_F(ModelSetUp, FirstModelRecordsTheLibraryInstallsItAndThenItsVersion) {
    ModelSite site;
    WebSession session(site.server.address());
    // The attribute names run backwards through the alphabet, so reading them in sorted order
    // would take Shop.Import as the name. In document order Negozio is the name, 12 the stamp, 1.0
    // the version, then come library and class.
    ASSERT_TRUE(SetupEBusinessXml(
        document(R"(z="Negozio" y="12" x="1.0" w="libshop.so" v="Shop.Import")")));
    EXPECT_EQ(gstrEBusinessName, "Negozio");
    EXPECT_EQ(stored("DllName"), "libshop.so");
    EXPECT_EQ(stored("DllClass"), "Shop.Import");
    EXPECT_EQ(stored("DataXML"), "12");
    EXPECT_EQ(stored("Version"), "1.0");
    EXPECT_EQ(gstrDllName, "libshop.so");
    EXPECT_EQ(gstrDllClass, "Shop.Import");
    EXPECT_TRUE(session.shellUi.messages.isEmpty());
    const QString path = installed("libshop.so");
    EXPECT_EQ(readFile(path), site.library);
    EXPECT_EQ(RegisteredImportLibrary("Shop.Import"), path);
    // The dot of the file name travels encoded as %2E.
    EXPECT_TRUE(
        site.server.requests().first().body.endsWith("&file=libshop%2Eso&IsSync=fromSyncFolder"));
    EXPECT_EQ(session.webUi.menu.captions.value("kBussines"),
              "Sincronizza utilizando sorgenti file di database  &Negozio");

    // Forgetting the first download lets the empty list below speak for the second set-up alone.
    site.server.clearRequests();
    ASSERT_TRUE(SetupEBusinessXml(
        document(R"(z="Negozio" y="12" x="1.0" w="libshop.so" v="Shop.Import")")));
    EXPECT_TRUE(site.server.requests().isEmpty()) << "the same model installs nothing";
    EXPECT_TRUE(session.shellUi.messages.isEmpty());
}

TEST_F(ModelSetUp, ChangedStampWarnsOnceAndIsStored) {
    ModelSite site;
    WebSession session(site.server.address());
    // The first stamp has nothing to be compared with and is stored silently. The change from 12
    // to 13 warns, and since 13 is stored at that point the third set-up finds no difference.
    ASSERT_TRUE(SetupEBusinessXml(document(R"(a="Negozio" b="12" c="1" d="libshop.so" e="K")")));
    ASSERT_TRUE(SetupEBusinessXml(document(R"(a="Negozio" b="13" c="1" d="libshop.so" e="K")")));
    ASSERT_TRUE(SetupEBusinessXml(document(R"(a="Negozio" b="13" c="1" d="libshop.so" e="K")")));
    EXPECT_EQ(session.shellUi.messages,
              QStringList{
                  "Le tabelle Negozio su Web sono state modificate! Devi cancellare le tabelle di "
                  "sincronizzazione e crearle di nuovo!"});
    EXPECT_EQ(session.shellUi.styles, QList<int>{64});
    EXPECT_EQ(stored("DataXML"), "13");
}

TEST_F(ModelSetUp, FailedDownloadKeepsTheInstalledLibraryAndTheOldVersion) {
    ModelSite site;
    WebSession session(site.server.address());
    ASSERT_TRUE(SetupEBusinessXml(document(R"(a="N" b="1" c="1.0" d="libshop.so" e="K")")));
    // From here the site reports the file as not found, while the next model asks for version 2.0.
    // The set-up still returns true; the failure shows in the message and in the version that
    // stays behind.
    site.library.clear();
    ASSERT_TRUE(SetupEBusinessXml(document(R"(a="N" b="1" c="2.0" d="libshop.so" e="K")")));
    // The version is stored only after the library is in place. Were 2.0 recorded now, the later
    // set-up would see no difference and never fetch the new library.
    EXPECT_EQ(stored("Version"), "1.0");
    EXPECT_EQ(readFile(installed("libshop.so")),
              "\x7f"
              "ELF library v1");
    EXPECT_EQ(RegisteredImportLibrary("K"), installed("libshop.so"));
    ASSERT_EQ(session.shellUi.messages.size(), 1);
    EXPECT_EQ(session.shellUi.messages.first(),
              "Il file 'libshop.so' della cartella del sito web non esiste. Contatta il tuo "
              "rivenditore!");
    EXPECT_EQ(session.shellUi.styles.first(), 16);

    site.library =
        "\x7f"
        "ELF library v2";
    // The model is the same as in the failed attempt; it is the stored 1.0 against the wanted 2.0
    // that starts the download.
    ASSERT_TRUE(SetupEBusinessXml(document(R"(a="N" b="1" c="2.0" d="libshop.so" e="K")")));
    EXPECT_EQ(stored("Version"), "2.0") << "the next set-up tries again";
    EXPECT_EQ(readFile(installed("libshop.so")), site.library);
}

// The name comes from the site (over plain HTTP): nothing but a library name is taken, and
// no file of the program's folder may be reached through it.
TEST_F(ModelSetUp, OnlyALibraryNameIsInstalledAndNoOtherFileChanges) {
    const QByteArray kept = "kept as it was";
    // The base name of each planted file also occurs among the names tried below, so a name that
    // reached the program's folder would alter one of them.
    const QStringList planted = {GetAppPath() + "/Locale.mdb", GetAppPath() + "/Corvane.ini",
                                 GetAppPath() + "/x", GetAppPath() + "/libshop.so",
                                 GetAppPath() + "/shop.so"};
    for (const QString& path : planted) {
        writeFile(path, kept);
    }
    // Each name breaks the accepted form in its own way: another kind of file, a path upwards,
    // absolute or into a subfolder, a hidden file, a blank, something after .so, no lib in front,
    // nothing between lib and .so, upper-case letters, or a slash or backslash at the end.
    for (const char* name :
         {"Locale.mdb", "Corvane.ini", "../x", "../Locale.mdb", "../libshop.so", "/tmp/libevil.so",
          "sub/libevil.so", ".hidden", "lib evil.so", "libshop.so.bak", "shop.so", "lib.so",
          "libshop.SO", "LIBSHOP.so", "libshop.so/", "libshop.so\\x"}) {
        ModelSite site;
        WebSession session(site.server.address());
        // The fixture cleans up once per test, not once per name, so the record left by the
        // previous name is removed here.
        platform::deleteSetting("Corvane", "Xml_Dll");
        const QByteArray attributes = QByteArray(R"(a="N" b="1" c="1" e=")") + name + R"(" f="K")";
        // A refused name does not fail the set-up: the result is true, and the refusal shows as
        // one message with no request, no version and no registered class.
        ASSERT_TRUE(SetupEBusinessXml(document(attributes))) << name;
        EXPECT_TRUE(site.server.requests().isEmpty()) << name;
        EXPECT_EQ(stored("Version"), "") << name;
        EXPECT_EQ(RegisteredImportLibrary("K"), "") << name;
        EXPECT_EQ(session.shellUi.messages.size(), 1) << name;
        for (const QString& path : planted) {
            EXPECT_EQ(readFile(path), kept) << name << " " << path.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(corvane::web::ImportLibraryFolder() + "/" + name)) << name;
    }
}

// The library folder holds what the program installed there; a file someone else put or
// changed there is left alone, and the library is not registered over it.
TEST_F(ModelSetUp, ALibraryTheProgramDidNotInstallIsNeverReplaced) {
    ModelSite site;
    WebSession session(site.server.address());
    const QByteArray foreign = "placed by someone else";
    writeFile(installed("libshop.so"), foreign);
    // The foreign file is noticed before anything is downloaded, hence no request at all. The
    // set-up returns true here too and leaves the version empty.
    ASSERT_TRUE(SetupEBusinessXml(document(R"(a="N" b="1" c="1.0" d="libshop.so" e="K")")));
    EXPECT_EQ(readFile(installed("libshop.so")), foreign);
    EXPECT_TRUE(site.server.requests().isEmpty());
    EXPECT_EQ(RegisteredImportLibrary("K"), "");
    EXPECT_EQ(stored("Version"), "");
    ASSERT_EQ(session.shellUi.messages.size(), 1);

    // One the program installed and someone changed afterwards is no longer its own either.
    QFile::remove(installed("libshop.so"));
    // Clearing the first refusal lets the count at the end stand for the second one only.
    session.shellUi.messages.clear();
    // With the foreign file gone, the same model installs normally, because the refusal stored no
    // version that would make it look up to date.
    ASSERT_TRUE(SetupEBusinessXml(document(R"(a="N" b="1" c="1.0" d="libshop.so" e="K")")));
    EXPECT_EQ(readFile(installed("libshop.so")), site.library);
    writeFile(installed("libshop.so"), foreign);
    site.server.clearRequests();
    // The new version gives a reason to download, so only the changed content of the file can hold
    // it back. The stored version stays 1.0.
    ASSERT_TRUE(SetupEBusinessXml(document(R"(a="N" b="1" c="2.0" d="libshop.so" e="K")")));
    EXPECT_EQ(readFile(installed("libshop.so")), foreign);
    EXPECT_TRUE(site.server.requests().isEmpty());
    EXPECT_EQ(stored("Version"), "1.0");
    EXPECT_EQ(session.shellUi.messages.size(), 1);
}

// A library recorded as installed whose file is not in the library folder (removed, or
// installed by a version that kept libraries elsewhere) is fetched again.
TEST_F(ModelSetUp, ARecordedLibraryWhoseFileIsMissingIsInstalledAgain) {
    ModelSite site;
    WebSession session(site.server.address());
    // Name, stamp and version agree with the model below, so a comparison of the settings alone
    // would find nothing to do. The missing file must be what triggers the download.
    platform::saveSetting("Corvane", "Xml_Dll", "DllName", "libshop.so");
    platform::saveSetting("Corvane", "Xml_Dll", "DataXML", "1");
    platform::saveSetting("Corvane", "Xml_Dll", "Version", "1.0");
    ASSERT_TRUE(SetupEBusinessXml(document(R"(a="N" b="1" c="1.0" d="libshop.so" e="K")")));
    EXPECT_EQ(readFile(installed("libshop.so")), site.library);
    EXPECT_EQ(RegisteredImportLibrary("K"), installed("libshop.so"));
    EXPECT_TRUE(session.shellUi.messages.isEmpty());
}

TEST_F(ModelSetUp, StepsThatAreSkippedOrStopped) {
    ModelSite site;
    WebSession session(site.server.address());
    // This value shows whether the global is touched: the four-attribute model reaches the
    // settings but returns false before gstrDllName is set.
    gstrDllName = "earlier.so";
    EXPECT_FALSE(SetupEBusinessXml(document(R"(a="N" b="1" c="1" d="four.so")")));
    EXPECT_EQ(stored("DllName"), "four.so");
    EXPECT_EQ(gstrDllName, "earlier.so") << "four attributes stop before the name is taken";

    platform::deleteSetting("Corvane", "Xml_Dll");
    // An empty library name is not an error: the set-up returns true but ends before the stamp is
    // compared or stored.
    EXPECT_TRUE(SetupEBusinessXml(document(R"(a="N" b="1" c="1" d="" e="")")));
    EXPECT_EQ(stored("DataXML"), "") << "no library, no stamp check";
    EXPECT_TRUE(site.server.requests().isEmpty());

    platform::saveSetting("Corvane", "Xml_Dll", "DllName", "LIBSHOP.SO");
    platform::saveSetting("Corvane", "Xml_Dll", "DataXML", "1");
    platform::saveSetting("Corvane", "Xml_Dll", "Version", "3");
    // The name differs from the stored one only by case and a leading blank, which counts as the
    // same library, so the stored spelling is kept and also goes into the global.
    EXPECT_TRUE(SetupEBusinessXml(document(R"(a="N" b="1" c="" d=" libshop.so" e="K")")));
    EXPECT_EQ(gstrDllName, "LIBSHOP.SO");
    EXPECT_EQ(stored("DllName"), "LIBSHOP.SO");
    EXPECT_TRUE(site.server.requests().isEmpty()) << "an empty version installs nothing";
    EXPECT_EQ(stored("Version"), "3");
}

TEST_F(ModelSetUp, SilentRunStoresTheStampWithoutCaptionOrMessage) {
    ModelSite site;
    WebSession session(site.server.address());
    gblnSilentMode = true;
    platform::saveSetting("Corvane", "Xml_Dll", "DataXML", "1");
    platform::saveSetting("Corvane", "Xml_Dll", "Version", "1");
    platform::saveSetting("Corvane", "Xml_Dll", "DllName", "libshop.so");
    // The stamp moves from 1 to 2, which in an attended run brings the warning; here only the
    // stored value may change.
    EXPECT_TRUE(SetupEBusinessXml(document(R"(a="N" b="2" c="1" d="libshop.so" e="K")")));
    EXPECT_EQ(stored("DataXML"), "2");
    EXPECT_TRUE(session.webUi.menu.captions.isEmpty());
    EXPECT_TRUE(session.shellUi.messages.isEmpty());
}

TEST_F(ModelSetUp, ModelReadOverTheScriptFallsBackWhenTheAnswerIsNoModel) {
    QByteArray answer = "<response><number>3</number><description>none</description></response>";
    // The handler refers to the answer variable, so assigning to it changes what the next request
    // receives.
    LocalHttpServer server([&](const ReceivedRequest&) { return ScriptedAnswer::xml(answer); });
    WebSession session(server.address(), "acc", "pw");
    glngWebDatabase = 7;
    // The answer is well-formed XML whose root is not tables, so the read returns false without
    // raising. gxmlEBusiness is nevertheless not empty afterwards.
    EXPECT_FALSE(ReadCustomGestionale(&session.webUi.menu, "Negozio.xml"));
    EXPECT_EQ(server.requests().first().target, "/sync/getxmlfile.php");
    EXPECT_EQ(server.requests().first().body, "ACCOUNT=acc&PASSWD=pw&DB=1&file=Negozio%2Exml");
    // As with the list of databases, the request carries DB=1 and the selected number survives it.
    EXPECT_EQ(glngWebDatabase, 7);
    EXPECT_FALSE(gxmlEBusiness.isEmpty());

    // The empty library name keeps the set-up from asking for a file, which this server would
    // answer with the model again.
    answer = model(R"(name="Negozio" s="1" v="1" d="" c="")");
    EXPECT_TRUE(ReadCustomGestionale(&session.webUi.menu, "Negozio.xml"));
    EXPECT_TRUE(gxmlEBusiness.rootIsTables());
    EXPECT_EQ(gstrEBusinessName, "Negozio");
    EXPECT_EQ(session.webUi.menu.captions.value("kBussines"),
              "Sincronizza utilizando sorgenti file di database  &Negozio");

    server.setHandler([](const ReceivedRequest&) {
        return ScriptedAnswer{500, "Boom", {}, false};
    });
    try {
        // An HTTP error is raised, unlike an answer that is merely no model, which only gives
        // false.
        ReadCustomGestionale(nullptr, "Negozio.xml");
        ADD_FAILURE() << "no error raised";
    } catch (const CorvaneError& error) {
        EXPECT_EQ(error.source, "Supporto: ReadCustomGestionale:");
        EXPECT_EQ(error.description, "ReadCustomGestionale:\r\nErrore HTTP : Boom");
    }
}

TEST_F(ModelSetUp, FileReadStraightFromTheSite) {
    QByteArray body = model(R"(a="Report" b="1" c="1" d="libx.so" e="K")");
    int status = 200;
    LocalHttpServer server([&](const ReceivedRequest&) {
        return ScriptedAnswer{status, status == 200 ? "OK" : "Not Found", body, false};
    });
    WebSession session(server.address());
    ModelDocument report;
    // The report carries five attributes like a full model, libx.so included, so an empty DllName
    // afterwards shows that reading it ran no set-up.
    EXPECT_TRUE(GetTableFromXML("TablesModified.xml", report));
    EXPECT_EQ(server.requests().first().method, "GET");
    EXPECT_EQ(server.requests().first().target, "/sync/TablesModified.xml");
    EXPECT_EQ(report.tablesAttributes().value(0), "Report");
    EXPECT_EQ(stored("DllName"), "") << "the report is no model";

    // The body is still a well-formed tables document, so the status alone must cause the error.
    status = 404;
    try {
        GetTableFromXML("EbusinessA.xml", report);
        ADD_FAILURE() << "an error page was taken for a model";
    } catch (const CorvaneError& error) {
        EXPECT_EQ(error.number, 1);
        EXPECT_EQ(error.source, "GetTableFromXML:");
    }
    EXPECT_EQ(stored("DllName"), "");

    status = 200;
    // A body of blanks raises an error and also shows a message to the user.
    body = "  ";
    EXPECT_THROW(GetTableFromXML("EbusinessA.xml", report), CorvaneError);
    EXPECT_TRUE(
        session.shellUi.messages.contains("Impossibile leggere i dati per Ebussines da Web!"));

    // A document cut off in the middle of an attribute raises an error as well.
    body = "<tables a=";
    EXPECT_THROW(GetTableFromXML("EbusinessA.xml", report), CorvaneError);
}

TEST(ModelDocumentAttributes, AreReadInDocumentOrder) {
    ModelDocument dom;
    // The names are in no alphabetical order while the values count up, so a sorted or hashed
    // reading would give another sequence. Blanks inside a value are kept.
    ASSERT_TRUE(dom.setContent(
        "<tables zeta=\"0\" alfa=\"1\" mu=\"2\" beta=\"3\" a=\"4\" model=\" Text \"/>"));
    EXPECT_EQ(dom.tablesAttributes(), (QStringList{"0", "1", "2", "3", "4", " Text "}));
    EXPECT_EQ(dom.tablesAttribute("model"), " Text ");
    // A failed parse also discards the document read before, so no old attributes remain to be
    // taken for new ones.
    EXPECT_FALSE(dom.setContent("<tables"));
    EXPECT_TRUE(dom.isEmpty());
}

}  // namespace
