/*
 * Encodes bytes as Base64 text and decodes them back, using two tables that the constructor fills
 * and the const methods only read. Both directions size the output exactly, loop over whole groups
 * and handle a short last group apart. Empty input and malformed text are reported by throwing
 * CorvaneError.
 */
#include "corvane/shared/encoding64.h"

#include "corvane/shared/errors.h"
#include "platform/codec/cp1252.h"

Encoding64::Encoding64() {
    int value = 0;
    for (char c = 'A'; c <= 'Z'; ++c) {
        alphabet_[value++] = static_cast<unsigned char>(c);
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        alphabet_[value++] = static_cast<unsigned char>(c);
    }
    for (char c = '0'; c <= '9'; ++c) {
        alphabet_[value++] = static_cast<unsigned char>(c);
    }
    alphabet_[value++] = '+';
    alphabet_[value++] = '/';

    // Each entry starts invalid, so only the 64 digits and the "=" set below are recognised.
    reverse_.fill(kInvalid);
    for (int i = 0; i < 64; ++i) {
        reverse_[alphabet_[i]] = static_cast<unsigned char>(i);
    }
    reverse_['='] = kPad;
}

void Encoding64::EncodeB64(const QByteArray& FileIn, QByteArray& out) const {
    const qsizetype n = FileIn.size();
    if (n == 0) {
        throw CorvaneError("Encoding64: EncodeB64", "Nessun dato da codificare.");
    }
    const qsizetype r = n % 3;
    // Each started group of three bytes gives four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.resize((n + 2) / 3 * 4);

    const auto* in = reinterpret_cast<const unsigned char*>(FileIn.constData());
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    qsizetype i = 0;
    for (; i < n - r; i += 3) {
        const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
        *o++ = alphabet_[b0 >> 2];
        *o++ = alphabet_[((b0 & 3) << 4) | (b1 >> 4)];
        *o++ = alphabet_[((b1 & 15) << 2) | (b2 >> 6)];
        *o++ = alphabet_[b2 & 63];
    }
    // One byte left fills two digits, the second padded with zero bits: 65 gives 16 and 16, so
    // "QQ==".
    if (r == 1) {
        const unsigned b0 = in[i];
        *o++ = alphabet_[b0 >> 2];
        *o++ = alphabet_[(b0 & 3) << 4];
        *o++ = '=';
        *o++ = '=';
    } else if (r == 2) {
        // Two bytes left fill three digits: 65 and 66 give 16, 20 and 8, so "QUI=".
        const unsigned b0 = in[i], b1 = in[i + 1];
        *o++ = alphabet_[b0 >> 2];
        *o++ = alphabet_[((b0 & 3) << 4) | (b1 >> 4)];
        *o++ = alphabet_[(b1 & 15) << 2];
        *o++ = '=';
    }
}

void Encoding64::DecodeB64(const QByteArray& FileIn, QByteArray& out) const {
    static const char* const kSource = "Encoding64: DecodeB64";
    const qsizetype n = FileIn.size();
    if (n == 0) {
        throw CorvaneError(kSource, "Nessun dato da decodificare.");
    }
    const auto* in = reinterpret_cast<const unsigned char*>(FileIn.constData());
    const auto valueOf = [this](unsigned char code) {
        // Bytes past the end of the table count as invalid instead of being looked up.
        return code < reverse_.size() ? reverse_[code] : kInvalid;
    };
    const auto invalid = [] { return CorvaneError(kSource, "Testo Base64 non valido."); };
    if (n % 4 != 0) {
        throw invalid();
    }
    // n is at least 4 here, so both look-backs stay inside the input.
    const int p = in[n - 1] != '=' ? 0 : (in[n - 2] != '=' ? 1 : 2);

    // Validate before writing, so that bad text leaves `out` untouched.
    for (qsizetype i = 0; i < n - p; ++i) {
        // One comparison refuses foreign characters and a "=" before the final padding; it needs
        // kPad above the digit values and kInvalid not below kPad.
        if (valueOf(in[i]) >= kPad) {
            throw invalid();
        }
    }

    // 8 characters with one "=" give 8 / 4 * 3 - 1 = 5 bytes.
    out.resize(n / 4 * 3 - p);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    // A padded last group stays out of the loop, since its "=" has no digit value.
    const qsizetype fullGroups = p == 0 ? n : n - 4;
    qsizetype i = 0;
    for (; i < fullGroups; i += 4) {
        const unsigned q0 = reverse_[in[i]], q1 = reverse_[in[i + 1]], q2 = reverse_[in[i + 2]],
                       q3 = reverse_[in[i + 3]];
        *o++ = static_cast<unsigned char>((q0 << 2) | (q1 >> 4));
        *o++ = static_cast<unsigned char>(((q1 & 15) << 4) | (q2 >> 2));
        *o++ = static_cast<unsigned char>(((q2 & 3) << 6) | q3);
    }
    if (p > 0) {
        const unsigned q0 = reverse_[in[i]], q1 = reverse_[in[i + 1]];
        *o++ = static_cast<unsigned char>((q0 << 2) | (q1 >> 4));
        if (p == 1) {
            const unsigned q2 = reverse_[in[i + 2]];
            *o++ = static_cast<unsigned char>(((q1 & 15) << 4) | (q2 >> 2));
        }
    }
}

void Encoding64::Str2ByteArray(const QString& StringIn, QByteArray& ByteArray) const {
    ByteArray = platform::toAnsi(StringIn);
}
