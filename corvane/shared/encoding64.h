#pragma once

#include <QByteArray>
#include <QString>
#include <array>

// Base64 (RFC 4648, section 4: "A"-"Z", "a"-"z", "0"-"9", "+", "/", "=" padding, no line
// breaks) of byte arrays, the form binary content takes in the web requests. Create one
// object per request; it holds only its two look-up tables.
class Encoding64 {
  public:
    Encoding64();

    // Fills `out` with the Base64 text of `FileIn` (4 characters per started group of
    // three bytes). Raises CorvaneError for an empty `FileIn`.
    void EncodeB64(const QByteArray& FileIn, QByteArray& out) const;

    // Fills `out` with the bytes of the Base64 text `FileIn`. Raises CorvaneError for an
    // empty text and for text that is not Base64 of that form (a length that is not a
    // multiple of 4, a character outside the alphabet, "=" other than at the end).
    void DecodeB64(const QByteArray& FileIn, QByteArray& out) const;

    // `ByteArray` becomes `StringIn` in the Windows-1252 code page, one byte per character
    // ("?" for a character the code page cannot hold); the empty text gives no bytes.
    void Str2ByteArray(const QString& StringIn, QByteArray& ByteArray) const;

  private:
    static constexpr unsigned char kPad = 64;       // reverse value of "="
    static constexpr unsigned char kInvalid = 255;  // reverse value of any other code

    std::array<unsigned char, 64> alphabet_{};
    std::array<unsigned char, 234> reverse_{};  // by character code 0..233
};
