#include <gtest/gtest.h>

#include "platform/codec/cp1252.h"

TEST(Cp1252, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    EXPECT_EQ(platform::toAnsi(platform::fromAnsi(all)), all);
}

TEST(Cp1252, MapsTheWesternCharactersAndMarksTheRest) {
    struct Case {
        QString text;
        QByteArray bytes;
        bool held;  // no character had to become '?'
    };
    const Case cases[] = {
        {"abc", "abc", true},
        {"a?", "a?", true},
        {QString::fromUtf8("é"), "\xE9", true},
        {QString::fromUtf8("€"), "\x80", true},
        {QString::fromUtf8("“x”"), "\x93x\x94", true},
        {QString::fromUtf8("Ž"), "\x8E", true},
        {QString::fromUtf8("✓"), "?", false},
        {QString::fromUtf8("Łódź"),
         "?\xF3"
         "d?",
         false},
        {QString(QChar(0x0080)), "?", false},      // a C1 control the code page gives another byte
        {QString::fromUtf8("a😀b"), "a?b", false},  // one mark per character, not per UTF-16 unit
        {QString(QChar(0xD800)) + QStringLiteral("x"), "?x", false},  // a lone surrogate
        {QString::fromUtf8("\xC2\x81\xC2\x9D"), "\x81\x9D", true},    // the code page's holes
    };
    for (const Case& c : cases) {
        bool replaced = false;
        EXPECT_EQ(platform::toAnsi(c.text, &replaced), c.bytes) << c.text.toStdString();
        EXPECT_EQ(replaced, !c.held) << c.text.toStdString();
        EXPECT_EQ(platform::ansiHolds(c.text), c.held) << c.text.toStdString();
        EXPECT_EQ(platform::toAnsi(c.text), c.bytes) << c.text.toStdString();
        // The same text in UTF-8 reads back as the file's bytes do, without QString between.
        if (!c.text.front().isSurrogate()) {
            std::string back;
            replaced = false;
            ASSERT_TRUE(platform::ansiRoundTrip(c.text.toStdString(), back, &replaced))
                << c.text.toStdString();
            EXPECT_EQ(back, platform::fromAnsi(c.bytes).toStdString());
            EXPECT_EQ(replaced, !c.held) << c.text.toStdString();
        }
    }
}

TEST(Cp1252, TheRoundTripLeavesTextsThatAreNotStrictUtf8ToTheConversions) {
    for (const char* text :
         {"\xC3", "a\xE2\x82", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80",
          "\xEF\xBB\xBF"
          "bom"}) {
        std::string back;
        EXPECT_FALSE(platform::ansiRoundTrip(text, back, nullptr)) << text;
    }
}
