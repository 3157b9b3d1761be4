/*
 * Converts the text to Windows-1252 first and then escapes it byte by byte, so the three
 * characters reserved for each byte are the most it can need.
 */
#include "corvane/shared/url_encoding.h"

#include "platform/codec/cp1252.h"

namespace {

bool isKept(unsigned char code) {
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
           (code >= 'a' && code <= 'z');
}

}  // namespace

QString URLEncode(const QString& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray codes = platform::toAnsi(text);
    QString result;
    result.reserve(codes.size() * 3);
    for (const char c : codes) {
        const auto code = static_cast<unsigned char>(c);
        if (isKept(code)) {
            result.append(QLatin1Char(c));
        } else {
            result.append(QLatin1Char('%'));
            // High half first: 0xE8, "è", takes kHex[14] and kHex[8] and gives "%E8".
            result.append(QLatin1Char(kHex[code >> 4]));
            result.append(QLatin1Char(kHex[code & 15]));
        }
    }
    return result;
}
