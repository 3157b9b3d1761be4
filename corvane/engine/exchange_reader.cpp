/*
 * Parses the exchange file byte by byte into rows of optional strings. next() drives everything:
 * it takes bytes through take() and peek(), and these call fill() to load another block when the
 * current one is used up. open() must succeed before the first next(). After a damaged line the
 * position stays where parsing stopped, so a caller should not go on reading after a false.
 */
#include "corvane/engine/exchange_reader.h"

#include "platform/codec/cp1252.h"

namespace {
constexpr qint64 kBlock = 1 << 20;
}

bool ExchangeFileReader::open(QString* error) {
    file_.setFileName(path_);
    if (!file_.open(QIODevice::ReadOnly)) {
        *error = path_ + QStringLiteral(": ") + file_.errorString();
        return false;
    }
    return true;
}

bool ExchangeFileReader::fill() {
    // A new block replaces the old one only when each of its bytes has been taken, so a CR LF or
    // an escape split between two blocks is read like any other.
    if (position_ < buffer_.size()) {
        return true;
    }
    buffer_ = file_.read(kBlock);
    position_ = 0;
    return !buffer_.isEmpty();
}

int ExchangeFileReader::peek() {
    // The cast keeps byte 0xFF as 255; as a signed char it would be -1 and pass for the end of the
    // file.
    return fill() ? static_cast<unsigned char>(buffer_[position_]) : -1;
}

int ExchangeFileReader::take() {
    const int c = peek();
    if (c >= 0) {
        ++position_;
    }
    return c;
}

bool ExchangeFileReader::next(QList<std::optional<QString>>& fields, QString* error) {
    fields.clear();
    error->clear();
    auto damaged = [&](const char* what) {
        *error = QStringLiteral("%1: line %2: %3").arg(path_).arg(line_).arg(QLatin1String(what));
        return false;
    };
    // Blank lines carry no row.
    while (peek() == '\r' || peek() == '\n') {
        if (take() == '\n') {
            ++line_;
        }
    }
    if (peek() < 0) {
        return false;
    }
    // Counted before the fields are parsed, so that an error names the line being read, the first
    // being 1.
    ++line_;
    QByteArray value;
    while (true) {
        int c = take();
        if (c == '\r' || c == '\n') {
            // CR LF, a lone CR and a lone LF each end the row. The LF of a pair is taken here, or
            // the blank-line loop of the next call would count it as one more line.
            if (c == '\r' && peek() == '\n') {
                take();
            }
            return !fields.isEmpty() || damaged("a line without fields");
        }
        if (c < 0) {
            // The last row may lack its line break, provided it has at least one field.
            return !fields.isEmpty() || damaged("a line without fields");
        }
        if (c == '\\') {
            if (take() != 'N' || take() != '\t') {
                return damaged("a field that is neither quoted nor \\N");
            }
            fields.append(std::nullopt);
            continue;
        }
        if (c != '"') {
            return damaged("a field that is neither quoted nor \\N");
        }
        value.clear();
        while (true) {
            c = take();
            if (c < 0) {
                return damaged("a quoted field without its closing quote");
            }
            if (c == '"') {
                break;
            }
            if (c == '\\') {
                c = take();
                switch (c) {
                    case 't':
                        c = '\t';
                        break;
                    case 'n':
                        c = '\n';
                        break;
                    case 'r':
                        c = '\r';
                        break;
                    case '0':
                        c = 0;
                        break;
                    case -1:
                        return damaged("a quoted field without its closing quote");
                    // Any other escaped byte stands for itself: this covers the backslash, the
                    // double quote and the real tab that appendEscapedText writes after a
                    // backslash.
                    default:
                        break;
                }
            } else if (c == '\n') {
                ++line_;
            }
            value.append(static_cast<char>(c));
        }
        if (take() != '\t') {
            return damaged("a quoted field not followed by a TAB");
        }
        // Decoding waits until the escapes are resolved. Working on bytes is sound because
        // Windows-1252 uses one byte per character, so a quote or backslash byte is never part of
        // another one.
        fields.append(platform::fromAnsi(value));
    }
}
