/*
 * Checks the rules behind the web folder tree and the folder sync editor as plain function calls,
 * with no window opened. Name and type pairs are written out as rowset XML, parsed into a
 * WebListing, turned into tree nodes by WebFolderNodes and flattened to strings for comparison.
 * The remaining cases are tables of typed input and expected result for new folder names, tidied
 * editor values and refused web paths.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "corvane/folders/folder_editor_rules.h"
#include "corvane/folders/web_folder_tree.h"
#include "corvane/shared/errors.h"
#include "corvane/web/rowset_listing.h"

using namespace corvane::folders;

namespace {

// A folders-only listing as the site answers it: (fname, dtype) rows.
WebListing listing(const std::vector<std::pair<const char*, int>>& rows) {
    QByteArray xml =
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
        "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
        "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
        "<s:Schema id='RowsetSchema'><s:ElementType name='row'>"
        "<s:AttributeType name='fname'/><s:AttributeType name='dtype'/>"
        "<s:AttributeType name='last_modif'/></s:ElementType></s:Schema><rs:data>";
    for (const auto& [name, type] : rows) {
        // The name goes into the attribute as it is, so a caller passes it already escaped for
        // XML. "R&amp;amp;D" leaves the XML parser as "R&amp;D", and the second decoding gives the
        // node R&D.
        xml += "<z:row fname='" + QByteArray(name) + "' dtype='" + QByteArray::number(type) +
               "' last_modif='0'/>";
    }
    WebListing result;
    // EXPECT rather than ASSERT, because Google Test's ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(result.read(xml + "</rs:data></xml>"));
    return result;
}

// key|text|parent of every node below the two top ones.
QStringList listed(const WebListing& rows) {
    QStringList nodes;
    const auto all = WebFolderNodes(rows);
    EXPECT_GE(all.size(), 2U);
    EXPECT_EQ(all[0].key, "/");
    EXPECT_EQ(all[0].text, "SITO");
    EXPECT_EQ(all[1].key, "*upload_download*");
    EXPECT_EQ(all[1].text, "UPLOAD DOWNLOAD");
    // The first two nodes are fixed and were checked above, so an empty listing gives an empty
    // result.
    for (size_t i = 2; i < all.size(); ++i) {
        nodes.append(all[i].key + u'|' + all[i].text + u'|' + all[i].parentKey);
    }
    return nodes;
}

TEST(WebFolderTree, EachListedFolderHangsUnderItsParentAndFilesAreLeftOut) {
    EXPECT_EQ(listed(listing({})), QStringList());
    EXPECT_EQ(listed(listing({{"a", 1}, {"a/b", 1}, {"a/b/c", 1}, {"a/b/c.txt", 0}})),
              QStringList({"a|a|/", "a/b|b|a", "a/b/c|c|a/b"}));
    EXPECT_EQ(listed(listing({{"R&amp;amp;D", 1}})), QStringList({"R&D|R&D|/"}))
        << "the site writes & as &amp; inside the listing";
    // Here the area's name is a prefix with no slash after it. It is cut from the text, so docs
    // hangs under the area, while docs/2009 is split at its slash like any other path.
    EXPECT_EQ(listed(listing({{"*upload_download*docs", 1}, {"*upload_download*docs/2009", 1}})),
              QStringList({"*upload_download*docs|docs|*upload_download*",
                           "*upload_download*docs/2009|2009|*upload_download*docs"}));
    EXPECT_EQ(listed(listing({{"*upload_download*", 1},
                              {"*upload_download*/Scambio", 1},
                              {"*upload_download*/Scambio/2026", 1}})),
              QStringList({"*upload_download*/Scambio|Scambio|*upload_download*",
                           "*upload_download*/Scambio/2026|2026|*upload_download*/Scambio"}))
        << "the upload area's own folder, listed once a folder was made in it, is its fixed node";
    EXPECT_EQ(listed(listing({{"Docs", 1}, {"docs", 1}})),
              QStringList({"Docs|Docs|/", "docs|docs|/"}))
        << "folders whose names differ by letter case are two folders";
}

TEST(WebFolderTree, AListingOutOfOrderIsAnError) {
    // A parent has to come before its children, so a/b ahead of a throws. A second row with the
    // same key throws too; the upload area's own row, accepted above, is the exception.
    EXPECT_THROW(WebFolderNodes(listing({{"a/b", 1}, {"a", 1}})), CorvaneError);
    EXPECT_THROW(WebFolderNodes(listing({{"a", 1}, {"a", 1}})), CorvaneError);
}

TEST(WebFolderTree, ANewFolderIsNamedAndSentUnderTheSelectedNode) {
    struct Case {
        const char* parent;
        const char* name;
        NewFolderName check;
        const char* key;
        const char* sent;
    };
    // Under the root the key is the bare name, while the path sent keeps the root's slash and adds
    // another: "/" and "x" give "//x". Blanks around a name are kept, but a name of blanks alone
    // counts as empty.
    const Case cases[] = {
        {"/", "x", NewFolderName::Accepted, "x", "//x"},
        {"a/b", "x", NewFolderName::Accepted, "a/b/x", "a/b/x"},
        {"/", " spazio ", NewFolderName::Accepted, " spazio ", "// spazio "},
        {"/", "   ", NewFolderName::Empty, "", ""},
        {"/", "", NewFolderName::Empty, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckNewFolderName(c.name), c.check) << c.name;
        if (c.check == NewFolderName::Accepted) {
            EXPECT_EQ(NewFolderKey(c.parent, c.name), c.key);
            EXPECT_EQ(NewFolderRequestPath(c.parent, c.name), c.sent);
        }
    }
    for (const char* refused : {"a/b", "a\\b", "a|b", "a*", "a?", "a>", "a<", "a\"b", "c:"}) {
        EXPECT_EQ(CheckNewFolderName(refused), NewFolderName::Invalid) << refused;
    }
    // The root stands for no web folder, so its key becomes an empty string; other keys pass
    // unchanged.
    EXPECT_EQ(ChosenWebFolder("/"), "");
    EXPECT_EQ(ChosenWebFolder("*upload_download*"), "*upload_download*");
    EXPECT_EQ(ChosenWebFolder("a/b/c"), "a/b/c");
}

TEST(FolderEditor, ValuesAreTidiedBeforeTheyAreSaved) {
    struct Case {
        FolderEditorValues typed;
        FolderEditorValues saved;
    };
    // A path loses one trailing slash, not all of them, and the root keeps its own. The web path
    // loses the slashes at both ends, and backslashes in the web folder become slashes.
    const Case cases[] = {
        {{"n", "/dati/foto/", "", "", true}, {"n", "/dati/foto", "", "", true}},
        {{"n", "/dati/foto//", "", "", true}, {"n", "/dati/foto/", "", "", true}},
        {{"n", "/", "", "", true}, {"n", "/", "", "", true}},
        {{"n", "/a", "/web/", "docs\\2009\\marzo", true},
         {"n", "/a", "web", "docs/2009/marzo", true}},
    };
    for (const Case& c : cases) {
        FolderEditorValues values = c.typed;
        NormaliseEditorValues(values);
        EXPECT_EQ(values.path, c.saved.path) << c.typed.path.toStdString();
        EXPECT_EQ(values.webPath, c.saved.webPath);
        EXPECT_EQ(values.webFolder, c.saved.webFolder);
    }
    // The first segment decides, whatever its letter case and whichever slash follows it.
    for (const char* refused : {"sync", "SyNc", "/sync/", "sync/run1", "Sync\\x"}) {
        EXPECT_TRUE(IsRefusedWebPath(refused)) << refused;
    }
    // The whole first segment has to match: "syncs" merely begins with the word, and in
    // "docs/sync" it comes second.
    for (const char* accepted : {"", "syncs", "docs/sync", "sincro"}) {
        EXPECT_FALSE(IsRefusedWebPath(accepted)) << accepted;
    }
}

}  // namespace
