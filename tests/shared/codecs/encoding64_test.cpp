/*
 * Pins the Base64 coding of Encoding64 and its conversion of text to Windows-1252 bytes. The first
 * tests go through encode and decode, which start from an empty output array, and compare with
 * known vectors, with the full alphabet and with Qt's encoder. The later ones call the codec
 * directly, because they are about the caller's array: it is replaced on success and left alone
 * when a text is refused.
 */
#include <gtest/gtest.h>

#include <random>

#include "corvane/shared/encoding64.h"
#include "corvane/shared/errors.h"

namespace {

QByteArray encode(const QByteArray& bytes) {
    QByteArray out;
    Encoding64().EncodeB64(bytes, out);
    return out;
}

QByteArray decode(const QByteArray& text) {
    QByteArray out;
    Encoding64().DecodeB64(text, out);
    return out;
}

}  // namespace

TEST(Base64, MatchesTheRfc4648TestVectors) {
    const std::pair<QByteArray, QByteArray> vectors[] = {
        {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(encode(bytes), text) << bytes.toStdString();
        EXPECT_EQ(decode(text), bytes) << text.toStdString();
    }
}

TEST(Base64, UsesTheWholeAlphabetIncludingPlusAndSlash) {
    // These 48 bytes hold the 6-bit values 0 to 63 in order. The first three, 00 10 83, split into
    // 0, 1, 2 and 3, which gives "ABCD".
    const QByteArray bytes = QByteArray::fromHex(
        "00108310518720928b30d38f41149351559761969b71d79f8218a39259a7a29aabb2dbafc31cb3d35db7e39ebb"
        "f3dfbf");
    const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    EXPECT_EQ(encode(bytes), alphabet);
    EXPECT_EQ(decode(alphabet), bytes);
}

TEST(Base64, RandomBuffersOfEveryLengthRoundTrip) {
    // A fixed seed, so a failure at some length comes back on the next run.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int length = 1; length <= 400; ++length) {
        QByteArray bytes(length, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(byte(random));
        }
        const QByteArray text = encode(bytes);
        // Each group of up to three bytes takes four characters: length 4 gives 6 / 3 * 4 = 8.
        ASSERT_EQ(text.size(), (length + 2) / 3 * 4) << length;
        ASSERT_EQ(text, bytes.toBase64()) << length;  // Qt's own encoder as a second opinion
        ASSERT_EQ(decode(text), bytes) << length;
    }
}

TEST(Base64, ReplacesTheOutputArray) {
    QByteArray out = "left over from an earlier, longer call";
    Encoding64 codec;
    codec.EncodeB64("a", out);
    EXPECT_EQ(out, "YQ==");
    codec.DecodeB64("YWI=", out);
    EXPECT_EQ(out, "ab");
}

TEST(Base64, EmptyInputIsAnErrorInBothDirections) {
    QByteArray out;
    const Encoding64 codec;
    EXPECT_THROW(codec.EncodeB64({}, out), CorvaneError);
    try {
        codec.DecodeB64({}, out);
        FAIL() << "no error raised";
    } catch (const CorvaneError& error) {
        // The source names the class and the method, so the two directions can be told apart by
        // whoever catches the error.
        EXPECT_EQ(error.number, kDefaultErrorNumber);
        EXPECT_EQ(error.source, "Encoding64: DecodeB64");
    }
}

TEST(Base64, TextOutsideTheFormIsRefusedWithoutTouchingTheOutput) {
    // In "Z===" the single letter carries 6 bits, too few for a byte; in "Zm=v" a letter follows
    // the padding.
    const QByteArray badTexts[] = {
        "Zg=",           // length not a multiple of 4
        "Zm9vYg==\r\n",  // line break
        "Zm9v\r\nYmFy",  // line break inside
        "Zm9-",          // outside the alphabet
        "Zm9\xE9",       // a code past the reverse table
        "Zm9\xFF",
        "Zg==Zm9v",  // padding before the end
        "Z===",      // three "="
        "====",         "Zm=v",
    };
    const Encoding64 codec;
    for (const QByteArray& text : badTexts) {
        QByteArray out = "kept";
        EXPECT_THROW(codec.DecodeB64(text, out), CorvaneError) << text.toStdString();
        EXPECT_EQ(out, "kept");
    }
}

TEST(Base64, TextBecomesWindows1252Bytes) {
    QByteArray bytes = "stale";
    const Encoding64 codec;
    // Empty text is no error here, unlike in EncodeB64: it clears the array.
    codec.Str2ByteArray("", bytes);
    EXPECT_TRUE(bytes.isEmpty());
    // é becomes E9 and € becomes 80, while the tick has no code in Windows-1252 and turns into
    // "?".
    codec.Str2ByteArray(QString::fromUtf8("perché 5€ ✓"), bytes);
    EXPECT_EQ(bytes, QByteArray("perch\xE9 5\x80 ?"));
}
