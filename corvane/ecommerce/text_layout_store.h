#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "corvane/ecommerce/text_layout_checks.h"

// The stored text layouts of the e-commerce tables: one row of PRG_TxtCampi per web column
// (where it lies in the file, its text-driver type) and one row of PRG_TxtSpecification
// per table (folder, header line, decimal separator, format), in the configuration
// database.

struct TextFileSettings {
    QString path;
    bool header = false;
    QString decimal = QStringLiteral(",");
    // "FixedLength", "TabDelimited", "CSVDelimited" or "Delimited(" + separator + ")".
    QString format = QStringLiteral("TabDelimited");
};

// The format of a delimited layout: the custom separator when one is ticked, else "Tab" or
// ",". An empty result when the separator cannot be one (none, or a quote of either kind).
QString DelimitedFormat(bool custom, const QString& customSeparator, const QString& delimiter);

// What a stored format gives back to the separator controls.
struct DelimiterChoice {
    bool custom = false;
    QString customSeparator;
    QString delimiter;  // "Tab" or ","; empty when the format names neither
};
std::optional<DelimiterChoice> DelimiterOfFormat(const QString& format);

// Stores the layout of `table` (checked rows, see ValidateLayoutGrid) with its file
// settings, in one transaction: the column rows of the other layout kind keep their
// values, a column without a row yet gets one with its type from the table's own model
// entry. False, with the reason in `error`, when anything fails; nothing is then changed.
bool StoreTextLayout(const QString& table, LayoutKind kind, const QList<LayoutRow>& rows,
                     const TextFileSettings& settings, QString& error);

// The stored layout of `table` in the grid's shape, sorted by position (absent columns
// first); nullopt when the table has none.
std::optional<QList<LayoutRow>> LoadTextLayout(const QString& table, LayoutKind kind);

// The stored file settings of the first of `tables` that has them, in the order given.
std::optional<TextFileSettings> LoadTextFileSettings(const QStringList& tables);

// The default layout of a table without a stored one: every column of its model entry,
// none in the file.
QList<LayoutRow> DefaultTextLayout(const QString& table);
