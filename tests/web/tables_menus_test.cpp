/*
 * Drives the client's table, menu and model functions against the running reference site, with the
 * account that the test environment prepares. Table rows travel as a gzip text file that is
 * uploaded and then published into a MySQL table; changed rows take the opposite way, prepared by
 * the site and then downloaded. The model test plants files straight into the site's folders on
 * disk and reads them back through the client. The functions share global state, above all the web
 * address and the current web database number, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "corvane/shared/errors.h"
#include "corvane/shared/ui.h"
#include "corvane/web/import_library.h"
#include "corvane/web/model_reads.h"
#include "corvane/web/remote_files.h"
#include "corvane/web/remote_tables.h"
#include "corvane/web/web_databases.h"
#include "corvane/web/web_globals.h"
#include "platform/codec/cp1252.h"
#include "platform/settings/settings.h"
#include "tests/support/scratch.h"
#include "tests/web/reference_site.h"
#include "tests/web/web_session.h"

namespace {

// A failed ASSERT here returns from this helper, not from the test that called it, so the test
// goes on and fails again at the upload.
void writeGzip(const QString& path, const QByteArray& content) {
    gzFile file = gzopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(file, nullptr);
    // gzwrite returns the count of uncompressed bytes it took, which is why it is compared with
    // the size of the content and not with that of the file.
    EXPECT_EQ(gzwrite(file, content.constData(), static_cast<unsigned>(content.size())),
              content.size());
    // Closing writes out the rest of the compressed data and the gzip trailer; an upload before
    // this point would send a truncated file.
    gzclose(file);
}

// A file that cannot be opened gives a marker text, so a comparison tells it from a file that is
// there but empty.
QByteArray readGzip(const QString& path) {
    gzFile file = gzopen(QFile::encodeName(path).constData(), "rb");
    if (file == nullptr) {
        return "<missing>";
    }
    QByteArray content;
    char buffer[4096];
    int read = 0;
    // gzread returns 0 at the end and -1 on an error, and both end the loop. A damaged file thus
    // gives the bytes read before the damage, and the caller's comparison shows the difference.
    while ((read = gzread(file, buffer, sizeof buffer)) > 0) {
        content.append(buffer, read);
    }
    gzclose(file);
    return content;
}

// One exchange line: the state and each value quoted, TAB after each, CR LF at the end.
QByteArray line(const QStringList& values) {
    QByteArray text;
    for (const QString& value : values) {
        // Quotes inside a value are not escaped, so the test values must not hold any. The last
        // value gets its TAB too: "U" and "c1" end as "c1", TAB, CR LF.
        text += '"' + platform::toAnsi(value) + "\"\t";
    }
    return text + "\r\n";
}

// Fetches the changed rows of `clienti_web` through the site at `address`.
QByteArray fetchChangedRows(const QString& address) {
    // The address stays changed after the return, so later calls in the same test go to the site
    // version named last.
    gstrWebAddress = address;
    QString err;
    SyncWebRequest spec;
    spec.ID_Specifica = "clienti_web";
    // The request for the rows comes before the download, which then fetches the file by its fixed
    // name. EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_TRUE(Remote_GetData(spec, "`clienti_web`", err, false, 1, 0)) << err.toStdString();
    const QString local = scratchPath("fetched.txt.gz");
    qint64 lastModified = 0;
    EXPECT_TRUE(Remote_GetFile("tmpdb.txt.gz", local, err, lastModified, true))
        << err.toStdString();
    return readGzip(local);
}

TEST(SiteTables, PublishedRowsReachTheWebTableAndChangedOnesComeBack) {
    WebSession session(siteAddress(), kAccount, kPassword);
    QString err;
    // The account's database can still hold the table of an earlier run.
    ASSERT_TRUE(Remote_DoSqlCmd("DROP TABLE IF EXISTS `clienti_web`", err, -1, -1, false, true, 1));
    ASSERT_TRUE(
        Remote_DoSqlCmd("CREATE TABLE `clienti_web` (SyncStatus char(1) not null default 'A', "
                        "code varchar(10) not null, name varchar(50), price decimal(10,2), "
                        "primary key (code))",
                        err))
        << err.toStdString();

    const QString upload = scratchPath("upload.txt.gz");
    writeGzip(upload, line({"A", "c1", "Rossi", "1.50"}) +
                          line({"A", "c2", QString::fromUtf8("Città"), "2.50"}) +
                          line({"A", "c3", "Verdi", "3.00"}));
    qint64 stored = 0;
    // Publishing is given the table's name but no file, so the rows have to be on the site before
    // it is called.
    ASSERT_TRUE(Remote_PutFile("tmpdb.txt.gz", upload, err, stored, true)) << err.toStdString();
    ASSERT_TRUE(Remote_Publish(SyncWebRequest{}, "clienti_web", err, "", false))
        << err.toStdString();
    // The rows went up with status 'A'; all three must have become 'S', or the next steps could
    // not tell the web side's changes from fresh rows.
    EXPECT_TRUE(
        webConditionHolds("(SELECT COUNT(*) FROM `clienti_web` WHERE SyncStatus = 'S') = 3"));
    // The name is compared by its stored bytes: "Città" in Windows-1252 is 43 69 74 74 E0, while
    // UTF-8 would end in C3 A0.
    EXPECT_TRUE(webConditionHolds(
        "(SELECT HEX(name) FROM `clienti_web` WHERE code = 'c2') = '43697474E0'"));

    // The web side changes two rows: one in the older site's letters, one in version 5's. An
    // older site reads its own letter and hands the other over as it is, to be named; a
    // version-5 site reads both.
    ASSERT_TRUE(Remote_DoSqlCmd(
        "UPDATE `clienti_web` SET SyncStatus = 'U', name = 'Bianchi' WHERE code = 'c1'", err));
    ASSERT_TRUE(Remote_DoSqlCmd(
        QString::fromUtf8("UPDATE `clienti_web` SET SyncStatus = 'V', name = 'Però' "
                          "WHERE code = 'c2'"),
        err));
    // Row c3 still has status 'S' and so is missing from both answers. The second fetch gives the
    // same two rows again, so reading them does not clear their marks.
    EXPECT_EQ(fetchChangedRows(siteAddress() + "/v4"),
              line({"U", "c1", "Bianchi", "1.50"}) +
                  line({"V", "c2", QString::fromUtf8("Però"), "2.50"}));
    EXPECT_EQ(fetchChangedRows(siteAddress() + "/v5"),
              line({"U", "c1", "Bianchi", "1.50"}) +
                  line({"U", "c2", QString::fromUtf8("Però"), "2.50"}));
    EXPECT_EQ(glngWebDatabase, 1);
}

TEST(SiteTables, UnknownTableIsTheWebSidesError) {
    WebSession session(siteAddress(), kAccount, kPassword);
    glngWebDatabase = 1;
    QString err;
    // A refusal by the database comes back as false with a text, not as an exception. The checks
    // stop at the prefix because the words after it are the database's own.
    EXPECT_FALSE(Remote_Publish(SyncWebRequest{}, "no_such_table", err, "", false));
    EXPECT_TRUE(err.startsWith("Errore Database Web :")) << err.toStdString();
    EXPECT_FALSE(Remote_GetData(SyncWebRequest{}, "`no_such_table`", err, false, 1, 0));
    EXPECT_TRUE(err.startsWith("Errore Database Web :")) << err.toStdString();
}

TEST(SiteMenus, DatabaseListNamesAndNumbers) {
    WebSession session(siteAddress(), kAccount, kPassword);
    glngWebDatabase = 4;
    // Emptied first, so that the value checked below can only come from this reading.
    gstrEBusinessXml.clear();
    ASSERT_TRUE(ReadDatabases(&session.webUi.menu));
    EXPECT_EQ(glngWebDatabase, 4);
    ASSERT_EQ(WebDatabaseList.size(), 4);
    EXPECT_EQ(WebDatabaseList.at(0), (QStringList{"Negozio", "zk2"}));
    // An entry without a name keeps its place in the list as a pair of empty texts.
    EXPECT_EQ(WebDatabaseList.at(3), (QStringList{"", ""}));
    EXPECT_EQ(gstrEBusinessXml, "Ebusiness9");
    EXPECT_TRUE(session.webUi.menu.isVisible("KCustom"));
    // The lookup ignores letter case, and with " Sede " also the spaces around the name.
    EXPECT_EQ(GetWebDatabaseNumber("negozio"), 0);
    EXPECT_EQ(GetWebDatabaseNumber(" Sede "), 1);
    EXPECT_EQ(GetWebDatabaseNumber("Archivio"), 4);
    EXPECT_EQ(GetWebDatabaseName(0), "Negozio");
    EXPECT_EQ(GetWebDatabaseName(1), "Sede");
    EXPECT_EQ(GetWebDatabaseName(4), "Archivio");
}

// QFile does not create folders, so the missing ones are made first; if that fails, the open below
// reports it.
void writeBytes(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(SiteModels, ModelIsReadAndItsLibraryInstalledFromTheSitesLibraryFolder) {
    WebSession session(siteAddress(), kAccount, kPassword);
    // Values left by an earlier run would make the installation look done or the checks below pass
    // without it.
    platform::deleteSetting("Corvane", "Xml_Dll");
    platform::deleteSetting("Corvane", "ImportClasses");
    // The literal is split because 'E' is a hexadecimal digit: written in one piece, the escape
    // would take it in as part of the number.
    const QByteArray library =
        "\x7f"
        "ELF web client test library";
    writeBytes(siteDir() + "/library/libweb_client_test.so", library);
    writeBytes(
        accountFolder("models") + "/WebClientTest.xml",
        "<?xml version=\"1.0\"?><tables name=\"Prova\" DataXML=\"7\" Version=\"2.1\" "
        "DllName=\"libweb_client_test.so\" DllClass=\"WebClientTest.Import\" model=\"database\">"
        "<table name=\"t\"/></tables>");

    ASSERT_TRUE(ReadCustomGestionale(&session.webUi.menu, "WebClientTest.xml"));
    ASSERT_TRUE(gxmlEBusiness.rootIsTables());
    EXPECT_EQ(gstrEBusinessName, "Prova");
    EXPECT_EQ(gxmlEBusiness.tablesAttribute("model"), "database");
    EXPECT_EQ(platform::getSetting("Corvane", "Xml_Dll", "DataXML"), "7");
    EXPECT_EQ(platform::getSetting("Corvane", "Xml_Dll", "Version"), "2.1");
    const QString installed = corvane::web::ImportLibraryFolder() + "/libweb_client_test.so";
    EXPECT_EQ(readBytes(installed), library);
    EXPECT_EQ(RegisteredImportLibrary("WebClientTest.Import"), installed);
    EXPECT_TRUE(session.shellUi.messages.isEmpty());

    // A new version whose library the site lacks: the installed one stays, and so does its version.
    writeBytes(
        accountFolder("models") + "/WebClientTest.xml",
        "<tables name=\"Prova\" DataXML=\"7\" Version=\"2.2\" DllName=\"libweb_client_missing.so\" "
        "DllClass=\"WebClientTest.Import\"/>");
    // Without a menu the model is still read. The call succeeds although the library cannot be
    // fetched; the failure shows as the one message counted below.
    ASSERT_TRUE(ReadCustomGestionale(nullptr, "WebClientTest.xml"));
    EXPECT_EQ(platform::getSetting("Corvane", "Xml_Dll", "Version"), "2.1");
    EXPECT_EQ(RegisteredImportLibrary("WebClientTest.Import"), installed);
    EXPECT_EQ(session.shellUi.messages.size(), 1);

    EXPECT_FALSE(ReadCustomGestionale(nullptr, "NoSuchModel.xml"))
        << "no model: the caller falls back";
    ModelDocument report;
    EXPECT_TRUE(GetTableFromXML("TablesModified.xml", report));
    EXPECT_FALSE(report.isEmpty());
    // The setting names the new library although the version recorded is still that of the
    // installed one.
    EXPECT_EQ(platform::getSetting("Corvane", "Xml_Dll", "DllName"), "libweb_client_missing.so");
    // Here a missing model raises an error, where ReadCustomGestionale answers false for the same
    // name.
    EXPECT_THROW(GetTableFromXML("NoSuchModel.xml", report), CorvaneError);
}

}  // namespace
