#include "corvane/shell/local_databases.h"

#include <QFile>
#include <QFileInfo>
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

QString LocalConnectionString(const QString& file) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file +
           QStringLiteral(";Persist Security Info=False");
}

bool OpenLocaleConnection(QString* error) {
    return openConnection(gcnnLocale, LocaleDatabasePath(), error);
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
