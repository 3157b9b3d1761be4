#include <QSqlQuery>
#include <algorithm>

#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/transfer/change_detection.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/connection.h"

namespace {

const char* const kWorkTables[] = {kTblDestination, kTblDestTmp, kTblSource, kTblSourceTmp,
                                   kTblConflict};

// The names of the work table's columns whose declared type begins with `declared`.
QStringList ColumnsDeclared(platform::ado::Connection& local, const QString& table,
                            QLatin1String declared) {
    QStringList names;
    QSqlQuery query(local.Database());
    if (query.exec(QStringLiteral("PRAGMA table_info([") + table + QStringLiteral("])"))) {
        while (query.next()) {
            if (query.value(2).toString().trimmed().startsWith(declared, Qt::CaseInsensitive)) {
                names << query.value(1).toString();
            }
        }
    }
    return names;
}

// The names of the work table's columns declared as doubles.
QStringList DoubleColumns(platform::ado::Connection& local, const QString& table) {
    return ColumnsDeclared(local, table, QLatin1String("double"));
}

QString Old(const char* table) {
    return QLatin1String(table) + QStringLiteral("_whole_old");
}

// A whole double of an old column in the digits a column of whole numbers as text holds
// (42.0 as 42, which a fresh read of the side gives too); any other value as it is.
QString AsDigits(const QString& column) {
    return QStringLiteral(
               "CASE WHEN typeof(%1) = 'real' AND %1 = CAST(%1 AS INTEGER) THEN "
               "CAST(CAST(%1 AS INTEGER) AS TEXT) ELSE %1 END")
        .arg(column);
}

// The tables made again from `described`, each old row copied into its new table. Raises
// CorvaneError.
void Remake(clsGeneralData& profile, platform::ado::Connection& local,
            const std::vector<platform::ado::ColumnDescription>& described) {
    QStringList textDigits;  // the columns whose whole numbers the work tables keep as text
    for (const auto& column : described) {
        if (KeepsDigitsAsText(column.type)) {
            textDigits << column.name;
        }
    }
    const auto run = [&](const QString& sql) {
        if (!local.Execute(sql)) {
            throw CorvaneError(QStringLiteral("KeepWholeNumbersWhole"), local.LastError());
        }
    };
    // The indexes by name go with their tables: made again with the new ones.
    for (const char* side : {kTblSource, kTblDestination}) {
        run(QStringLiteral("DROP INDEX IF EXISTS [%1_SyncStatus]").arg(QLatin1String(side)));
        run(QStringLiteral("DROP TABLE IF EXISTS [%1]")
                .arg(ChangedColumnsTable(QLatin1String(side))));
    }
    for (const char* table : kWorkTables) {
        run(QStringLiteral("ALTER TABLE [%1] RENAME TO [%2]")
                .arg(QLatin1String(table), Old(table)));
    }
    if (!CreateTables(profile, described, profile.KeyFields())) {
        throw CorvaneError(QStringLiteral("KeepWholeNumbersWhole"), QStringLiteral("CreateTables"));
    }
    for (const char* table : kWorkTables) {
        QStringList kept{QStringLiteral("[SyncStatus]")};
        QStringList read{QStringLiteral("[SyncStatus]")};
        const QStringList before = WorkColumns(profile, Old(table));
        for (const QString& column : WorkColumns(profile, QLatin1String(table))) {
            if (before.contains(column, Qt::CaseInsensitive)) {
                kept << QLatin1Char('[') + column + QLatin1Char(']');
                read << (textDigits.contains(column, Qt::CaseInsensitive) ? AsDigits(kept.back())
                                                                          : kept.back());
            }
        }
        run(QStringLiteral("INSERT INTO [%1] (%2) SELECT %3 FROM [%4]")
                .arg(QLatin1String(table), kept.join(QStringLiteral(", ")),
                     read.join(QStringLiteral(", ")), Old(table)));
        run(QStringLiteral("DROP TABLE [%1]").arg(Old(table)));
    }
}

}  // namespace

bool KeepWholeNumbersWhole(clsGeneralData& profile, QString* error) {
    platform::ado::Connection* local = profile.cnnLocal(error);
    if (local == nullptr) {
        return false;
    }
    const QStringList doubles = DoubleColumns(*local, QString::fromLatin1(kTblSource));
    if (doubles.isEmpty()) {
        return true;
    }
    std::vector<platform::ado::ColumnDescription> described;
    if (!DescribeDestination(profile, described, error)) {
        return false;
    }
    const bool rounding = std::any_of(described.begin(), described.end(), [&](const auto& c) {
        return (c.type.type == platform::ado::adBigInt || KeepsDigitsAsText(c.type)) &&
               doubles.contains(c.name, Qt::CaseInsensitive);
    });
    if (!rounding) {
        return true;
    }
    if (!local->BeginTrans()) {
        *error = local->LastError();
        return false;
    }
    try {
        Remake(profile, *local, described);
    } catch (const CorvaneError& e) {
        local->RollbackTrans();
        *error = e.source + QStringLiteral(" - ") + e.description;
        return false;
    }
    if (!local->CommitTrans()) {
        *error = local->LastError();
        return false;
    }
    return true;
}

QStringList FindDigitColumns(clsGeneralData& profile) {
    QStringList digits;
    platform::ado::Connection* local = profile.cnnLocal();
    // the work tables write the digits' columns as varchar
    if (local == nullptr ||
        ColumnsDeclared(*local, QString::fromLatin1(kTblSource), QLatin1String("varchar"))
            .isEmpty()) {
        return digits;
    }
    std::vector<platform::ado::ColumnDescription> described;
    QString error;
    if (!DescribeDestination(profile, described, &error)) {
        WriteLog(QStringLiteral("FindDigitColumns:\r\n") + error);
        return digits;
    }
    for (const auto& column : described) {
        if (KeepsDigitsAsText(column.type)) {
            digits << column.name;
        }
    }
    return digits;
}
