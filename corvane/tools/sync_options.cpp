/*
 * Reads and stores the options of a sync in the configuration database. The loaders query
 * gcnnLocale directly and give an empty result when it is missing; the two savers only build a
 * Delete and an Insert and pass both to RunInConfigurationTransaction. A sync is addressed by its
 * ID_Oggetto, and texts go into the SQL through SqlText.
 */
#include "corvane/tools/sync_options.h"
#include "corvane/shared/config_queries.h"

#include "corvane/shared/globals.h"
#include "corvane/tools/config_transaction.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace corvane::tools {
namespace {

// Blankness is tested on the trimmed text, but the text is stored untrimmed: two spaces give NULL,
// while a command with a leading space keeps it.
QString textOrNull(const QString& optionText) {
    return optionText.trimmed().isEmpty() ? QStringLiteral("NULL") : SqlText(optionText);
}

QString optionText(const platform::ado::Recordset& rs, const char* column) {
    const QVariant value = rs.Value(QString::fromLatin1(column));
    return value.isNull() ? QString() : value.toString();
}

}  // namespace

std::vector<SyncListEntry> ListSyncsForOptions() {
    std::vector<SyncListEntry> entries;
    if (!gcnnLocale) {
        return entries;
    }
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral("Select * from PRG_Specifiche"), *gcnnLocale)) {
        return entries;
    }
    while (!rs.Eof()) {
        const QVariant zk = rs.Value(QStringLiteral("IsZIDuru"));
        entries.push_back({optionText(rs, "ID_Oggetto"), !zk.isNull() && zk.toDouble() > 0});
        if (!rs.MoveNext()) {
            break;
        }
    }
    return entries;
}

std::optional<QString> LoadDateFormat(const QString& syncName) {
    if (!gcnnLocale) {
        return std::nullopt;
    }
    platform::ado::Recordset rs;
    if (!rs.Open(
            QStringLiteral("Select * from Prg_MainOptions where Id_Oggetto = ") + SqlText(syncName),
            *gcnnLocale) ||
        rs.Eof()) {
        return std::nullopt;
    }
    // A row whose DateType is Null gives an empty text, not nullopt, so a caller can tell it from
    // a sync without a row.
    return optionText(rs, "DateType");
}

bool SaveDateFormat(const QString& syncName, bool allSyncs, const QString& format, QString& error) {
    // syncName plays no part here: the table is emptied and refilled from PRG_Specifiche, so 5
    // syncs there give 5 rows with the same format.
    if (allSyncs) {
        return RunInConfigurationTransaction(
            {QStringLiteral("Delete from PRG_MainOPtions"),
             QStringLiteral("Insert into Prg_MainOptions (ID_Oggetto,DateType) Select "
                            "ID_Oggetto,") +
                 SqlText(format) + QStringLiteral(" as DateType from PRG_Specifiche")},
            error);
    }
    const QString name = SqlText(syncName);
    // The Delete goes first; the other way round it would remove the new row as well.
    return RunInConfigurationTransaction(
        {QStringLiteral("Delete from PRG_MainOPtions where ID_OGGETTO = ") + name,
         QStringLiteral("Insert into Prg_MainOptions (ID_OGGETTO,DateType) values (") + name +
             QLatin1Char(',') + SqlText(format) + QLatin1Char(')')},
        error);
}

SyncPrograms LoadSyncPrograms(const QString& syncName) {
    SyncPrograms programs;
    if (!gcnnLocale) {
        return programs;
    }
    platform::ado::Recordset rs;
    if (rs.Open(
            QStringLiteral("Select * from PRG_Eseguibile where Id_Oggetto = ") + SqlText(syncName),
            *gcnnLocale) &&
        !rs.Eof()) {
        programs.after = optionText(rs, "Eseg");
        programs.before = optionText(rs, "DopoEseg");
    }
    return programs;
}

bool SaveSyncPrograms(const QString& syncName, const SyncPrograms& programs, QString& error) {
    const QString name = SqlText(syncName);
    // The values follow the column list, so the wait flag sits between the two commands: a command
    // after, waiting, and none before give the name, the command, 1, NULL.
    return RunInConfigurationTransaction(
        {QStringLiteral("Delete from PRG_Eseguibile where ID_OGGETTO = ") + name,
         QStringLiteral("Insert into PRG_Eseguibile (ID_OGGETTO,Eseg,WaitTo,DopoEseg) values (") +
             name + QLatin1Char(',') + textOrNull(programs.after) + QLatin1Char(',') +
             (programs.waitTo ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char(',') +
             textOrNull(programs.before) + QLatin1Char(')')},
        error);
}

}  // namespace corvane::tools
