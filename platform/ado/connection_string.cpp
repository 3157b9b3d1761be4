/*
 * Splits connection string text into key and value pairs, answers and edits them by key, and
 * writes them back as text. tokenize does the splitting for both users: parse keeps just its keys
 * and values, while maskPasswords also needs the recorded positions to overwrite passwords in the
 * text as it was written. quoted is the reverse of readEnclosed, so a value that is wrapped again
 * reads back the same. Repeated keys survive parsing in their order, and the lookups settle which
 * one counts. databaseKindOf stands apart and searches the raw text without splitting it.
 */
#include "platform/ado/connection_string.h"

#include <QStringList>

namespace platform::ado {

namespace {

// One "Key=Value" of the text, with where its value was written so that masking can
// replace it in place.
struct Token {
    QString key;
    QString value;
    qsizetype valueBegin = 0;  // the raw value as written, quotes included
    qsizetype valueEnd = 0;
    QChar quote;  // '"', '\'', '{' or null when the value was bare
};

// Reads a value opened by `open` at text[pos]; returns the unescaped value and leaves
// pos after the closing character (or at the end when it is missing).
QString readEnclosed(const QString& text, qsizetype& pos, QChar open) {
    // A quote closes itself, while an opening brace is closed by the other brace.
    const QChar close = open == u'{' ? QChar(u'}') : open;
    QString value;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text[pos];
        if (c == close) {
            // Two closing characters in a row stand for one inside the value: {a}}b} reads as a}b.
            // Both are skipped, so the second cannot end the value.
            if (pos + 1 < text.size() && text[pos + 1] == close) {
                value += close;
                pos += 2;
                continue;
            }
            ++pos;
            return value;
        }
        value += c;
        ++pos;
    }
    // Without a closing character the value runs to the end of the text, any ";" included.
    return value;
}

// Works in one pass, keeping pairs in written order, repeated keys included. For Pwd="a;b" the
// token has the key Pwd, the value a;b, valueBegin 4 and valueEnd 9, so the span covers both
// quotes and the ";" inside them does not split the pair.
QList<Token> tokenize(const QString& text) {
    QList<Token> tokens;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        while (pos < n && (text[pos].isSpace() || text[pos] == u';')) {
            ++pos;
        }
        if (pos >= n) {
            break;
        }
        const qsizetype keyBegin = pos;
        while (pos < n && text[pos] != u'=' && text[pos] != u';') {
            ++pos;
        }
        if (pos >= n || text[pos] == u';') {
            continue;  // a word without "=" carries nothing
        }
        Token token;
        token.key = text.mid(keyBegin, pos - keyBegin).trimmed();
        ++pos;  // '='
        while (pos < n && text[pos].isSpace() && text[pos] != u';') {
            ++pos;
        }
        token.valueBegin = pos;
        if (pos < n && (text[pos] == u'"' || text[pos] == u'\'' || text[pos] == u'{')) {
            token.quote = text[pos];
            token.value = readEnclosed(text, pos, token.quote);
            token.valueEnd = pos;
            while (pos < n && text[pos] != u';') {
                ++pos;  // anything after the closing quote is not part of the value
            }
        } else {
            while (pos < n && text[pos] != u';') {
                ++pos;
            }
            token.value = text.mid(token.valueBegin, pos - token.valueBegin).trimmed();
            // the raw span ends at the last non-blank character
            qsizetype end = pos;
            while (end > token.valueBegin && text[end - 1].isSpace()) {
                --end;
            }
            token.valueEnd = end;
        }
        // A pair with nothing before the "=" is dropped only here, once its value has been read,
        // so that the next round starts at the following pair.
        if (!token.key.isEmpty()) {
            tokens.append(token);
        }
    }
    return tokens;
}

// The key is lowered before the lookup, so entries of the list must be written in lower case to
// match.
bool isPasswordKey(const QString& key) {
    static const QStringList keys = {"password", "pwd", "jet oledb:database password",
                                     "jet oledb:new database password"};
    return keys.contains(key.toLower());
}

// Only the closing character is doubled: with a brace, a}b becomes {a}}b}, and an opening brace
// inside stays single, as readEnclosed expects.
QString quoted(const QString& value, QChar quote) {
    const QChar close = quote == u'{' ? QChar(u'}') : quote;
    QString escaped = value;
    escaped.replace(close, QString(2, close));
    return quote + escaped + close;
}

// The empty test comes first because front() and back() need at least one character.
bool needsBraces(const QString& value) {
    if (value.isEmpty()) {
        return false;
    }
    return value.contains(u';') || value.contains(u'{') || value.contains(u'}') ||
           value.contains(u'=') || value.front().isSpace() || value.back().isSpace();
}

// The mask has one length for all passwords, so masked text does not tell how long the password
// was.
const QString kMask = QStringLiteral("*****");

}  // namespace

// Positions and the kind of quote are not kept, so a parsed string written out again may be quoted
// differently from its source.
ConnectionString ConnectionString::parse(const QString& text) {
    ConnectionString result;
    for (const Token& token : tokenize(text)) {
        result.properties_.append({token.key, token.value});
    }
    return result;
}

// Searches from the back, so "Server=a;server=b" gives b. An absent key and a key with an empty
// value look the same here; contains tells them apart.
QString ConnectionString::value(const QString& key) const {
    for (auto it = properties_.crbegin(); it != properties_.crend(); ++it) {
        if (it->key.compare(key, Qt::CaseInsensitive) == 0) {
            return it->value;
        }
    }
    return {};
}

bool ConnectionString::contains(const QString& key) const {
    for (const ConnectionProperty& p : properties_) {
        if (p.key.compare(key, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// The first occurrence keeps its place and the spelling of its key, and later ones are removed:
// setting a to 9 in "a=1;b=2;A=3" leaves "a=9;b=2".
void ConnectionString::set(const QString& key, const QString& value) {
    bool replaced = false;
    for (qsizetype i = 0; i < properties_.size();) {
        if (properties_[i].key.compare(key, Qt::CaseInsensitive) == 0) {
            if (replaced) {
                properties_.removeAt(i);
                // The next property has moved into position i, so i must not advance or that
                // property would be skipped.
                continue;
            }
            properties_[i].value = value;
            replaced = true;
        }
        ++i;
    }
    if (!replaced) {
        properties_.append({key, value});
    }
}

void ConnectionString::remove(const QString& key) {
    // Every occurrence goes; if one stayed, value() would fall back to it.
    properties_.removeIf([&key](const ConnectionProperty& p) {
        return p.key.compare(key, Qt::CaseInsensitive) == 0;
    });
}

// Keys are written as they are and only values are braced: a password a;b comes out as PWD={a;b},
// which keeps its ";" from ending the pair.
QString ConnectionString::toOdbcString() const {
    QStringList parts;
    for (const ConnectionProperty& p : properties_) {
        parts << p.key + u'=' + (needsBraces(p.value) ? quoted(p.value, u'{') : p.value);
    }
    return parts.join(u';');
}

QString maskPasswords(const QString& connectionString) {
    QString result = connectionString;
    const QList<Token> tokens = tokenize(connectionString);
    // Replace from the end so that earlier positions stay valid.
    for (auto it = tokens.crbegin(); it != tokens.crend(); ++it) {
        QString replacement;
        if (isPasswordKey(it->key)) {
            if (it->value.isEmpty()) {
                // An empty password stays empty, so the masked text still shows that none was
                // given.
                continue;
            }
            replacement = kMask;
        } else if (it->key.compare(u"Extended Properties", Qt::CaseInsensitive) == 0) {
            // The value is a connection string itself, so it is masked by the same rules. The
            // recursion ends because the inner text is shorter than the one around it.
            const QString inner = maskPasswords(it->value);
            if (inner == it->value) {
                continue;
            }
            // The inner text was unescaped when read, so it needs its own quote and the doubling
            // again. Otherwise a quote inside it would end the value early.
            replacement = it->quote.isNull() ? inner : quoted(inner, it->quote);
        } else {
            continue;
        }
        // The span includes the quotes, so Pwd="a b" becomes Pwd=***** without them.
        result.replace(it->valueBegin, it->valueEnd - it->valueBegin, replacement);
    }
    return result;
}

// The tests run in order and the first match decides. They look at the whole text rather than at
// the Provider value, so the dot after SQLOLEDB is required, and blanks around the "=" before
// MSDAORA prevent a match.
QString databaseKindOf(const QString& connectionString) {
    if (connectionString.contains(u"SQLOLEDB.", Qt::CaseInsensitive)) {
        return QStringLiteral("SQL SERVER");
    }
    if (connectionString.contains(u"Microsoft.Jet.OLEDB.4", Qt::CaseInsensitive)) {
        return QStringLiteral("ACCESS");
    }
    if (connectionString.contains(u"Provider=MSDAORA", Qt::CaseInsensitive)) {
        return QStringLiteral("ORACLE");
    }
    return QStringLiteral("OTHER");
}

}  // namespace platform::ado
