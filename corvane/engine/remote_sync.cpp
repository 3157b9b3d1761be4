#include "corvane/engine/remote_sync.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include "corvane/engine/source_export.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/run_exclusion.h"
#include "corvane/shared/ui.h"
#include "corvane/web/web_globals.h"
#include "corvane/web/web_table_lengths.h"
#include "platform/ado/connection.h"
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

// The text columns of a web-product sync's web table with the characters each holds, as the
// wizard read them from the site (its column map); empty for any other sync.
QList<QPair<QString, int>> webTextLengths(const RemoteSyncSettings& s) {
    QList<QPair<QString, int>> lengths;
    if (s.IsZIDuru <= 0 || !gcnnLocale) {
        return lengths;
    }
    QSqlQuery q(gcnnLocale->Database());
    q.prepare(QStringLiteral("SELECT WebCol, WebType, WebSize FROM PRG_As WHERE ID_Oggetto = ?"));
    q.addBindValue(s.local.ID_Specifica);
    if (!q.exec()) {
        throw CorvaneError(QStringLiteral("Corvane"), q.lastError().text());
    }
    while (q.next()) {
        const bool text = q.value(1).toString().trimmed().compare(QLatin1String("Text"),
                                                                  Qt::CaseInsensitive) == 0;
        const int size = q.value(2).toInt();
        if (text && size > 0) {
            lengths.append({q.value(0).toString(), size});
        }
    }
    return lengths;
}

}  // namespace

void ReadWebTextLengthsOfTheSite(RemoteSyncSettings& s) {
    if (s.IsZIDuru <= 0) {
        return;
    }
    QString error;
    if (const auto current = Remote_GetTextColumnLengths(s.SyncDatabase, s.webTable(), &error)) {
        s.local.webTextLengths = *current;
    }
}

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
    s.local.writesBack = !s.IsEBussines && sync.IsTxtSync() == 0 && s.WriteBack != 0;
    s.local.webTableKeyed = !s.IsEBussines && s.IsZIDuru == 0;
    s.local.webTextLengths = webTextLengths(s);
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

namespace {

// Sixteen hexadecimal digits from the system's random source.
QString runToken() {
    const quint64 value = QRandomGenerator::system()->generate64();
    return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0'));
}

// Every file of the slot's folder: the folder is the run's own while it holds the slot.
void removeLeftovers(const QString& runFolder) {
    QDir folder(runFolder);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        folder.remove(name);
    }
}

// This run's slot folder and the folders of the slots no live run holds: a killed run's
// slot is given out again only when the others are taken, and its folder must not keep the
// source's export until then. A run publishes its slot before it starts, so a live one is
// always seen.
void removeDeadRunsLeftovers(const QString& appFolder) {
    const QList<int> live = FindInstanceWindows(gstrInstanceKey).numbers;
    for (int slot = 1; slot <= kRunSlotCount; ++slot) {
        if (slot == glngCommId || !live.contains(slot)) {
            removeLeftovers(appFolder + QStringLiteral("/sync") + QString::number(slot));
        }
    }
}

}  // namespace

RemotePlace currentRemotePlace(const QSqlDatabase& store) {
    RemotePlace p;
    p.store = store;
    p.appFolder = GetAppPath();
    p.runFolder = p.appFolder;
    QString slot = QStringLiteral("0");
    if (gblnSilentMode) {
        p.runFolder = p.appFolder + QLatin1Char('/') + SYNC_FOLDER.toLower();
        p.remoteFolderPrefix = SYNC_FOLDER.toLower() + QLatin1Char('/');
        platform::makeOwnerOnlyFolder(p.runFolder);
        removeDeadRunsLeftovers(p.appFolder);
        slot = QString::number(glngCommId);
    }
    const QString stem =
        p.remoteFolderPrefix + QStringLiteral("tmpdb") + slot + QLatin1Char('_') + runToken();
    p.remoteExchange = stem + QStringLiteral(".txt");
    p.secondExchange = stem + QStringLiteral("_2.txt");
    p.stepATable = TMP_TABLE_NAME;
    p.stepBTable = TMP_TABLE_SYNC;
    return p;
}

RunExchangeName::RunExchangeName(const RemotePlace& place) {
    gstrRunExchangeFile = place.remoteExchange;
}

RunExchangeName::~RunExchangeName() {
    gstrRunExchangeFile.clear();
}
