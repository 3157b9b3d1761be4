/*
 * Saves a text sync's layout and file settings in the configuration database and reads them back.
 * Column records live in PRG_TxtCampi, looked up by sync and column name, and settings in
 * Prg_TxtSpecification; both are updated first and inserted only when the update hits no record.
 * Loading reads the settings first, because their format decides which position fields apply and
 * how the rows are sorted. Every statement goes through RunOnLocale, so a failed one leaves these
 * functions as a CorvaneError.
 */
#include "corvane/zktext/text_layout_records.h"

#include <QSqlError>
#include <QSqlQuery>

#include "corvane/ecommerce/text_model_tables.h"
#include "corvane/model/config_sql.h"
#include "corvane/shared/errors.h"
#include "corvane/zktext/locale_statements.h"
#include "platform/ado/connection.h"

using corvane::model::Locale;

namespace {

QSqlQuery run(const QString& sql, const QVariantList& values) {
    return RunOnLocale(QStringLiteral("StoreZkTextLayout"), sql, values);
}

// A blank format falls back to the default, while any other text is stored exactly as typed, outer
// spaces included.
QString storedDateFormat(const QString& typed) {
    return typed.trimmed().isEmpty() ? QStringLiteral("yyyy-mm-dd") : typed;
}

}  // namespace

void StoreZkTextLayout(const QString& sync, LayoutKind kind, const QList<ZkGridRow>& rows,
                       const QStringList& keys, const ZkTextSettings& settings) {
    const bool fixed = kind == LayoutKind::Fixed;
    for (const ZkGridRow& row : rows) {
        if (row.name.size() > 30) {
            throw CorvaneError(
                QStringLiteral("StoreZkTextLayout"),
                QStringLiteral("Column name longer than 30 characters: ") + row.name);
        }
        // toInt gives 0 for text that is no number, which would store the column as absent;
        // CheckGridData leaves plain digits in the rows it passes.
        const int start = row.start.toInt();
        const int end = fixed ? row.end.toInt() : 0;
        // Each kind fills its own fields and zeroes the others: a fixed column at 5 to 12 stores
        // 5, 12, 0, a delimited one in field 3 stores 0, 0, 3. The update leaves the type and size
        // of an existing record alone.
        const QSqlQuery update =
            run(QStringLiteral("Update PRG_TxtCampi Set tStart = ?, tEnd = ?, tCrtOrder = ? where "
                               "ID_Oggetto = ? and tColName = ?"),
                {fixed ? start : 0, end, fixed ? 0 : start, sync, row.name});
        if (update.numRowsAffected() > 0) {
            continue;
        }
        // A column the web table gained since the last save gets its record now.
        const auto [word, size] = GetTxtColumnType(ConvertMySqlToAccesDataType(row.type, row.size));
        run(QStringLiteral("Insert into PRG_TxtCampi "
                           "(ID_Oggetto,tColName,tColType,tColSize,tStart,tEnd,tCrtOrder,Pk) "
                           "values (?,?,?,?,?,?,?,0)"),
            {sync, row.name, word, size, fixed ? start : 0, end, fixed ? 0 : start});
    }
    // A column that stopped being a key must not be required again when the sync re-opens.
    run(QStringLiteral("Update PRG_TxtCampi Set Pk = 0 where ID_Oggetto = ?"), {sync});
    // This has to follow the reset above. A key that matches no column record updates nothing and
    // raises no error.
    for (const QString& key : keys) {
        if (!key.trimmed().isEmpty()) {
            run(QStringLiteral("Update PRG_TxtCampi Set Pk = 1 where ID_Oggetto = ? and tColName "
                               "= ?"),
                {sync, key.trimmed()});
        }
    }
    // One list serves both statements below, so the sync stands last in it and ID_Oggetto last
    // among the insert's columns.
    const QVariantList values{
        settings.file.path,   settings.file.header ? 1 : 0,          settings.file.decimal,
        settings.file.format, storedDateFormat(settings.dateFormat), sync};
    if (run(QStringLiteral("Update Prg_TxtSpecification Set TxtPath = ?, TxtHeader = ?, "
                           "TxtDecimal = ?, TxtFormat = ?, IsForEbus = 0, TxtDate = ? where "
                           "ID_Oggetto = ?"),
            values)
            .numRowsAffected() == 0) {
        run(QStringLiteral("Insert into Prg_TxtSpecification "
                           "(TxtPath,TxtHeader,TxtDecimal,TxtFormat,IsForEbus,TxtDate,ID_Oggetto) "
                           "values (?,?,?,?,0,?,?)"),
            values);
    }
}

// Counts column records only; LoadZkTextLayout also needs the settings record, so true here does
// not promise that it returns a layout.
bool HasZkTextLayout(const QString& sync) {
    QSqlQuery query =
        run(QStringLiteral("Select count(*) from PRG_TxtCampi where ID_Oggetto = ?"), {sync});
    return query.next() && query.value(0).toInt() > 0;
}

std::optional<ZkStoredLayout> LoadZkTextLayout(const QString& sync) {
    ZkStoredLayout stored;
    QSqlQuery settings =
        run(QStringLiteral("Select TxtPath, TxtHeader, TxtDecimal, TxtFormat, TxtDate from "
                           "Prg_TxtSpecification where ID_Oggetto = ?"),
            {sync});
    if (!settings.next()) {
        return std::nullopt;
    }
    stored.settings.file =
        TextFileSettings{settings.value(0).toString(), settings.value(1).toInt() > 0,
                         settings.value(2).toString(), settings.value(3).toString()};
    stored.settings.dateFormat = settings.value(4).toString();
    // Any other format text, an empty one included, is read as delimited.
    stored.kind = stored.settings.file.format.trimmed().compare(QLatin1String("fixedlength"),
                                                                Qt::CaseInsensitive) == 0
                      ? LayoutKind::Fixed
                      : LayoutKind::Delimited;
    const bool fixed = stored.kind == LayoutKind::Fixed;
    // Absent columns have position 0 and so come before the placed ones; the name settles ties.
    QSqlQuery columns = run(
        QStringLiteral("Select tColName, tColType, tColSize, tStart, tEnd, tCrtOrder, Pk from "
                       "PRG_TxtCampi where ID_Oggetto = ? order by ") +
            (fixed ? QStringLiteral("tStart, tColName") : QStringLiteral("tCrtOrder, tColName")),
        {sync});
    while (columns.next()) {
        const QString word = columns.value(1).toString();
        ZkGridRow row;
        row.name = columns.value(0).toString();
        row.type = word.trimmed().compare(QLatin1String("text width"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("Text")
                       : word;
        row.size = QString::number(columns.value(2).toInt());
        // Index 3 is tStart and 5 is tCrtOrder, whichever StoreZkTextLayout fills for this kind.
        row.start = QString::number(columns.value(fixed ? 3 : 5).toInt());
        row.end = fixed ? QString::number(columns.value(4).toInt()) : QString();
        row.key = columns.value(6).toInt() > 0;
        if (row.key) {
            stored.keys.append(row.name);
        }
        stored.rows.append(row);
    }
    if (stored.rows.isEmpty()) {
        return std::nullopt;
    }
    QSqlQuery sync_ = run(
        QStringLiteral("Select Priorità, SyncDatabase from PRG_Specifiche where ID_Oggetto = ?"),
        {sync});
    // Without a record here, priority and webDatabase keep the struct's initial values and the
    // layout is still returned.
    if (sync_.next()) {
        stored.priority = sync_.value(0).toInt();
        stored.webDatabase = sync_.value(1).toInt();
    }
    return stored;
}
