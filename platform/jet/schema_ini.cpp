/*
 * Reads one file's section of a schema.ini into a TextTableSchema, and writes such a section back
 * without disturbing its neighbours. Reading goes from bytes to Windows-1252 text, to lines, to
 * the matching section, whose keys fill the schema one by one; the column lines are gathered by
 * number and checked once the section has ended. Writing works on raw lines and does not parse
 * their keys. Both directions recognise sections through isSectionLine and sectionName, so they
 * agree on where a section begins and ends.
 */
#include "platform/jet/schema_ini.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "platform/codec/cp1252.h"

#include "platform/jet/failure.h"

namespace platform::jet {

namespace {

bool isSectionLine(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

// Expects a line that isSectionLine accepted, as it strips the first and last character unseen: "
// [ a.txt ] " gives "a.txt".
QString sectionName(const QString& line) {
    const QString t = line.trimmed();
    return t.mid(1, t.size() - 2).trimmed();
}

// Several words share a type; note that "integer" means Short here, not Long. An unknown word
// gives nullopt, and parseColumn turns that into the error.
std::optional<TextFieldType> fieldType(const QString& word) {
    const QString w = word.toLower();
    if (w == QLatin1String("text") || w == QLatin1String("char"))
        return TextFieldType::Text;
    if (w == QLatin1String("memo") || w == QLatin1String("longchar"))
        return TextFieldType::Memo;
    if (w == QLatin1String("short") || w == QLatin1String("integer"))
        return TextFieldType::Short;
    if (w == QLatin1String("long"))
        return TextFieldType::Long;
    if (w == QLatin1String("byte"))
        return TextFieldType::Byte;
    if (w == QLatin1String("single") || w == QLatin1String("float"))
        return TextFieldType::Single;
    if (w == QLatin1String("double"))
        return TextFieldType::Double;
    if (w == QLatin1String("currency"))
        return TextFieldType::Currency;
    if (w == QLatin1String("datetime") || w == QLatin1String("date"))
        return TextFieldType::DateTime;
    if (w == QLatin1String("bit"))
        return TextFieldType::Bit;
    return std::nullopt;
}

// "name" type [Width n], or name type [Width n] with a name of one word.
std::optional<TextField> parseColumn(const QString& value, QString* error) {
    // The groups are 1 a quoted name, 2 a plain name, 3 the type and 4 the width. For "Birth date"
    // in quotes followed by Text Width 20, they hold Birth date, nothing, Text and 20. A width is
    // accepted only after a type.
    static const QRegularExpression form(
        QStringLiteral(
            R"re(^\s*(?:"([^"]*)"|(\S+))(?:\s+([A-Za-z]+)(?:\s+width\s+(\d+))?)?\s*$)re"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = form.match(value);
    if (!match.hasMatch()) {
        setError(error, QStringLiteral("schema.ini: cannot read the column \"%1\"").arg(value));
        return std::nullopt;
    }
    // A column declared without a type is read as text.
    const auto type = match.captured(3).isEmpty() ? std::optional(TextFieldType::Text)
                                                  : fieldType(match.captured(3));
    if (!type) {
        setError(error, QStringLiteral("schema.ini: unknown column type \"%1\" in \"%2\"")
                            .arg(match.captured(3), value));
        return std::nullopt;
    }
    TextField field;
    // The start offset is tested rather than the text, because a quoted name may be empty; a group
    // that took no part in the match has offset -1.
    field.name = match.capturedStart(1) >= 0 ? match.captured(1) : match.captured(2);
    field.type = *type;
    // Without a width the captured text is empty and converts to 0, which parseSchemaSection
    // refuses for fixed-length files.
    field.width = match.captured(4).toInt();
    return field;
}

bool applyFormat(const QString& value, TextTableSchema& schema, QString* error) {
    const QString v = value.trimmed();
    // Exactly one character must stand between the parentheses: "Delimited(;)" sets ';', while
    // "Delimited()" and "Delimited(ab)" end as unknown formats.
    static const QRegularExpression delimited(QStringLiteral(R"(^delimited\((.)\)$)"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (v.compare(QLatin1String("TabDelimited"), Qt::CaseInsensitive) == 0) {
        schema.format = TextFormat::TabDelimited;
        schema.delimiter = QLatin1Char('\t');
    } else if (v.compare(QLatin1String("CSVDelimited"), Qt::CaseInsensitive) == 0) {
        schema.format = TextFormat::CsvDelimited;
        schema.delimiter = QLatin1Char(',');
    } else if (v.compare(QLatin1String("FixedLength"), Qt::CaseInsensitive) == 0) {
        schema.format = TextFormat::FixedLength;
    } else if (const auto m = delimited.match(v); m.hasMatch()) {
        schema.format = TextFormat::Delimited;
        schema.delimiter = m.captured(1).at(0);
    } else {
        setError(error, QStringLiteral("schema.ini: unknown format \"%1\"").arg(value));
        return false;
    }
    return true;
}

}  // namespace

std::optional<TextTableSchema> parseSchemaSection(const QString& iniText, const QString& fileName,
                                                  QString* error) {
    // The pair CR LF stands first in the pattern so that it counts as one line break and not as
    // two with an empty line between.
    const QStringList lines = iniText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    qsizetype at = 0;
    // The search stops at the first section of that name; a later one with the same name is not
    // read.
    while (at < lines.size() &&
           !(isSectionLine(lines[at]) &&
             sectionName(lines[at]).compare(fileName.trimmed(), Qt::CaseInsensitive) == 0)) {
        ++at;
    }
    if (at == lines.size()) {
        setError(error, QStringLiteral("schema.ini: no section [%1]").arg(fileName));
        return std::nullopt;
    }
    TextTableSchema schema;
    schema.fileName = sectionName(lines[at]);
    // Keyed by the N of ColN, so the lines may come in any order. When a number occurs twice, the
    // later line replaces the earlier one.
    QMap<int, TextField> columns;
    for (++at; at < lines.size() && !isSectionLine(lines[at]); ++at) {
        const QString line = lines[at].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) {
            continue;
        }
        // The first '=' divides the line, so a value may contain one itself: "Format=Delimited(=)"
        // gives the value "Delimited(=)".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            setError(error, QStringLiteral("schema.ini: cannot read the line \"%1\"").arg(line));
            return std::nullopt;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1);
        // This key must be tested ahead of the ColN branch, since it starts with "Col" too and
        // would fail there for lack of a number. Values other than True count as False.
        if (key.compare(QLatin1String("ColNameHeader"), Qt::CaseInsensitive) == 0) {
            schema.columnNameHeader =
                value.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        } else if (key.compare(QLatin1String("Format"), Qt::CaseInsensitive) == 0) {
            if (!applyFormat(value, schema, error)) {
                return std::nullopt;
            }
        } else if (key.compare(QLatin1String("CharacterSet"), Qt::CaseInsensitive) == 0) {
            const QString set = value.trimmed();
            schema.utf8 = set.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 ||
                          set == QLatin1String("65001");
        } else if (key.compare(QLatin1String("DecimalSymbol"), Qt::CaseInsensitive) == 0) {
            // The line was trimmed as a whole, so a symbol consisting of a blank arrives here as
            // an empty value.
            if (value.isEmpty()) {
                setError(error, QStringLiteral("schema.ini: DecimalSymbol without a symbol"));
                return std::nullopt;
            }
            schema.decimalSymbol = value.at(0);
        } else if (key.compare(QLatin1String("DateTimeFormat"), Qt::CaseInsensitive) == 0) {
            schema.dateTimeFormat = value.trimmed();
        } else if (key.startsWith(QLatin1String("Col"), Qt::CaseInsensitive)) {
            bool ok = false;
            // "Col12" gives 12. Zero, a negative number or a key such as "Color" makes the section
            // unreadable instead of being skipped like other unused keys.
            const int number = key.mid(3).toInt(&ok);
            if (!ok || number < 1) {
                setError(error,
                         QStringLiteral("schema.ini: cannot read the line \"%1\"").arg(line));
                return std::nullopt;
            }
            auto field = parseColumn(value, error);
            if (!field) {
                return std::nullopt;
            }
            columns.insert(number, *field);
        }
        // Other keys of the format (MaxScanRows, TextDelimiter ...) are not used here.
    }
    // The keys are distinct and at least 1, so finding 1 up to the size of the map proves there is
    // no gap. With Col1 and Col3 the size is 2, and the missing Col2 is reported.
    for (int n = 1; n <= columns.size(); ++n) {
        if (!columns.contains(n)) {
            setError(error, QStringLiteral("schema.ini: [%1] has no Col%2").arg(fileName).arg(n));
            return std::nullopt;
        }
        const TextField& field = columns[n];
        // Widths are checked only now because the Format line may follow the column lines.
        if (schema.format == TextFormat::FixedLength && field.width <= 0) {
            setError(error,
                     QStringLiteral("schema.ini: [%1] Col%2 has no width").arg(fileName).arg(n));
            return std::nullopt;
        }
        schema.fields.append(field);
    }
    if (schema.fields.isEmpty()) {
        setError(error, QStringLiteral("schema.ini: [%1] declares no column").arg(fileName));
        return std::nullopt;
    }
    return schema;
}

std::optional<TextTableSchema> readSchemaIni(const QString& iniPath, const QString& fileName,
                                             QString* error) {
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(iniPath, file.errorString()));
        return std::nullopt;
    }
    return parseSchemaSection(platform::fromAnsi(file.readAll()), fileName, error);
}

bool writeSchemaSection(const QString& iniPath, const QStringList& sectionLines, SchemaWrite mode,
                        QString* error) {
    if (sectionLines.isEmpty() || !isSectionLine(sectionLines.first())) {
        setError(error, QStringLiteral("schema.ini: a section starts with its [name] line"));
        return false;
    }
    QStringList out;
    // If there is no file yet, ReplaceSection has nothing to preserve and writes just the new
    // section, as ReplaceFile does.
    if (mode == SchemaWrite::ReplaceSection && QFile::exists(iniPath)) {
        QFile old(iniPath);
        if (!old.open(QIODevice::ReadOnly)) {
            setError(error, QStringLiteral("%1: %2").arg(iniPath, old.errorString()));
            return false;
        }
        const QString name = sectionName(sectionLines.first());
        QStringList lines = platform::fromAnsi(old.readAll())
                                .split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        // A text that ends in a line break splits into one extra empty element. Without dropping
        // it, each rewrite would add a blank line at the end.
        if (!lines.isEmpty() && lines.last().isEmpty()) {
            lines.removeLast();
        }
        // skipping is true while the loop is inside an old copy of the section, placed once the
        // new lines are in. Lines ahead of the first section are kept, as skipping starts out
        // false.
        bool skipping = false;
        bool placed = false;
        for (const QString& line : lines) {
            if (isSectionLine(line)) {
                // The new section takes the place of the first match, and further sections of that
                // name are dropped: writing [a] over [a], [b], [a] leaves [a], [b]. Blank lines
                // and comments up to the next section line go with the old section.
                skipping = sectionName(line).compare(name, Qt::CaseInsensitive) == 0;
                if (skipping && !placed) {
                    out += sectionLines;
                    placed = true;
                }
            }
            if (!skipping) {
                out.append(line);
            }
        }
        if (!placed) {
            out += sectionLines;
        }
    } else {
        out = sectionLines;
    }
    // A new schema.ini describes exchange files and is the owner's only; one that was
    // there keeps the mode it had.
    const bool existed = QFileInfo::exists(iniPath);
    // QSaveFile collects the output in a temporary file, and commit() renames it over the target.
    // Leaving the function without a commit discards it.
    QSaveFile file(iniPath);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(iniPath, file.errorString()));
        return false;
    }
    QByteArray bytes;
    for (const QString& line : out) {
        bytes += platform::toAnsi(line);
        bytes += "\r\n";
    }
    // Set before the commit, so the new file already has the narrow mode when it appears under its
    // final name.
    if (!existed) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // A short write skips the commit, and the old file stays in place.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        setError(error, QStringLiteral("%1: %2").arg(iniPath, file.errorString()));
        return false;
    }
    return true;
}

}  // namespace platform::jet
