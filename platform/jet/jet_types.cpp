#include "platform/jet/jet_types.h"

#include <QStringList>

#include <sqlite3.h>

namespace platform::jet {

namespace {

using namespace platform::ado;

// How the first parenthesized number of a type is read.
enum class Size {
    None,     // no size: the type has a fixed width or no limit
    Defined,  // the defined size in characters or bytes
};

struct TypeRow {
    const char* word;
    DataType type;
    Size size;
    int sizeWithoutArgument;   // the defined size when the statement gives none
    DataType typeWithoutSize;  // the type when no size is given (plain "text" is a memo)
    // A second word that gives SQLite the affinity Jet's storage needs; nullptr when the
    // Jet word already gives it ("text(50)" has text affinity, "double" real affinity).
    const char* affinityWord;
};

// Jet's type words and their synonyms. Text, memo and date columns get text affinity, so
// that "007" stays "007"; binary columns get blob affinity, so nothing is converted; the
// numeric types keep numeric affinity (or real, for the floating ones).
constexpr TypeRow kTypes[] = {
    {"text", adVarWChar, Size::Defined, 0, adLongVarWChar, nullptr},
    {"varchar", adVarWChar, Size::Defined, 255, adVarWChar, nullptr},
    {"char", adVarWChar, Size::Defined, 255, adVarWChar, nullptr},
    {"character", adVarWChar, Size::Defined, 255, adVarWChar, nullptr},
    {"nvarchar", adVarWChar, Size::Defined, 255, adVarWChar, nullptr},
    {"nchar", adVarWChar, Size::Defined, 255, adVarWChar, nullptr},
    {"string", adVarWChar, Size::Defined, 255, adVarWChar, "text"},
    {"alphanumeric", adVarWChar, Size::Defined, 255, adVarWChar, "text"},
    {"memo", adLongVarWChar, Size::None, 0, adLongVarWChar, "text"},
    {"note", adLongVarWChar, Size::None, 0, adLongVarWChar, "text"},
    {"longtext", adLongVarWChar, Size::None, 0, adLongVarWChar, nullptr},
    {"longchar", adLongVarWChar, Size::None, 0, adLongVarWChar, nullptr},
    {"ntext", adLongVarWChar, Size::None, 0, adLongVarWChar, nullptr},
    {"datetime", adDate, Size::None, 0, adDate, "text"},
    {"date", adDate, Size::None, 0, adDate, "text"},
    {"time", adDate, Size::None, 0, adDate, "text"},
    {"timestamp", adDate, Size::None, 0, adDate, "text"},
    {"bit", adBoolean, Size::None, 0, adBoolean, nullptr},
    {"yesno", adBoolean, Size::None, 0, adBoolean, nullptr},
    {"logical", adBoolean, Size::None, 0, adBoolean, nullptr},
    {"logical1", adBoolean, Size::None, 0, adBoolean, nullptr},
    {"boolean", adBoolean, Size::None, 0, adBoolean, nullptr},
    {"byte", adUnsignedTinyInt, Size::None, 0, adUnsignedTinyInt, nullptr},
    {"tinyint", adUnsignedTinyInt, Size::None, 0, adUnsignedTinyInt, nullptr},
    {"integer1", adUnsignedTinyInt, Size::None, 0, adUnsignedTinyInt, nullptr},
    {"short", adSmallInt, Size::None, 0, adSmallInt, nullptr},
    {"smallint", adSmallInt, Size::None, 0, adSmallInt, nullptr},
    {"integer2", adSmallInt, Size::None, 0, adSmallInt, nullptr},
    {"long", adInteger, Size::None, 0, adInteger, nullptr},
    {"integer", adInteger, Size::None, 0, adInteger, nullptr},
    {"int", adInteger, Size::None, 0, adInteger, nullptr},
    {"integer4", adInteger, Size::None, 0, adInteger, nullptr},
    {"counter", adInteger, Size::None, 0, adInteger, nullptr},
    {"autoincrement", adInteger, Size::None, 0, adInteger, nullptr},
    // A 64-bit whole number: SQLite keeps one in any integer column, the web needs its BIGINT.
    {"bigint", adBigInt, Size::None, 0, adBigInt, nullptr},
    {"int8", adBigInt, Size::None, 0, adBigInt, nullptr},
    {"integer8", adBigInt, Size::None, 0, adBigInt, nullptr},
    // Only Jet's own words for a single make one. SQLite keeps every value of a `real` or
    // `float4` column as an 8-byte double, which a single would round to 7 digits.
    {"single", adSingle, Size::None, 0, adSingle, "real"},
    {"ieeesingle", adSingle, Size::None, 0, adSingle, "real"},
    {"real", adDouble, Size::None, 0, adDouble, nullptr},
    {"float4", adDouble, Size::None, 0, adDouble, nullptr},
    {"double", adDouble, Size::None, 0, adDouble, nullptr},
    {"ieeedouble", adDouble, Size::None, 0, adDouble, nullptr},
    {"float", adDouble, Size::None, 0, adDouble, nullptr},
    {"float8", adDouble, Size::None, 0, adDouble, nullptr},
    {"number", adDouble, Size::None, 0, adDouble, "real"},
    {"currency", adCurrency, Size::None, 0, adCurrency, nullptr},
    {"money", adCurrency, Size::None, 0, adCurrency, nullptr},
    {"decimal", adNumeric, Size::None, 0, adNumeric, nullptr},
    {"numeric", adNumeric, Size::None, 0, adNumeric, nullptr},
    {"dec", adNumeric, Size::None, 0, adNumeric, nullptr},
    {"binary", adBinary, Size::Defined, 255, adBinary, "blob"},
    {"varbinary", adVarBinary, Size::Defined, 255, adVarBinary, "blob"},
    {"longbinary", adLongVarBinary, Size::None, 0, adLongVarBinary, "blob"},
    {"image", adLongVarBinary, Size::None, 0, adLongVarBinary, "blob"},
    {"oleobject", adLongVarBinary, Size::None, 0, adLongVarBinary, "blob"},
    {"general", adLongVarBinary, Size::None, 0, adLongVarBinary, "blob"},
    {"guid", adGUID, Size::None, 0, adGUID, "blob"},
    {"uniqueidentifier", adGUID, Size::None, 0, adGUID, "blob"},
};

const TypeRow* findRow(const QString& word) {
    for (const TypeRow& row : kTypes) {
        if (word.compare(QLatin1String(row.word), Qt::CaseInsensitive) == 0) {
            return &row;
        }
    }
    return nullptr;
}

QString unquoted(QString word) {
    if (word.size() >= 2 && ((word.front() == u'[' && word.back() == u']') ||
                             (word.front() == u'"' && word.back() == u'"') ||
                             (word.front() == u'`' && word.back() == u'`'))) {
        return word.mid(1, word.size() - 2);
    }
    return word;
}

struct DeclaredParts {
    QStringList words;
    QList<int> arguments;
};

// "memo text" -> {memo, text}, {}; "text (50)" -> {text}, {50}; "decimal(18, 4)" ->
// {decimal}, {18, 4}.
DeclaredParts splitDeclared(const QString& declared) {
    DeclaredParts parts;
    const qsizetype open = declared.indexOf(u'(');
    const QString head = open < 0 ? declared : declared.left(open);
    for (const QString& word : head.split(u' ', Qt::SkipEmptyParts)) {
        parts.words << unquoted(word.trimmed());
    }
    if (open >= 0) {
        const qsizetype close = declared.indexOf(u')', open);
        const QString inside = declared.mid(open + 1, close < 0 ? -1 : close - open - 1);
        for (const QString& piece : inside.split(u',')) {
            bool ok = false;
            const int value = piece.trimmed().toInt(&ok);
            if (ok) {
                parts.arguments << value;
            }
        }
    }
    return parts;
}

// SQLite's own rules for the affinity of a declared type, turned into the nearest Jet type.
ColumnType byAffinity(const QString& declared, const DeclaredParts& parts) {
    const QString upper = declared.toUpper();
    ColumnType type;
    type.jetWord = parts.words.value(0);
    type.arguments = parts.arguments;
    if (upper.contains(u"INT")) {
        // "unsigned big int", "big integer": SQLite's names of a 64-bit whole number
        type.adoType = upper.contains(u"BIG") ? adBigInt : adInteger;
    } else if (upper.contains(u"CHAR") || upper.contains(u"CLOB") || upper.contains(u"TEXT")) {
        if (parts.arguments.isEmpty()) {
            type.adoType = adLongVarWChar;
        } else {
            type.adoType = adVarWChar;
            type.definedSize = parts.arguments.front();
        }
    } else if (upper.contains(u"BLOB") || upper.trimmed().isEmpty()) {
        type.adoType = adLongVarBinary;
    } else if (upper.contains(u"REAL") || upper.contains(u"FLOA") || upper.contains(u"DOUB")) {
        type.adoType = adDouble;
    } else {
        type.adoType = adNumeric;
    }
    return type;
}

}  // namespace

std::optional<ColumnType> jetType(const QString& word, const QList<int>& arguments) {
    const TypeRow* row = findRow(word);
    if (row == nullptr) {
        return std::nullopt;
    }
    ColumnType type;
    type.jetWord = word;
    type.arguments = arguments;
    if (row->size == Size::Defined && !arguments.isEmpty()) {
        type.adoType = row->type;
        type.definedSize = arguments.front();
    } else {
        type.adoType = row->size == Size::Defined ? row->typeWithoutSize : row->type;
        type.definedSize = row->size == Size::Defined ? row->sizeWithoutArgument : 0;
    }
    return type;
}

QString declaredType(const ColumnType& type) {
    // "autoincrement" is one of SQLite's keywords; in brackets it is a plain word again
    const QByteArray word = type.jetWord.toUtf8();
    QString text = sqlite3_keyword_check(word.constData(), static_cast<int>(word.size()))
                       ? u'[' + type.jetWord + u']'
                       : type.jetWord;
    if (const TypeRow* row = findRow(type.jetWord); row != nullptr && row->affinityWord) {
        text += u' ' + QLatin1String(row->affinityWord);
    }
    if (!type.arguments.isEmpty()) {
        QStringList numbers;
        for (int argument : type.arguments) {
            numbers << QString::number(argument);
        }
        text += u'(' + numbers.join(u',') + u')';
    }
    return text;
}

ColumnType columnTypeFromDeclared(const QString& declared) {
    const DeclaredParts parts = splitDeclared(declared);
    if (!parts.words.isEmpty()) {
        if (auto type = jetType(parts.words.front(), parts.arguments)) {
            return *type;
        }
    }
    return byAffinity(declared, parts);
}

}  // namespace platform::jet
