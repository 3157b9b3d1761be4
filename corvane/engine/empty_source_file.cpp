/*
 * Tells whether a connection string leads to a zero-byte SQLite file and words the refusal that
 * names it. The string is mapped to a target, and the disk is looked at for a SQLite file target
 * only. An empty result means there is nothing to object to.
 */
#include "corvane/engine/empty_source_file.h"

#include <QFileInfo>

#include "corvane/shared/translation.h"
#include "platform/ado/provider_mapping.h"

QString EmptyDatabaseFileOf(const QString& connectionString) {
    // A database file needs no ODBC driver list to be told apart.
    const platform::ado::MappingResult mapped =
        platform::ado::mapConnectionString(connectionString, {}, {}, {});
    if (!mapped.ok || mapped.target.backend != platform::ado::OpenTarget::Backend::SqliteFile) {
        return {};
    }
    const QFileInfo file(mapped.target.sqliteFile);
    // isFile() is needed because size() is also 0 for a path that does not exist, which would
    // otherwise pass for an empty file.
    return file.isFile() && file.size() == 0 ? mapped.target.sqliteFile : QString();
}

QString EmptySourceFileRefusal(const QString& source, const QString& connectionString) {
    const QString file = EmptyDatabaseFileOf(connectionString);
    if (file.isEmpty()) {
        return {};
    }
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                           QStringLiteral("stremptysource"),
                           QStringLiteral("La fonte dati %1 è un file vuoto, non un database: "
                                          "la sincronizzazione non l'ha usata e non l'ha "
                                          "modificata (%2)."))
        .arg(source, file);
}
