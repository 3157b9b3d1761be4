/*
 * Reads the translation data file into rows and gathers faults as it goes, so that one run reports
 * as many as possible. An unreadable file or invalid UTF-8 ends the reading at once, while faults
 * in single lines are noted and reading continues. Each data line is split at tabs, checked field
 * by field, unescaped and compared with the keys seen earlier. Rows with a bad field can still be
 * in the result, so callers must look at `errors` before they use `rows`.
 */
#include "corvane/resources/tools/translation_file.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

namespace resources::tools {

namespace {

const QStringList kHeader = {"NameForm", "ObjName", "ChildO", "Lang", "Capt", "Noi"};

// Width of the key columns of TranslateStrings.
constexpr int kKeyWidth = 40;

// Fields come from a split at tabs and cannot contain one, so joining with a tab keeps different
// keys apart. Lower case makes the duplicate check ignore letter case.
QString keyOf(const TranslationRow& row) {
    return QStringList{row.nameForm, row.objName, row.childO, row.lang}.join('\t').toLower();
}

}  // namespace

std::optional<QString> unescapeCapt(const QString& field, QString* error) {
    // Only the whole field counts as Null; \N inside longer text is an unknown escape. An empty
    // field gives an empty string, not Null.
    if (field == QLatin1String("\\N"))
        return std::nullopt;
    QString text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        // A backslash at the end of the field has no next character; the null QChar then falls to
        // the default case and is reported.
        const QChar next = i + 1 < field.size() ? field[i + 1] : QChar();
        switch (next.unicode()) {
            case 't':
                text += '\t';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case '\\':
                text += '\\';
                break;
            default:
                if (error)
                    *error = QStringLiteral("unknown escape \"\\%1\" in Capt").arg(next);
                // Returns the text decoded up to the fault, so a caller tells failure by `error`,
                // not by the result.
                return text;
        }
        // Steps over the character after the backslash. For the field a\\n this yields a, one
        // backslash and n, as the second backslash is not read as the start of another escape.
        ++i;
    }
    return text;
}

TranslationFile readTranslationFile(const QString& path) {
    TranslationFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.errors
            << QStringLiteral("%1: cannot read the file (%2)").arg(path, file.errorString());
        return result;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString content = utf8.decode(file.readAll());
    if (utf8.hasError()) {
        result.errors << QStringLiteral("%1: the file is not valid UTF-8").arg(path);
        return result;
    }

    auto fail = [&](int line, const QString& what) {
        result.errors << QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(what);
    };

    QHash<QString, int> firstLineOfKey;
    bool headerSeen = false;
    const QStringList lines = content.split('\n');
    for (int index = 0; index < lines.size(); ++index) {
        const int lineNumber = index + 1;
        QString line = lines[index];
        if (line.endsWith('\r'))
            line.chop(1);  // a file saved with CR LF line ends
        if (line.isEmpty() || line.startsWith('#'))
            continue;

        const QStringList fields = line.split('\t');
        if (!headerSeen) {
            headerSeen = true;
            // A wrong header is reported once and still counts as seen, so the lines after it are
            // checked as data.
            if (fields != kHeader)
                fail(lineNumber,
                     QStringLiteral("the header must be \"%1\"").arg(kHeader.join("<TAB>")));
            continue;
        }
        // The field count is settled before anything is indexed below. An empty Capt still needs
        // its tabs, as split keeps empty parts.
        if (fields.size() != kHeader.size()) {
            fail(lineNumber, QStringLiteral("%1 tab-separated fields instead of %2")
                                 .arg(fields.size())
                                 .arg(kHeader.size()));
            continue;
        }

        TranslationRow row;
        row.line = lineNumber;
        row.nameForm = fields[0];
        row.objName = fields[1];
        row.childO = fields[2];
        row.lang = fields[3];
        // Each bad key gets its own message, and the remaining checks still run on the same line.
        for (const QString& key : {row.nameForm, row.objName, row.childO}) {
            if (key.isEmpty() || key.size() > kKeyWidth || key.trimmed() != key)
                fail(lineNumber, QStringLiteral("key \"%1\" must be 1 to %2 characters without "
                                                "leading or trailing blanks")
                                     .arg(key)
                                     .arg(kKeyWidth));
        }
        if (row.lang != QLatin1String("italian") && row.lang != QLatin1String("english"))
            fail(lineNumber,
                 QStringLiteral("Lang \"%1\" must be italian or english").arg(row.lang));

        QString escapeError;
        row.capt = unescapeCapt(fields[4], &escapeError);
        if (!escapeError.isEmpty())
            fail(lineNumber, escapeError);

        bool isNumber = false;
        row.noi = fields[5].toInt(&isNumber);
        // toInt accepts blanks around a number, so " 5" would pass without the comparison with the
        // trimmed text.
        if (!isNumber || fields[5].trimmed() != fields[5])
            fail(lineNumber, QStringLiteral("Noi \"%1\" must be a whole number").arg(fields[5]));

        const QString key = keyOf(row);
        // A repeated key is left out of the rows, and the map keeps the first line, so a third
        // copy also points back to the first.
        if (const auto found = firstLineOfKey.constFind(key); found != firstLineOfKey.constEnd()) {
            fail(lineNumber, QStringLiteral("%1 / %2 / %3 / %4 is already given on line %5")
                                 .arg(row.nameForm, row.objName, row.childO, row.lang)
                                 .arg(found.value()));
            continue;
        }
        firstLineOfKey.insert(key, lineNumber);
        result.rows << row;
    }
    // Reached when the file is empty or holds only comments and blank lines.
    if (!headerSeen)
        fail(1, QStringLiteral("the header line is missing"));
    return result;
}

}  // namespace resources::tools
