#include "platform/codec/cp1252.h"

#include <QList>
#include <array>
#include <optional>

namespace platform {
namespace {

// 0x80..0x9F; the five holes of the code page map to the C1 control of the same number,
// as Windows does, so every byte round-trips.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char encodeOne(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

// The code point of strict UTF-8 at `at` (moved past it), or nullopt: overlong forms,
// surrogates and values above U+10FFFF are not strict UTF-8.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int more = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        more = 1, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3, c = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + static_cast<std::size_t>(more) >= text.size()) {
        return std::nullopt;
    }
    for (int i = 1; i <= more; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return std::nullopt;
    }
    at += static_cast<std::size_t>(more) + 1;
    return c;
}

}  // namespace

QByteArray toAnsi(const QString& text, bool* replaced) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char* to = out.data();
    bool any = false;
    const QChar* from = text.constData();
    const QChar* const end = from + text.size();
    while (from < end) {
        char32_t c = from->unicode();
        ++from;
        // A pair of surrogates is one character, and one '?'; a lone one is none the code
        // page holds.
        if (QChar::isHighSurrogate(c) && from < end && from->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), from->unicode());
            ++from;
        }
        const char b = encodeOne(c);
        any = any || (b == '?' && c != U'?');
        *to++ = b;
    }
    out.truncate(to - out.constData());
    if (replaced != nullptr) {
        *replaced = any;
    }
    return out;
}

bool ansiRoundTrip(std::string_view utf8, std::string& out, bool* replaced) {
    out.clear();
    bool any = false;
    if (utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF") {
        return false;
    }
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t start = at;
        const auto c = decodeUtf8(utf8, at);
        if (!c) {
            return false;
        }
        // A character the code page holds reads back as itself.
        if (encodeOne(*c) != '?' || *c == U'?') {
            out.append(utf8.substr(start, at - start));
        } else {
            any = true;
            out.push_back('?');
        }
    }
    if (replaced != nullptr) {
        *replaced = any;
    }
    return true;
}

QByteArray toAnsi(const QString& text) {
    return toAnsi(text, nullptr);
}

bool ansiHolds(const QString& text) {
    bool replaced = false;
    toAnsi(text, &replaced);
    return !replaced;
}

QString fromAnsi(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        out.append(QChar(u >= 0x80 && u < 0xA0 ? kHigh[u - 0x80] : char16_t(u)));
    }
    return out;
}

}  // namespace platform
