#include "corvane/shared/web_key_collation.h"

#include <array>

#include "platform/codec/cp1252.h"

namespace {

// MariaDB's sort order of latin1_swedish_ci, byte by byte: ASCII letters of both cases share
// the capital's weight; the accented letters of 0xC0-0xFE share a plain letter's weight, but
// Ä, Æ, Å and Ö weigh as '\', '\', '[' and ']' (the Swedish letters sort after Z), and ×, ÷,
// Ø, Þ, ß and ÿ keep weights of their own. A test compares the table with the server's own
// comparisons, byte by byte.
constexpr std::array<unsigned char, 256> kWeights = [] {
    std::array<unsigned char, 256> w{};
    for (int b = 0; b < 256; ++b) {
        w[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    }
    for (int b = 'a'; b <= 'z'; ++b) {
        w[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b - 'a' + 'A');
    }
    // 0xC0-0xDF; the lower-case row 0xE0-0xFF weighs the same, but for ÷ and ÿ.
    constexpr unsigned char kAccented[32] = {
        'A', 'A', 'A', 'A', '\\', '[', '\\', 'C',  'E',  'E', 'E', 'E', 'I', 'I', 'I',  'I',
        'D', 'N', 'O', 'O', 'O',  'O', ']',  0xD7, 0xD8, 'U', 'U', 'U', 'Y', 'Y', 0xDE, 0xDF};
    for (int i = 0; i < 32; ++i) {
        w[static_cast<std::size_t>(0xC0 + i)] = kAccented[i];
        w[static_cast<std::size_t>(0xE0 + i)] = kAccented[i];
    }
    w[0xF7] = 0xF7;
    w[0xFF] = 0xFF;
    return w;
}();

constexpr unsigned char kBlankWeight = kWeights[' '];

void foldAnsi(QByteArrayView ansi, QByteArray& folded) {
    folded.resize(ansi.size());
    char* out = folded.data();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < ansi.size(); ++i) {
        const unsigned char weight = kWeights[static_cast<unsigned char>(ansi[i])];
        out[i] = static_cast<char>(weight);
        if (weight != kBlankWeight) {
            kept = i + 1;
        }
    }
    folded.truncate(kept);
}

}  // namespace

unsigned char WebKeyWeight(unsigned char byte) {
    return kWeights[byte];
}

QByteArray WebKeyFold(const QString& text) {
    QByteArray folded;
    foldAnsi(platform::toAnsi(text), folded);
    return folded;
}

void WebKeyFoldUtf8(QByteArrayView utf8, QByteArray& folded) {
    // ASCII and the Latin-1 letters, which the code page holds as the same numbers, are
    // folded as they are read; any other character takes the code page's own conversion.
    folded.resize(utf8.size());
    char* out = folded.data();
    qsizetype size = 0;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        unsigned character = lead;
        if (lead >= 0x80) {
            const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
            character = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
            if ((lead != 0xC2 && lead != 0xC3) || (next & 0xC0) != 0x80 || character < 0xA0) {
                foldAnsi(platform::toAnsi(QString::fromUtf8(utf8)), folded);
                return;
            }
            ++i;
        }
        ++i;
        const unsigned char weight = kWeights[character];
        out[size++] = static_cast<char>(weight);
        if (weight != kBlankWeight) {
            kept = size;
        }
    }
    folded.truncate(kept);
}
