#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The part of the text driver's schema.ini format that the sync engine writes and reads:
// one section per text file, named after the file, holding
//   ColNameHeader=True|False
//   Format=TabDelimited | CSVDelimited | Delimited(c) | FixedLength
//   CharacterSet=ANSI | UTF-8
//   DecimalSymbol=c
//   DateTimeFormat=pattern   (yyyy mm dd hh nn ss; "mm" after "hh" is minutes)
//   ColN=name type [Width n] (name plain or in double quotes; N counts fields from 1)
// The type words are Text, Memo, Short, Integer, Long, Byte, Single, Double, Currency,
// DateTime, Date and Bit (letter case aside).
namespace platform::jet {

enum class TextFormat { TabDelimited, CsvDelimited, Delimited, FixedLength };

enum class TextFieldType { Text, Memo, Short, Long, Byte, Single, Double, Currency, DateTime, Bit };

struct TextField {
    QString name;
    TextFieldType type = TextFieldType::Text;
    int width = 0;  // characters; required for every field of a fixed-length file
};

struct TextTableSchema {
    QString fileName;  // the section's name
    bool columnNameHeader = false;
    TextFormat format = TextFormat::TabDelimited;
    QChar delimiter = QLatin1Char('\t');  // of the delimited formats
    bool utf8 = false;                    // CharacterSet: ANSI (Windows-1252) unless UTF-8
    QChar decimalSymbol = QLatin1Char('.');
    QString dateTimeFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    QList<TextField> fields;  // in file order
};

// The section of `fileName` (letter case aside) in the text of a schema.ini; nullopt, with
// the reason in error, when there is none or it cannot be read.
std::optional<TextTableSchema> parseSchemaSection(const QString& iniText, const QString& fileName,
                                                  QString* error = nullptr);

// Likewise from the file at iniPath (Windows-1252 text).
std::optional<TextTableSchema> readSchemaIni(const QString& iniPath, const QString& fileName,
                                             QString* error = nullptr);

enum class SchemaWrite {
    ReplaceFile,     // the file is ours: it holds this one section afterwards
    ReplaceSection,  // the file may describe other files too: only this section changes
};

// Writes a section (its lines, the "[name]" line first) to the schema.ini at iniPath,
// each line ending in CR LF, in Windows-1252. With ReplaceSection an existing file keeps
// every other section as it was. The file is replaced in one rename: a failure leaves the
// old file as it was.
bool writeSchemaSection(const QString& iniPath, const QStringList& sectionLines, SchemaWrite mode,
                        QString* error = nullptr);

}  // namespace platform::jet
