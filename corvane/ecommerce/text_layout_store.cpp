/*
 * Keeps text layouts and file settings in the configuration database and turns delimiter choices
 * into stored format texts and back. Storing expects rows that ValidateLayoutGrid has normalised,
 * takes column types from the text model, and does all its writes in one transaction. Loading
 * gives the rows back in the same shape; when nothing is stored, the default layout can be built
 * from the model instead.
 */
#include "corvane/ecommerce/text_layout_store.h"

#include <QSqlError>
#include <QSqlQuery>

#include "corvane/ecommerce/text_model_tables.h"
#include "corvane/model/config_sql.h"
#include "corvane/shared/errors.h"
#include "platform/ado/connection.h"

using corvane::model::Locale;

namespace {

// Values are bound by position, so their order must follow the question marks in sql. A failed
// statement throws, which takes StoreTextLayout past its commit.
QSqlQuery run(const QString& sql, const QVariantList& values) {
    QSqlQuery query(Locale().Database());
    query.prepare(sql);
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        throw CorvaneError(corvane::model::kDatabaseErrorNumber, QStringLiteral("StoreTextLayout"),
                           query.lastError().text());
    }
    return query;
}

}  // namespace

QString DelimitedFormat(bool custom, const QString& customSeparator, const QString& delimiter) {
    if (custom) {
        // Exactly one character is accepted, and white space is refused as well as quotes. The
        // size test must come first, because at(0) needs a character to look at.
        if (customSeparator.size() != 1 || customSeparator == QStringLiteral("\"") ||
            customSeparator == QStringLiteral("'") || customSeparator.at(0).isSpace()) {
            return {};
        }
        return QStringLiteral("Delimited(") + customSeparator + u')';
    }
    // Whatever is not "Tab" is stored as comma separated.
    return delimiter == QStringLiteral("Tab") ? QStringLiteral("TabDelimited")
                                              : QStringLiteral("CSVDelimited");
}

std::optional<DelimiterChoice> DelimiterOfFormat(const QString& format) {
    const QString lower = format.toLower();
    // The prefix is ten characters long, so the separator sits at index 10: "Delimited(;)" gives
    // ";". The size test makes sure that there is a character at that place.
    if (lower.startsWith(QStringLiteral("delimited(")) && format.size() > 10) {
        // The separator keeps its case: "X" and "x" are different characters in a file.
        return DelimiterChoice{true, format.mid(10, 1), QString()};
    }
    if (lower == QStringLiteral("tabdelimited")) {
        return DelimiterChoice{false, QString(), QStringLiteral("Tab")};
    }
    if (lower == QStringLiteral("csvdelimited")) {
        return DelimiterChoice{false, QString(), QStringLiteral(",")};
    }
    // Also the answer for "FixedLength", which has no separator.
    return std::nullopt;
}

bool StoreTextLayout(const QString& table, LayoutKind kind, const QList<LayoutRow>& rows,
                     const TextFileSettings& settings, QString& error) {
    const bool fixed = kind == LayoutKind::Fixed;
    try {
        // Types come from the table's own model entry, never from another table's.
        QMap<QString, std::pair<QString, int>> types;
        if (const auto columns = TextModelColumns(table)) {
            for (const TextModelColumn& column : *columns) {
                types.insert(column.name.toLower(), GetTxtColumnType(ConvertMySqlToAccesDataType(
                                                        column.type, column.size)));
            }
        }
        corvane::model::LocaleTransaction transaction;
        for (const LayoutRow& row : rows) {
            // 30 characters pass, 31 throw; columns already written in this call are then not
            // committed.
            if (row.name.size() > 30) {
                throw CorvaneError(QStringLiteral("StoreTextLayout"),
                                   QStringLiteral("Column name longer than 30 "
                                                  "characters: ") +
                                       row.name);
            }
            // The rows hold digits after the check, so toInt reads them directly, and an absent
            // column is stored as 0.
            const int start = row.start.toInt();
            const int end = fixed ? row.end.toInt() : 0;
            // Each kind updates only its own fields, so a table can keep its fixed positions while
            // its field numbers change, and the other way round.
            QSqlQuery update =
                fixed ? run(QStringLiteral("Update PRG_TxtCampi Set tStart = ?, tEnd = ? where "
                                           "ID_Oggetto = ? and tColName = ?"),
                            {start, end, table, row.name})
                      : run(QStringLiteral("Update PRG_TxtCampi Set tCrtOrder = ? where ID_Oggetto "
                                           "= ? and tColName = ?"),
                            {start, table, row.name});
            // An affected row means that the column was already stored; its type and size then
            // stay as they are.
            if (update.numRowsAffected() > 0) {
                continue;
            }
            // The size -1 marks a name the model does not have. Zero cannot serve for that,
            // because GetTxtColumnType gives 0 for types without a width.
            const auto type = types.value(row.name.toLower(), {QString(), -1});
            if (type.second < 0) {
                throw CorvaneError(QStringLiteral("StoreTextLayout"),
                                   QStringLiteral("The column ") + row.name +
                                       QStringLiteral(" is not in the table ") + table);
            }
            // A new row gets 0 in the fields of the other kind, so that kind sees the column as
            // absent.
            run(QStringLiteral("Insert into PRG_TxtCampi "
                               "(ID_Oggetto,tColName,tColType,tColSize,tStart,tEnd,tCrtOrder) "
                               "values (?,?,?,?,?,?,?)"),
                {table, row.name, type.first, type.second, fixed ? start : 0, end,
                 fixed ? 0 : start});
        }
        // The table comes last because both statements below end with ID_Oggetto, which lets them
        // share one list. A change to either statement's order must be made in both.
        const QVariantList values{settings.path, settings.header ? 1 : 0, settings.decimal,
                                  settings.format, table};
        QSqlQuery update =
            run(QStringLiteral(
                    "Update Prg_TxtSpecification Set TxtPath = ?, TxtHeader = ?, TxtDecimal = ?, "
                    "TxtFormat = ?, IsForEbus = 1 where ID_Oggetto = ?"),
                values);
        if (update.numRowsAffected() == 0) {
            run(QStringLiteral("Insert into Prg_TxtSpecification "
                               "(TxtPath,TxtHeader,TxtDecimal,TxtFormat,IsForEbus,ID_Oggetto) "
                               "values (?,?,?,?,1,?)"),
                values);
        }
        transaction.commit();
        return true;
    } catch (const CorvaneError& failure) {
        // Only the description reaches the caller; the error's source and number are dropped.
        error = failure.description;
        return false;
    }
}

std::optional<QList<LayoutRow>> LoadTextLayout(const QString& table, LayoutKind kind) {
    const bool fixed = kind == LayoutKind::Fixed;
    QSqlQuery query(Locale().Database());
    // Sorted by the field that belongs to the kind, so absent columns stored as 0 come before the
    // placed ones, as ValidateLayoutGrid leaves them.
    query.prepare(QStringLiteral("Select tColName, tStart, tEnd, tCrtOrder from PRG_TxtCampi where "
                                 "ID_Oggetto = ? order by ") +
                  (fixed ? QStringLiteral("tStart") : QStringLiteral("tCrtOrder")));
    query.addBindValue(table);
    if (!query.exec()) {
        // A failed query gives the same result as a table without rows.
        return std::nullopt;
    }
    QList<LayoutRow> rows;
    while (query.next()) {
        const QString name = query.value(0).toString();
        if (fixed) {
            rows.append({name, QString::number(query.value(1).toInt()),
                         QString::number(query.value(2).toInt())});
        } else {
            // The end stays empty, as it does after the check of a delimited grid.
            rows.append({name, QString::number(query.value(3).toInt()), QString()});
        }
    }
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows;
}

std::optional<TextFileSettings> LoadTextFileSettings(const QStringList& tables) {
    for (const QString& table : tables) {
        QSqlQuery query(Locale().Database());
        query.prepare(QStringLiteral(
            "Select TxtPath, TxtHeader, TxtDecimal, TxtFormat from Prg_TxtSpecification where "
            "ID_Oggetto = ?"));
        query.addBindValue(table);
        // A table whose query fails is passed over like one without settings, and the next table
        // is tried.
        if (query.exec() && query.next()) {
            return TextFileSettings{query.value(0).toString(), query.value(1).toInt() > 0,
                                    query.value(2).toString(), query.value(3).toString()};
        }
    }
    return std::nullopt;
}

QList<LayoutRow> DefaultTextLayout(const QString& table) {
    QList<LayoutRow> rows;
    if (const auto columns = TextModelColumns(table)) {
        for (const TextModelColumn& column : *columns) {
            // SYNCSTATUS is left out of the grid, so the operator cannot place it in a file.
            if (column.name.trimmed().toUpper() != QStringLiteral("SYNCSTATUS")) {
                // With all columns at 0 ValidateLayoutGrid refuses the layout, so at least one
                // must be placed before it can be stored.
                rows.append({column.name, QStringLiteral("0"), QStringLiteral("0")});
            }
        }
    }
    return rows;
}
