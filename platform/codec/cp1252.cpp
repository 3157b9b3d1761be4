#include "platform/codec/cp1252.h"

#include <QList>
#include <array>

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

}  // namespace

QByteArray toAnsi(const QString& text, bool* replaced) {
    QByteArray out;
    out.reserve(text.size());
    bool any = false;
    for (const char32_t c : text.toUcs4()) {
        const char b = encodeOne(c);
        any = any || (b == '?' && c != U'?');
        out.append(b);
    }
    if (replaced != nullptr) {
        *replaced = any;
    }
    return out;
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
