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
    };
    const Case cases[] = {
        {"abc", "abc"},
        {QString::fromUtf8("é"), "\xE9"},
        {QString::fromUtf8("€"), "\x80"},
        {QString::fromUtf8("“x”"), "\x93x\x94"},
        {QString::fromUtf8("Ž"), "\x8E"},
        {QString::fromUtf8("✓"), "?"},
        {QString::fromUtf8("a😀b"), "a?b"},  // one mark per character, not per UTF-16 unit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::toAnsi(c.text), c.bytes) << c.text.toStdString();
    }
}
