#include "corvane/shell/local_databases.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <memory>

#include "corvane/resources/templates.h"
#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log_files.h"
#include "corvane/shared/translation.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/appfolder/appfolder.h"
#include "platform/jet/busy_wait.h"
#include "platform/jet/sqlite_handle.h"

namespace {

bool openConnection(std::unique_ptr<platform::ado::Connection>& connection, const QString& file,
                    QString* error) {
    if (!connection) {
        connection = std::make_unique<platform::ado::Connection>();
    }
    if (connection->IsOpen()) {
        return true;
    }
    if (!QFileInfo::exists(file)) {
        if (error != nullptr) {
            *error = QStringLiteral("The database %1 does not exist.").arg(file);
        }
        return false;
    }
    if (!connection->Open(LocalConnectionString(file))) {
        if (error != nullptr) {
            *error = connection->LastError();
        }
        return false;
    }
    return true;
}

bool addGeneralDataColumn(const QString& column, QString* error) {
    platform::ado::Recordset probe;
    if (probe.Open(QStringLiteral("Select %1 from App_GeneralData").arg(column), *gcnnSyncDB)) {
        return true;
    }
    if (!gcnnSyncDB->Execute(
            QStringLiteral("Alter table App_GeneralData Add Column [%1] byte not null default 0")
                .arg(column)) ||
        !gcnnSyncDB->Execute(QStringLiteral("Update App_GeneralData Set %1 = 0").arg(column))) {
        *error = gcnnSyncDB->LastError();
        return false;
    }
    return true;
}

// The configuration database is written by every run (its run slot, its options), so a file
// that cannot take a write is reported for what it is when it is opened, not later as a
// run that finds no free slot.
// An empty file is taken by the database engine for a new, empty database (and written to
// at once), so it is refused before it is opened.
bool configurationEmpty(const QString& file, QString* error) {
    const QFileInfo info(file);
    if (!info.exists() || info.size() != 0) {
        return false;
    }
    if (error != nullptr) {
        *error = QStringLiteral(
                     "The configuration database %1 is empty: restore it from a copy, "
                     "or remove it and a new one is made at the next start.")
                     .arg(file);
    }
    return true;
}

bool configurationUsable(const QString& file, QString* error) {
    const auto fail = [&](const QString& text) {
        if (error != nullptr) {
            *error = text;
        }
        return false;
    };
    QSqlQuery probe(gcnnLocale->Database());
    if (!probe.exec(QStringLiteral("select count(*) from sqlite_schema"))) {
        return fail(QStringLiteral("The configuration database %1 cannot be read: %2")
                        .arg(file, probe.lastError().text()));
    }
    if (platform::jet::openedForReadingOnly(gcnnLocale->Database())) {
        return fail(QStringLiteral("The configuration database %1 cannot be written: %2")
                        .arg(file, QStringLiteral("attempt to write a readonly database")));
    }
    // A write lock taken and given back at once changes nothing; a database busy with
    // another run's write is usable, only a file that refuses writes is not. So the probe
    // does not wait for that write: a start waits for nothing before it has taken its job.
    const platform::jet::NoWaitForLocks probeAtOnce;
    if (probe.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        probe.exec(QStringLiteral("ROLLBACK"));
        return true;
    }
    const QString reason = probe.lastError().text();
    if (reason.contains(QStringLiteral("locked"), Qt::CaseInsensitive) ||
        reason.contains(QStringLiteral("busy"), Qt::CaseInsensitive)) {
        return true;
    }
    return fail(
        QStringLiteral("The configuration database %1 cannot be written: %2").arg(file, reason));
}

}  // namespace

QString LocaleDatabasePath() {
    return platform::appFile(QStringLiteral("Locale.mdb"));
}

QString TmpDatabasePath() {
    return platform::appFile(QStringLiteral("tmp.mdb"));
}

QString SyncDatabasePath() {
    return platform::appFile(QStringLiteral("SyncDB.mdb"));
}

bool LocalConfigurationExists() {
    const QString folder = platform::appFolderPath();
    return QFileInfo::exists(folder + QStringLiteral("/Locale.mdb")) ||
           QFileInfo::exists(folder + QStringLiteral("/tmp.mdb"));
}

QString LocalConnectionString(const QString& file) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file +
           QStringLiteral(";Persist Security Info=False");
}

bool OpenLocaleConnection(QString* error) {
    const bool wasOpen = gcnnLocale && gcnnLocale->IsOpen();
    if (!wasOpen && configurationEmpty(LocaleDatabasePath(), error)) {
        return false;
    }
    if (!openConnection(gcnnLocale, LocaleDatabasePath(), error)) {
        return false;
    }
    if (!wasOpen && !configurationUsable(LocaleDatabasePath(), error)) {
        gcnnLocale->Close();
        return false;
    }
    return true;
}

bool PrepareLocaleDatabase(QString* error) {
    const QString locale = LocaleDatabasePath();
    const QString marker = platform::appFile(QStringLiteral("Corvane.dat"));
    const QFileInfo markerInfo(marker);
    if (markerInfo.exists() && markerInfo.size() == 0) {
        // A fresh installation over an old configuration: the old one goes, unless this
        // process could open it (then it is kept and brought up to date by the migration).
        if (!(gcnnLocale && gcnnLocale->IsOpen())) {
            QFile::remove(locale);
        }
        WriteOwnerOnlyFile(marker, QByteArrayLiteral("do not delete this!"), false);
    }
    if (QFileInfo::exists(locale)) {
        return true;
    }
    const QString copy = TmpDatabasePath();
    if (QFileInfo::exists(copy)) {
        if (std::rename(QFile::encodeName(copy).constData(),
                        QFile::encodeName(locale).constData()) == 0) {
            return true;
        }
    }
    if (!SaveResourceToFile(locale)) {
        QString text = TranslateString(
            QStringLiteral("modmain"), QStringLiteral("vars"), QStringLiteral("serrore"),
            QStringLiteral("Si è verificato un errore nella creazione del database locale."));
        if (text.trimmed().isEmpty()) {
            text = QStringLiteral("Si è verificato un errore nella creazione del database locale.");
        }
        *error = text;
        return false;
    }
    return true;
}

bool CreateSyncDB(QString* error) {
    const QString file = SyncDatabasePath();
    if (QFileInfo::exists(file)) {
        return true;
    }
    const QByteArray bytes = resources::templateBytes(resources::Template::SyncDB);
    if (bytes.isEmpty()) {
        if (error != nullptr) {
            *error = QStringLiteral("The database template 105 is missing.");
        }
        return false;
    }
    return WriteOwnerOnlyFile(file, bytes, false, error);
}

bool OpenSyncDatabase(QString* error) {
    if (!CreateSyncDB(error)) {
        return false;
    }
    if (gcnnSyncDB && gcnnSyncDB->IsOpen()) {
        gcnnSyncDB->Close();
    }
    if (!openConnection(gcnnSyncDB, SyncDatabasePath(), error)) {
        return false;
    }
    return addGeneralDataColumn(QStringLiteral("gen_Import"), error) &&
           addGeneralDataColumn(QStringLiteral("gen_Delete"), error);
}

void CloseLocalConnections() {
    if (gcnnLocale) {
        gcnnLocale->Close();
        gcnnLocale.reset();
    }
    if (gcnnSyncDB) {
        gcnnSyncDB->Close();
        gcnnSyncDB.reset();
    }
}
