#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The web tables of the text model (`ebusstable` entries) with their columns, and the Jet
// column types of the configuration database that the model's MySQL type words become.

struct TextModelColumn {
    QString name;
    QString type;  // the MySQL type word as the model writes it
    QString size;
    bool key = false;  // a non-empty "key" attribute
};

// The columns of the first text-model entry named `table` (first attribute, trimmed, in
// lower case), in document order; nullopt when the model holds no such table. Raises
// CorvaneError when a column lacks its name or type; a missing size is empty.
std::optional<QList<TextModelColumn>> TextModelColumns(const QString& table);

// The column type for a MySQL type word and size (" VarChar(50)", " long ", " memo" ...,
// with the blanks the model's statements carry). Raises CorvaneError number 1 for a word it
// does not know or an empty one.
QString ConvertMySqlToAccesDataType(const QString& strType, const QString& strSize);

// The text driver's type word and width for a column of that column type: " Text Width "
// and the size for sized text, " Long", " Double", " DateTime" ..., " Memo" and 0 for
// long text.
std::pair<QString, int> GetTxtColumnType(const QString& columnType);
