#include "corvane/shared/scrambler.h"

#include "platform/codec/cp1252.h"

#include <cmath>

namespace {

// code * kFactor + kAddend stays within 0..999 for every code 0..255 and is distinct per
// code. An odd factor never leaves a remainder of one half, so reading back rounds
// without ties.
constexpr int kFactor = 3;
constexpr int kAddend = 7;
static_assert(255 * kFactor + kAddend <= 999 && kAddend >= 0 && kFactor > 0);

QString scramble(const QString& text) {
    QString result;
    for (const char c : platform::toAnsi(text)) {
        const int code = static_cast<unsigned char>(c);
        result += QString::number(code * kFactor + kAddend).rightJustified(3, QLatin1Char('0'));
    }
    return result;
}

QString unscramble(const QString& text) {
    QByteArray codes;
    for (qsizetype pos = 0; pos < text.size(); pos += 3) {
        const QString group = text.mid(pos, 3);
        int value = 0;
        for (const QChar digit : group) {
            if (digit < QLatin1Char('0') || digit > QLatin1Char('9')) {
                return {};
            }
            value = value * 10 + (digit.unicode() - '0');
        }
        const long code = std::lround(static_cast<double>(value - kAddend) / kFactor);
        if (code < 0 || code > 255) {
            return {};
        }
        codes.append(static_cast<char>(code));
    }
    return platform::fromAnsi(codes);
}

}  // namespace

QString EncodeDecodeText(const QString& text, bool encode) {
    return encode ? scramble(text) : unscramble(text);
}
