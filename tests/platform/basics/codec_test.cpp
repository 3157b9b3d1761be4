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
    };
    for (const Case& c : cases) {
        bool replaced = false;
        EXPECT_EQ(platform::toAnsi(c.text, &replaced), c.bytes) << c.text.toStdString();
        EXPECT_EQ(replaced, !c.held) << c.text.toStdString();
        EXPECT_EQ(platform::ansiHolds(c.text), c.held) << c.text.toStdString();
        EXPECT_EQ(platform::toAnsi(c.text), c.bytes) << c.text.toStdString();
    }
}
