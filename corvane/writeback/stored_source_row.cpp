/*
 * Reads rows of the source table back and turns their values into the form the local copy stores,
 * so that the two can be compared. Each request is a web row's values: buildRowRead makes the
 * statement from them, and the fields found pass through form_ by column position. A batch joins
 * many such reads into one statement, hands the rows found to their requests by the text of the
 * stored key, and reads singly those it could not match. A row that is not found or cannot be
 * converted comes back as nullopt.
 */
#include "corvane/writeback/stored_source_row.h"

#include <QHash>
#include <algorithm>

#include "corvane/shared/errors.h"
#include "platform/ado/ado_error.h"
#include "platform/ado/recordset.h"

namespace {

// Keeps the order of the context's columns, because form_ is later asked by that same position.
StoredForm storedFormOf(const QList<WriteBackColumn>& columns) {
    QList<SyncColumn> stored;
    QList<bool> isKey;
    for (const WriteBackColumn& c : columns) {
        stored.append(SyncColumn{c.webName, static_cast<int>(c.type), c.definedSize});
        isKey.append(c.isKey);
    }
    return StoredForm(stored, isKey);
}

}  // namespace

StoredSourceRow::StoredSourceRow(const RowStatementContext& context)
    : context_(context), form_(storedFormOf(context.columns)) {}

std::optional<QVariantList> StoredSourceRow::storedRow(const platform::ado::Recordset& rows) const {
    // Fields are matched to columns by position alone, so a result of another width cannot be
    // converted.
    if (rows.FieldCount() != static_cast<int>(context_.columns.size())) {
        return std::nullopt;
    }
    QVariantList stored;
    try {
        for (int i = 0; i < rows.FieldCount(); ++i) {
            const platform::ado::Field& field = rows.Fields(i);
            const std::optional<QVariant> value = form_.ofField(i, field.Type(), field.Value());
            if (!value) {
                // One value without a stored form gives up the whole row; a partly converted row
                // is never returned.
                return std::nullopt;
            }
            stored.append(*value);
        }
    } catch (const platform::ado::Error&) {
        return std::nullopt;
    }
    return stored;
}

// Converts the key parts of a request as storedRow converts those of a row found, so that both
// give the same key text.
std::optional<QVariantList> StoredSourceRow::storedKey(const QVariantList& values) const {
    QVariantList key;
    for (int i = 0; i < context_.columns.size(); ++i) {
        if (context_.columns[i].isKey) {
            const std::optional<QVariant> value = form_.of(i, values.value(i));
            if (!value) {
                return std::nullopt;
            }
            key.append(*value);
        }
    }
    return key;
}

std::optional<QVariantList> StoredSourceRow::read(const QSqlDatabase& source,
                                                  const QVariantList& values) const {
    RowStatement read;
    try {
        // The key bound: as a literal a source may take a backslash in it for an escape.
        read = buildRowRead(context_, values);
    } catch (const CorvaneError&) {
        return std::nullopt;
    }
    platform::ado::Recordset rows;
    // A failed statement and a missing row give the same nullopt; the caller cannot tell them
    // apart here.
    if (!rows.Open(read.sql, source, read.values, read.types) || rows.Eof()) {
        return std::nullopt;
    }
    return storedRow(rows);
}

QList<std::optional<QVariantList>> StoredSourceRow::readAll(const QSqlDatabase& source,
                                                            const QList<QVariantList>& rows,
                                                            bool* failed) const {
    constexpr qsizetype kRowsPerStatement = 100;
    QList<std::optional<QVariantList>> stored(rows.size());
    QList<qsizetype> alone;  // rows to read one by one
    // The rows' reads all begin so (buildRowRead): the key condition follows.
    QStringList names;
    for (const WriteBackColumn& column : context_.columns) {
        names.append(context_.style.columnName(column.sourceName));
    }
    const QString head = QStringLiteral("Select ") + names.join(QStringLiteral(", ")) +
                         QStringLiteral(" from ") + context_.table + QStringLiteral(" where ");
    for (qsizetype first = 0; first < rows.size(); first += kRowsPerStatement) {
        // With 250 rows the batches are 0-99, 100-199 and 200-249.
        const qsizetype end = std::min(rows.size(), first + kRowsPerStatement);
        // One statement: the rows' key conditions joined by OR, each as the row's own read
        // writes it.
        QStringList conditions;
        QVariantList values;
        QList<platform::ado::DataType> types;
        QHash<QString, QList<qsizetype>> byKey;  // a stored key's text -> its rows
        for (qsizetype r = first; r < end; ++r) {
            RowStatement read;
            try {
                read = buildRowRead(context_, rows[r]);
            } catch (const CorvaneError&) {
                continue;  // no literal for its key: the row is not read
            }
            const std::optional<QVariantList> key = storedKey(rows[r]);
            // The condition is cut out by the length of head, so a statement that begins otherwise
            // is read alone.
            if (!key || !read.sql.startsWith(head)) {
                alone.append(r);
                continue;
            }
            conditions.append(QLatin1Char('(') + read.sql.mid(head.size()) + QLatin1Char(')'));
            // Values and types are appended in the order of the conditions, which keeps each bound
            // value at its own placeholder.
            values += read.values;
            types += read.types;
            // Requests with the same key share one entry, and each of them receives the row found.
            byKey[keyText(*key)].append(r);
        }
        if (conditions.isEmpty()) {
            continue;
        }
        platform::ado::Recordset found;
        if (!found.Open(head + conditions.join(QStringLiteral(" OR ")), source, values, types)) {
            // The flag is only ever set, so the caller must clear it first. The batched requests
            // stay nullopt without a single read, and the next batch still runs.
            if (failed) {
                *failed = true;
            }
            continue;
        }
        for (; !found.Eof(); found.MoveNext()) {
            const std::optional<QVariantList> row = storedRow(found);
            const std::optional<QVariantList> key = row ? std::optional(keyOf(*row)) : std::nullopt;
            for (const qsizetype r : key ? byKey.value(keyText(*key)) : QList<qsizetype>{}) {
                if (!stored[r]) {
                    stored[r] = row;  // the first, as a row's own read takes it
                }
            }
        }
        // The loop also ends when fetching breaks off; rows matched before that are kept.
        if (!found.LastError().isEmpty() && failed) {
            *failed = true;
        }
        // The source may compare keys more loosely than keyText: asked for 'abc' it may return
        // 'ABC', which matches no entry here, so the row's own read decides.
        for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
            for (const qsizetype r : it.value()) {
                if (!stored[r]) {
                    alone.append(r);
                }
            }
        }
    }
    for (const qsizetype r : alone) {
        stored[r] = read(source, rows[r]);
    }
    return stored;
}

QVariantList StoredSourceRow::keyOf(const QVariantList& stored) const {
    QVariantList key;
    for (int i = 0; i < context_.columns.size(); ++i) {
        if (context_.columns[i].isKey) {
            key.append(stored.value(i));
        }
    }
    return key;
}

// The type number keeps a number 5 apart from a text "5", and the closing separator keeps the
// parts "a","bc" apart from "ab","c".
QString StoredSourceRow::keyText(const QVariantList& key) {
    // Type and value of each part: a key's parts as the local copy would store them.
    QString text;
    for (const QVariant& part : key) {
        text += QString::number(part.typeId()) + QLatin1Char(':') +
                (part.isNull() ? QStringLiteral("~") : part.toString()) + QChar(0x1f);
    }
    return text;
}
