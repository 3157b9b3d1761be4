/*
 * Feeds hand-written rowset XML to WebListing and checks what its lookups give back. One test runs
 * through documents whose parts are missing or out of order and asks only that the lookups stay
 * well defined; the other pins the exact values when a column is declared between two blocks of
 * rows. Both start from the same opening tag, so a case spells out just the part that matters to
 * it.
 */
#include <gtest/gtest.h>

#include "corvane/web/rowset_listing.h"

namespace {

// Declares the prefixes the bodies use and leaves the root element open, so a body has to end with
// </xml>.
const QByteArray kHead =
    "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
    "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
    "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>";

struct MalformedListing {
    const char* what;
    QByteArray body;
};

// Listings a broken or hostile site may send: each is read without touching memory it does
// not own, and every value asked of it is a value or Null.
TEST(WebListingReader, MalformedListingsAreReadSafely) {
    const MalformedListing cases[] = {
        {"a field declared after the rows",
         kHead + "<s:Schema id='RowsetSchema'><s:ElementType name='row'>"
                 "<s:AttributeType name='fname'/></s:ElementType></s:Schema>"
                 "<rs:data><z:row fname='a'/><z:row fname='b'/></rs:data>"
                 "<s:Schema><s:AttributeType name='dtype'/><s:AttributeType "
                 "name='last_modif'/></s:Schema><rs:data><z:row fname='c' dtype='1'/></rs:data>"
                 "</xml>"},
        {"rows before any schema",
         kHead + "<rs:data><z:row fname='a'/></rs:data><s:Schema><s:AttributeType "
                 "name='fname'/><s:AttributeType name='dtype'/></s:Schema></xml>"},
        {"a datatype outside any field", kHead + "<s:Schema><s:datatype dt:type='int'/>"
                                                 "</s:Schema><rs:data/></xml>"},
        {"a row outside the data", kHead + "<s:Schema/><z:row fname='x'/><rs:data/></xml>"},
    };
    for (const MalformedListing& listing : cases) {
        WebListing reader;
        QString error;
        // Neither the result nor the error text is checked: whether a listing is refused or partly
        // read, the lookups below must hold.
        reader.read(listing.body, &error);
        // Goes one past each end: with two rows the indexes asked are -1, 0, 1 and 2.
        for (int row = -1; row <= reader.rowCount(); ++row) {
            for (const char* field : {"fname", "dtype", "last_modif", "other"}) {
                const std::optional<QString> value = reader.value(row, QString::fromLatin1(field));
                if (value) {
                    EXPECT_FALSE(value->isNull()) << listing.what;
                }
            }
        }
        // The listings declare at most three distinct names, fname, dtype and last_modif, so a
        // larger count would mean a field came from something else, such as a datatype with no
        // field around it.
        EXPECT_LE(reader.fields().size(), 3) << listing.what;
    }
}

TEST(WebListingReader, AFieldDeclaredAfterTheRowsIsNullInThem) {
    WebListing reader;
    ASSERT_TRUE(reader.read(kHead + "<s:Schema><s:AttributeType name='fname'/></s:Schema>"
                                    "<rs:data><z:row fname='a'/></rs:data>"
                                    "<s:Schema><s:AttributeType name='dtype'/></s:Schema>"
                                    "<rs:data><z:row fname='b' dtype='1'/></rs:data></xml>"));
    ASSERT_EQ(reader.rowCount(), 2);
    EXPECT_EQ(reader.value(0, "fname"), "a");
    // Row 0 was read when fname was the one known field; asking it for the later column must give
    // no value, not an empty string or the value of row 1.
    EXPECT_EQ(reader.value(0, "dtype"), std::nullopt);
    EXPECT_EQ(reader.value(1, "fname"), "b");
    EXPECT_EQ(reader.value(1, "dtype"), "1");
}

}  // namespace
