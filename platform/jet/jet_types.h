#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "platform/ado/ado_types.h"

// Column types of the configuration databases. A column is declared with a Jet type word
// ("text(50)", "memo", "long" ...); the file keeps that word first, so the catalog can
// report the Jet type, and adds a second word where SQLite's affinity rules would otherwise
// store values differently from Jet (a memo holding "007" must keep the text "007").
// The one table behind these functions is in jet_types.cpp.
namespace platform::jet {

struct ColumnType {
    QString jetWord;       // the word as the statement wrote it: "text", "Memo", "LONG"
    QList<int> arguments;  // what stood in parentheses: a size, or precision and scale
    ado::DataType adoType = ado::adEmpty;
    int definedSize = 0;  // characters or bytes for sized types, 0 for all others
};

// The Jet type a word names, with its parenthesized arguments; nullopt when the word is not
// a Jet type word. Letter case does not matter.
std::optional<ColumnType> jetType(const QString& word, const QList<int>& arguments = {});

// The declared type written to the file for a Jet type: "text(50)", "memo text",
// "longbinary blob", "decimal(18,4)".
QString declaredType(const ColumnType& type);

// The type of a column from the declared type stored in the file. Declared types that do
// not start with a Jet word (tables made by plain SQLite statements) are reported by their
// SQLite affinity: integer as long, text as memo (with a size: text of that size), real as
// double, blob or none as long binary, numeric as numeric.
ColumnType columnTypeFromDeclared(const QString& declared);

}  // namespace platform::jet
