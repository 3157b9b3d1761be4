#pragma once

#include <QSqlDatabase>
#include <QString>

#include "corvane/engine/sync_table.h"
#include "corvane/web/remote_tables.h"

class Specifica;

// What the remote side of a run reads of its sync, beside the local side's settings.
struct RemoteSyncSettings {
    SyncSettings local;
    QString AliasSync;
    int IsZIDuru = 0;
    int WriteBack = 0;
    bool IsEBussines = false;
    int SyncDatabase = 0;
    QString ContactsSerie;
    QString TipoSerie;
    int GeneralFlag = 0;
    SyncWebRequest web;  // what the site's table requests read of the sync

    // The web table: the alias when there is one, else the sync's name.
    QString webTable() const;
    // A web-product contacts sync (its name or alias, letter case aside).
    bool isContactsSync() const;
};

// Where the remote side of one run works.
struct RemotePlace {
    QSqlDatabase store;          // the local copy and the shadow table
    QString appFolder;           // the application folder
    QString runFolder;           // appFolder, or appFolder/syncN in unattended runs
    QString remoteFolderPrefix;  // "" interactively, "syncN/" in unattended runs
    // The run's exchange file in the account's sync area, without ".gz": the folder
    // prefix, "tmpdb", the slot number (0 interactively), "_", random hexadecimal, ".txt".
    // The site writes the web's changes into it and the upload goes through it.
    QString remoteExchange;
    // A second name of the same form, ending "_2.txt": every other batch of the upload goes
    // through it, so that one batch can travel while the site publishes the one before.
    // Empty: every batch goes through remoteExchange.
    QString secondExchange;
    QString stepATable;  // TMP_TABLE_NAME as it stands in SQL
    QString stepBTable;  // TMP_TABLE_SYNC as it stands in SQL
};

// The run settings of `sync`, its local copy described from `store`. Throws CorvaneError
// when the local copy cannot be described.
RemoteSyncSettings remoteSyncSettings(const Specifica& sync, const QSqlDatabase& store);

// A web-product sync's text lengths (`local.webTextLengths`, the wizard's) replaced by those
// of the site's table as it stands: one widened since the wizard mapped it takes the longer
// texts, and one narrowed leaves out only the rows it cannot hold instead of refusing the
// whole upload. The wizard's stay when the site gives no description; any other sync makes
// its web table itself, and nothing is asked.
void ReadWebTextLengthsOfTheSite(RemoteSyncSettings& s);

// The place of the current run from the run globals (application folder, run slot), with
// an exchange name of its own. An unattended run owns its slot's folder: what a run that
// died there left behind (the source's export above all) is removed first.
RemotePlace currentRemotePlace(const QSqlDatabase& store);

// The run's exchange name on the site, set for the web requests while it lasts.
class RunExchangeName {
  public:
    explicit RunExchangeName(const RemotePlace& place);
    ~RunExchangeName();
    RunExchangeName(const RunExchangeName&) = delete;
    RunExchangeName& operator=(const RunExchangeName&) = delete;
};

// The date pattern the site is asked to write the downloaded rows in, and the download is
// read with: "yyyy-mm-dd hh:nn:ss", whatever the sync's pattern, so that no part of a date
// or time is lost or read ambiguously on the way.
QString exchangeDatePattern();
