#include "corvane/tools/mail_mime.h"

#include <QStringList>

namespace corvane::tools {
namespace {

const QString kMimeLineEnd = QStringLiteral("\r\n");
// The longest header line a mail should carry, its CR LF apart.
constexpr qsizetype kHeaderLineLimit = 78;
// The UTF-8 bytes of one encoded word: 48 base64 characters, a word of 60 that fits a line
// beside any field name this mail uses.
constexpr qsizetype kEncodedWordBytes = 36;
// The longest body line, its soft break's "=" included.
constexpr qsizetype kBodyLineLimit = 76;

bool isPrintableAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
            return false;
        }
    }
    return true;
}

QString encodedWord(const QByteArray& utf8) {
    return QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(utf8.toBase64()) +
           QStringLiteral("?=");
}

// `text` as encoded words, each of whole characters: a reader decodes each word on its own.
QStringList encodedWords(const QString& text) {
    QStringList words;
    QByteArray pending;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QByteArray character = text.mid(i, pair ? 2 : 1).toUtf8();
        if (!pending.isEmpty() && pending.size() + character.size() > kEncodedWordBytes) {
            words << encodedWord(pending);
            pending.clear();
        }
        pending += character;
        i += pair ? 2 : 1;
    }
    if (!pending.isEmpty()) {
        words << encodedWord(pending);
    }
    return words;
}

// The field with its tokens separated by blanks, a line broken before a token that would
// pass the limit. A reader unfolds the break back into the blank, and drops the blank
// between two encoded words.
QString folded(const QString& name, const QStringList& tokens) {
    QString field = name + QLatin1Char(':');
    qsizetype lineLength = field.size();
    bool lineHasToken = false;
    for (const QString& token : tokens) {
        if (lineHasToken && lineLength + 1 + token.size() > kHeaderLineLimit) {
            field += kMimeLineEnd;
            lineLength = 0;
        }
        field += QLatin1Char(' ') + token;
        lineLength += 1 + token.size();
        lineHasToken = true;
    }
    return field + kMimeLineEnd;
}

// Whether `value` travels as written after "name: ": a text a reader would not take for an
// encoded word, on one line.
bool travelsAsWritten(const QString& name, const QString& value) {
    return isPrintableAscii(value) && !value.contains(QStringLiteral("=?")) &&
           name.size() + 2 + value.size() <= kHeaderLineLimit;
}

QString qpEscape(unsigned char byte) {
    return QStringLiteral("=%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString MimeHeaderLines() {
    return QStringLiteral("MIME-Version: 1.0") + kMimeLineEnd +
           QStringLiteral("Content-Type: text/plain; charset=UTF-8") + kMimeLineEnd +
           QStringLiteral("Content-Transfer-Encoding: quoted-printable") + kMimeLineEnd;
}

QString TextHeaderField(const QString& name, const QString& value) {
    if (travelsAsWritten(name, value)) {
        return name + QStringLiteral(": ") + value + kMimeLineEnd;
    }
    return folded(name, encodedWords(value));
}

QString MailboxHeaderField(const QString& name, const QString& displayName,
                           const QString& address) {
    const QString quoted = QLatin1Char('"') + displayName + QLatin1Char('"');
    const bool quotable =
        isPrintableAscii(displayName) && !displayName.contains(QLatin1Char('"')) &&
        !displayName.contains(QLatin1Char('\\')) && travelsAsWritten(name, quoted);
    QStringList tokens = quotable ? QStringList{quoted} : encodedWords(displayName);
    tokens << QLatin1Char('<') + address + QLatin1Char('>');
    return folded(name, tokens);
}

QString QuotedPrintableLine(const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    QString encoded;
    qsizetype lineLength = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8.at(i));
        // A blank at the line's end would be dropped on the way: it is escaped there.
        const bool blank = byte == ' ' || byte == '\t';
        const bool literal =
            (byte >= 33 && byte <= 126 && byte != '=') || (blank && i + 1 < utf8.size());
        const QString piece =
            literal ? QString(QLatin1Char(static_cast<char>(byte))) : qpEscape(byte);
        if (lineLength + piece.size() > kBodyLineLimit - 1) {
            encoded += QLatin1Char('=') + kMimeLineEnd;
            lineLength = 0;
        }
        encoded += piece;
        lineLength += piece.size();
    }
    return encoded;
}

}  // namespace corvane::tools
