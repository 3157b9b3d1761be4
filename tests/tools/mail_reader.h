#pragma once

#include <QByteArray>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// A mail as a mail reader shows it, read from what the SMTP server received after "data"
// (each character one byte, as the test server keeps it). The reader trusts only what the
// mail declares: a text without a charset is US-ASCII, and a byte it cannot show is shown as
// U+FFFD, as readers show it. `faults` lists what a strict reader or a server would refuse.
struct ReadMail {
    QMap<QString, QString> headers;  // by lower-case name, unfolded and decoded
    QString body;
    QStringList faults;

    QString header(const char* name) const { return headers.value(QString::fromLatin1(name)); }
};

namespace mail_reader {

inline QString shownText(const QByteArray& bytes, const QString& charset) {
    if (charset.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0) {
        return QString::fromUtf8(bytes);
    }
    QString shown;
    for (const char byte : bytes) {
        shown += static_cast<unsigned char>(byte) < 0x80 ? QChar(QLatin1Char(byte))
                                                         : QChar(QChar::ReplacementCharacter);
    }
    return shown;
}

// The encoded words of a header value decoded, the blanks between two of them dropped.
inline QString decodedHeader(const QString& value) {
    static const QRegularExpression word(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
    static const QRegularExpression between(QStringLiteral("(\\?=)[ \\t]+(=\\?)"));
    QString joined = value;
    joined.replace(between, QStringLiteral("\\1\\2"));
    QString shown;
    qsizetype done = 0;
    for (auto it = word.globalMatch(joined); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        shown += shownText(joined.mid(done, match.capturedStart() - done).toLatin1(), {});
        const QByteArray text = match.captured(3).toLatin1();
        const QByteArray bytes =
            match.captured(2).toUpper() == QLatin1String("B")
                ? QByteArray::fromBase64(text)
                : QByteArray::fromPercentEncoding(QByteArray(text).replace('_', ' '), '=');
        shown += shownText(bytes, match.captured(1));
        done = match.capturedEnd();
    }
    return shown + shownText(joined.mid(done).toLatin1(), {});
}

inline QString parameter(const QString& contentType, const QString& name) {
    const QRegularExpression find(
        QStringLiteral(";\\s*") + name + QStringLiteral("=\"?([^\";]+)\"?"),
        QRegularExpression::CaseInsensitiveOption);
    return find.match(contentType).captured(1).trimmed();
}

inline QByteArray decodedBody(const QByteArray& body, const QString& encoding) {
    const QString lower = encoding.trimmed().toLower();
    if (lower == QLatin1String("quoted-printable")) {
        return QByteArray::fromPercentEncoding(QByteArray(body).replace("=\r\n", ""), '=');
    }
    if (lower == QLatin1String("base64")) {
        return QByteArray::fromBase64(body);
    }
    return body;
}

}  // namespace mail_reader

inline ReadMail readMail(const QString& received) {
    ReadMail read;
    QStringList lines = received.split(QStringLiteral("\r\n"));
    // The server takes away the "." it stuffed before a line that starts with one.
    for (QString& line : lines) {
        if (line.startsWith(u'.')) {
            line.remove(0, 1);
        }
    }
    const qsizetype blank = lines.indexOf(QString());
    const QStringList headerLines = lines.mid(0, blank);
    QString lastName;
    for (const QString& line : headerLines) {
        if (line.size() > 78) {
            read.faults << QStringLiteral("header line longer than 78: ") + line;
        }
        if (line.startsWith(u' ') || line.startsWith(u'\t')) {
            read.headers[lastName] += line;
            continue;
        }
        lastName = line.section(u':', 0, 0).toLower();
        read.headers[lastName] = line.section(u':', 1).mid(1);
    }
    for (auto it = read.headers.begin(); it != read.headers.end(); ++it) {
        *it = mail_reader::decodedHeader(*it);
    }
    for (const QChar c : received) {
        if (c.unicode() > 0x7f) {
            read.faults << QStringLiteral("8-bit byte with no 8-bit transport agreed");
            break;
        }
    }
    const QString contentType = read.header("content-type");
    const QByteArray body = lines.mid(blank + 1).join(QStringLiteral("\r\n")).toLatin1();
    read.body = mail_reader::shownText(
        mail_reader::decodedBody(body, read.header("content-transfer-encoding")),
        read.header("mime-version").isEmpty()
            ? QString()
            : mail_reader::parameter(contentType, QStringLiteral("charset")));
    return read;
}
