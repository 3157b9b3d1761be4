#include "corvane/engine/remote_sync.h"

#include <QDir>

#include "corvane/engine/source_export.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/ui.h"
#include "platform/appfolder/appfolder.h"

QString RemoteSyncSettings::webTable() const {
    return AliasSync.isEmpty() ? local.ID_Specifica : AliasSync;
}

bool RemoteSyncSettings::isContactsSync() const {
    const QString contacts = QStringLiteral("zk_contacts");
    return local.ID_Specifica.compare(contacts, Qt::CaseInsensitive) == 0 ||
           AliasSync.compare(contacts, Qt::CaseInsensitive) == 0;
}

namespace {

// The series of the company sync a person contacts sync belongs to, read from that sync's
// saved row: the site files the published persons under that company series. Other syncs
// send no parent series; a person sync without a company sync sends an empty one.
QString parentContactsSerie(const RemoteSyncSettings& s, const QString& parentSync) {
    if (!s.isContactsSync() || s.TipoSerie != QLatin1String("P") || parentSync.isEmpty()) {
        return {};
    }
    Specifica parent;
    try {
        parent.setID_Specifica(parentSync);
    } catch (CorvaneError& error) {
        // Persons published without their company's series would be filed under none: the
        // run stops, naming the company sync it could not find.
        error.description += QStringLiteral(" (") + parentSync + QLatin1Char(')');
        throw;
    }
    return parent.ContactsSerie();
}

}  // namespace

QString exchangeDatePattern() {
    return exportDatePattern();
}

RemoteSyncSettings remoteSyncSettings(const Specifica& sync, const QSqlDatabase& store) {
    RemoteSyncSettings s;
    s.local.ID_Specifica = sync.ID_Specifica();
    s.local.NomeFonte = sync.NomeFonte();
    s.local.IsTxtSync = sync.IsTxtSync();
    s.local.Priorità = sync.Priorità();
    s.local.DateFormat = sync.DateFormat();
    s.local.StringaSql = sync.StringaSql();
    QString error;
    auto table = describeSyncTable(store, sync.ID_Specifica(), &error);
    if (!table) {
        throw CorvaneError(QStringLiteral("Corvane"), error);
    }
    s.local.Tabella = *table;
    s.AliasSync = sync.AliasSync();
    s.IsZIDuru = sync.IsZIDuru();
    s.WriteBack = sync.WriteBack();
    s.IsEBussines = sync.IsEBussines();
    s.SyncDatabase = sync.SyncDatabase();
    s.ContactsSerie = sync.ContactsSerie();
    s.TipoSerie = sync.TipoSerie();
    s.GeneralFlag = sync.GeneralFlag();
    s.web.ID_Specifica = s.local.ID_Specifica;
    s.web.AliasSync = s.AliasSync;
    s.web.ContactsSerie = s.ContactsSerie;
    s.web.TipoSerie = s.TipoSerie;
    s.web.Id_OggettoParent = sync.Id_OggettoParent();
    s.web.LinkFieldsParent = sync.LinkFieldsParent();
    s.web.ParentContactsSerie = parentContactsSerie(s, sync.Id_OggettoParent());
    s.web.DateFormat = exchangeDatePattern();
    s.web.IsZIDuru = s.IsZIDuru;
    s.web.GeneralFlag = s.GeneralFlag;
    QString left, right;
    if (!s.local.NomeFonte.isEmpty() && GetFonteQuoteChars(s.local.NomeFonte, left, right)) {
        s.web.QuoteOpen = left;
        s.web.QuoteClose = right;
    }
    return s;
}

RemotePlace currentRemotePlace(const QSqlDatabase& store) {
    RemotePlace p;
    p.store = store;
    p.appFolder = GetAppPath();
    p.runFolder = p.appFolder;
    if (gblnSilentMode) {
        p.runFolder = p.appFolder + QLatin1Char('/') + SYNC_FOLDER.toLower();
        p.remoteFolderPrefix = SYNC_FOLDER.toLower() + QLatin1Char('/');
        platform::makeOwnerOnlyFolder(p.runFolder);
    }
    p.stepATable = TMP_TABLE_NAME;
    p.stepBTable = TMP_TABLE_SYNC;
    return p;
}
