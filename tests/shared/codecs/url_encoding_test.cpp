/*
 * Pins down how URLEncode prepares text for a request: letters and digits stay, and any other
 * character becomes a percent sign and two upper-case hex digits of its code page byte. The last
 * test puts Encoding64 in front of it, the path an SQL statement takes.
 */
#include <gtest/gtest.h>

#include "corvane/shared/encoding64.h"
#include "corvane/shared/url_encoding.h"
#include "platform/codec/cp1252.h"

TEST(UrlEncoding, EveryByteKeepsOnlyLettersAndDigitsAndHexesTheRest) {
    for (int code = 0; code < 256; ++code) {
        const QString character = platform::fromAnsi(QByteArray(1, static_cast<char>(code)));
        const bool kept = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
                          (code >= 'a' && code <= 'z');
        // The zero padding keeps two digits for low codes: code 9 gives "%09", not "%9". The
        // upper-casing touches only this branch, so kept small letters stay small.
        const QString expected =
            kept ? character : QStringLiteral("%%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
        EXPECT_EQ(URLEncode(character), expected) << "code " << code;
    }
}

TEST(UrlEncoding, TextsAsTheRequestsSendThem) {
    struct Case {
        QString text;
        QString encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"\t", "%09"},
        {"\n", "%0A"},
        {"a b", "a%20b"},
        {QString::fromUtf8("perché"), "perch%E9"},
        {QString::fromUtf8("€ 5"), "%80%205"},
        {QString::fromUtf8("✓"), "%3F"},   // not in the code page: its "?"
        {QString::fromUtf8("😀"), "%3F"},   // one mark for one character
        {"a+b/c=", "a%2Bb%2Fc%3D"},        // the Base64 punctuation
        {"Sync_1.txt", "Sync%5F1%2Etxt"},  // nothing beyond letters and digits is kept
        {"O'Neil", "O%27Neil"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URLEncode(c.text), c.encoded) << c.text.toStdString();
    }
}

TEST(UrlEncoding, SqlStatementTravelsAsEncodedBase64) {
    const Encoding64 codec;
    QByteArray bytes;
    QByteArray base64;
    // Eight bytes fill two Base64 groups of three and leave two over, hence the single "=" that
    // must travel as "%3D".
    codec.Str2ByteArray("select 1", bytes);
    codec.EncodeB64(bytes, base64);
    EXPECT_EQ("XMLDATA=" + URLEncode(QString::fromLatin1(base64)), "XMLDATA=c2VsZWN0IDE%3D");
}
