/*
 * Checks how connection strings are split into properties, written back as ODBC text, stripped of
 * passwords for display and sorted into database kinds. Most tests run a table of inputs and
 * expected results through one function. Parsing and writing are also checked against each other,
 * since a value written with braces has to read back unchanged. No database is opened here.
 */
#include <gtest/gtest.h>

#include "platform/ado/connection_string.h"
#include "tests/support/qt_printing.h"

using platform::ado::ConnectionString;
using platform::ado::databaseKindOf;
using platform::ado::maskPasswords;

// Blanks around keys and values are dropped, but those inside a key such as "Initial Catalog"
// count. Keys match in any mix of case.
TEST(ConnectionStringTest, ReadsPropertiesWithoutRegardToCaseOrBlanks) {
    const auto cs = ConnectionString::parse(
        " Provider = SQLOLEDB.1 ;Persist Security Info=False;user id=sa;"
        "Initial Catalog=Vendite; Data Source = srv\\istanza ;");
    EXPECT_EQ(cs.value("provider"), "SQLOLEDB.1");
    EXPECT_EQ(cs.value("USER ID"), "sa");
    EXPECT_EQ(cs.value("Initial Catalog"), "Vendite");
    EXPECT_EQ(cs.value("data source"), "srv\\istanza");
    EXPECT_TRUE(cs.contains("persist security info"));
    EXPECT_FALSE(cs.contains("Password"));
    // A missing key reads as empty text, the same as a key with an empty value; contains() tells
    // the two apart.
    EXPECT_EQ(cs.value("Password"), "");
}

TEST(ConnectionStringTest, QuotedAndBracedValuesKeepSeparatorsAndBlanks) {
    struct Case {
        const char* text;
        const char* key;
        const char* expected;
    };
    // Inside quotes or braces a semicolon is plain text, and a doubled closing mark stands for
    // one: {a;b}}c} reads as a;b}c. Quotes also keep outer blanks, and a quoted list of properties
    // stays one value.
    const Case cases[] = {
        {"Password=\"a;b=c\";User ID=x", "Password", "a;b=c"},
        {"Password=\"a;b=c\";User ID=x", "User ID", "x"},
        {"Password='it''s';User ID=x", "Password", "it's"},
        {"Password=\"say \"\"hi\"\"\"", "Password", "say \"hi\""},
        {"PWD={a;b}}c};UID=x", "PWD", "a;b}c"},
        {"Password=\" padded \"", "Password", " padded "},
        {"Data Source=C:\\Dati\\Locale.mdb", "Data Source", "C:\\Dati\\Locale.mdb"},
        {"Data Source=", "Data Source", ""},
        {"Extended Properties=\"DSN=x;PWD=y\"", "Extended Properties", "DSN=x;PWD=y"},
    };
    for (const Case& c : cases) {
        const auto cs = ConnectionString::parse(c.text);
        EXPECT_EQ(cs.value(c.key), c.expected) << c.text;
    }
}

TEST(ConnectionStringTest, RepeatedKeyTakesTheLastAndWordsWithoutValueAreSkipped) {
    const auto cs = ConnectionString::parse("UID=a;garbage;;uid=b");
    EXPECT_EQ(cs.value("UID"), "b");
    // With "garbage" and the empty piece skipped, the two entries are both spellings of UID:
    // parsing keeps repeats, and the lookup takes the last.
    ASSERT_EQ(cs.properties().size(), 2);
}

TEST(ConnectionStringTest, OdbcTextBracesValuesThatNeedIt) {
    ConnectionString cs;
    cs.set("Driver", "FreeTDS");
    cs.set("PWD", "x;y}z");
    cs.set("UID", "user");
    // The entry also keeps its first spelling, so the text below ends in UID, not uid.
    cs.set("uid", "other");  // replaces, keeps its place
    // Only PWD needs braces, because of its semicolon; its closing brace is doubled so that it
    // does not end the value early.
    EXPECT_EQ(cs.toOdbcString(), "Driver=FreeTDS;PWD={x;y}}z};UID=other");
    // and it reads back
    EXPECT_EQ(ConnectionString::parse(cs.toOdbcString()).value("PWD"), "x;y}z");
}

TEST(MaskPasswordsTest, HidesEveryPasswordValueAndKeepsTheRestAsWritten) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The mask is always five asterisks, so it does not give away the length. It replaces quotes
    // or braces along with the value, leaves blanks around the equals sign alone, reaches a
    // password nested in Extended Properties without breaking the outer quotes, and leaves an
    // empty password empty.
    const Case cases[] = {
        {"Provider=SQLOLEDB.1;User ID=sa;Password=segreto;Data Source=srv",
         "Provider=SQLOLEDB.1;User ID=sa;Password=*****;Data Source=srv"},
        {"DSN=vendite;UID=sa;PWD=segreto", "DSN=vendite;UID=sa;PWD=*****"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=pw",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=*****"},
        {"password = \"a;b\" ; uid=x", "password = ***** ; uid=x"},
        {"PWD={se;gr}}eto};x=1", "PWD=*****;x=1"},
        {"Provider=MSDASQL;Extended Properties=\"DSN=v;PWD=segreto\"",
         "Provider=MSDASQL;Extended Properties=\"DSN=v;PWD=*****\""},
        {"UID=sa;PWD=", "UID=sa;PWD="},
        {"Server=x;Database=y", "Server=x;Database=y"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maskPasswords(c.text), c.expected) << c.text;
    }
}

TEST(DatabaseKindTest, ComesFromTheProviderWords) {
    struct Case {
        const char* text;
        const char* kind;
    };
    // Case does not matter, and MSDAORA counts with or without a version suffix. For Jet the
    // version decides: 4.0 is ACCESS, 3.51 is OTHER. The ODBC provider, a bare DSN and empty text
    // name no known database, so they are OTHER too.
    const Case cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=srv", "SQL SERVER"},
        {"provider=sqloledb.1;data source=srv", "SQL SERVER"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb", "ACCESS"},
        {"Provider=Microsoft.Jet.OLEDB.3.51;Data Source=a.mdb", "OTHER"},
        {"Provider=MSDAORA.1;Data Source=orcl", "ORACLE"},
        {"provider=msdaora;Data Source=orcl", "ORACLE"},
        {"Provider=MSDASQL.1;Data Source=vendite", "OTHER"},
        {"DSN=vendite", "OTHER"},
        {"", "OTHER"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(databaseKindOf(c.text), c.kind) << c.text;
    }
}
