#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "corvane/folders/download_intents.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/given_way_notes.h"
#include "corvane/folders/sent_versions.h"
#include "corvane/folders/upload_intents.h"
#include "corvane/web/concurrent_uploads.h"

class Cartella;

namespace corvane::folders {
class LocalBatch;
}

// The parts of one kernel run (DirSync_Kernel): merging both sides' changes, the conflict
// rule, the transfers in their order, and the times recorded at the end.
namespace folder_kernel {

// One kernel run of a folder sync. What its phases share lives here; DirSync_Kernel makes
// one inside its handling of errors, which reads `error` and `currentName` when a phase
// throws, and which commits `batch`.
class Run {
  public:
    Run(Cartella& cartella, corvane::folders::LocalBatch& batch, QString& error,
        QString& currentName);
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Carries every phase out, in order. True when nothing failed.
    bool carryOut();

  private:
    // One row of the ordered changes, with the names and paths it is carried out by.
    struct Change {
        QString fname;  // web form
        int dtype = 0;
        QString status;
        QString dove;
        QString localName;
        QString localPath;
        QString webPath;
        QString parent;
        QString working;  // the status bar's text
        int position = 0;
    };
    // A small file read and waiting to go up with others.
    struct QueuedUpload {
        QString fname;
        QString localName;
        QString localPath;
        QString webPath;
        int position = 0;
        corvane::folders::OutgoingCopy copy;
    };
    // A web file of an item deleted here, waiting to go with others in one request.
    struct QueuedDeletion {
        QString fname;
        QString webPath;
        bool mayBeMissing = false;
    };
    // How carrying out a deletion here on the web ended.
    struct WebDeletion {
        bool queued = false;  // its rows go with the queue's answer
        bool failed = false;
        bool renamedAway = false;
        bool leftOnWeb = false;
    };

    // Merging both sides' changes, and the conflict rule (kernel_conflicts.cpp).
    void gatherChanges();
    void settleConflicts();

    // Ordering the transfers and carrying each change out (kernel.cpp).
    void orderTransfers();
    void noteArrivalsAndNewFolders();
    void carryOutChanges();
    void carryOutChange(int index);
    void logFailure();
    QString webCopyStatus(const QString& fname, int dtype) const;

    // Local changes sent to the web (kernel_uploads.cpp).
    void sendOrQueueLocalChange(const Change& change);
    void sendLocalChange(const QString& fname, int dtype, const QString& localName,
                         const QString& localPath, const QString& webPath, int position,
                         const QByteArray* copy = nullptr,
                         const corvane::folders::LocalVersion* version = nullptr);
    bool putOnWeb(const QString& fname, int dtype, const QString& localPath, const QString& webPath,
                  const QByteArray* copy, const corvane::folders::LocalVersion& sending,
                  const std::optional<WebFileVersion>& seen);
    void sendQueued();

    // Web changes received here (kernel_downloads.cpp).
    void receiveWebChange(const Change& change);
    void fetchWebFile(const Change& change);
    void placeHeld();
    void placeOneHeld(corvane::folders::HeldDownload& download);

    // Deletions on either side (kernel_deletions.cpp).
    void carryOutDeletion(const Change& change);
    WebDeletion deleteOnWeb(const Change& change);
    bool deleteLocally(const Change& change);
    void forgetRows(const QString& localName, const QString& fname, int dtype, bool webRow);
    bool deleteWebFileAlone(const QString& fname, const QString& webPath, bool mayBeMissing,
                            bool makeFolder);
    void deleteQueued();

    // The times recorded at the end, and the commit (kernel_finish.cpp).
    void recordLocalTimes();
    void recordTimesOfFoldersWrittenInto();
    void recordWebTimes();
    void forgetSentVersionsSeenOnTheWeb();
    bool finish();

    Cartella& cartella_;
    corvane::folders::LocalBatch& batch_;
    QString& error_;
    QString& currentName_;
    const QString name_;
    const QString dirTable_;
    const QString webTable_;
    const QString dyncTable_;
    qint64 localChanges_ = 0;
    QString progress_;  // "Avanzamento record:"
    qint64 webChanges_ = 0;
    QList<QVariantList> changes_;
    qsizetype firstWebDeletionLeft_ = 0;
    // The web files this run places locally, by name in lower case; and the local folders
    // new here, which take the name of a web file this run deletes in the same request.
    QSet<QString> arrivingFiles_;
    QSet<QString> newLocalFolders_;
    qint64 timeValue_ = 0;
    bool deletionListed_ = false;
    bool renamesPending_ = false;
    int count_ = 0;
    ConcurrentUploads uploads_;
    std::vector<QueuedUpload> queued_;
    qint64 queuedBytes_ = 0;
    std::vector<corvane::folders::HeldDownload> held_;
    qint64 heldBytes_ = 0;
    std::vector<QueuedDeletion> deletions_;
    bool manyDeletionsOffered_ = true;
    corvane::folders::MovedHereBytes movedHere_{name_};
    corvane::folders::GivenWayNote givenWay_;
};

// After a transfer the copy's side holds the item with the time it now has (status "H",
// until the next scan sees it), and the origin's row is settled. A file put on the web also
// has the size it was sent with, and the time it was sent (sent_versions.h).
void recordTransfer(const QString& copyTable, const QString& copyName, const QString& originTable,
                    const QString& originName, const QVariant& dtype, const QVariant& time,
                    std::optional<qint64> sentSize = std::nullopt,
                    const QString& copyStatus = QStringLiteral("H"));

// After a web file took the place of the local file `localName`: its row holds the copy's
// time, finer time and size as placed (`placed`), settled at once, and the web's row is settled.
void recordDownload(const QString& dirTable, const QString& localName, const QString& webTable,
                    const QString& fname, const corvane::folders::LocalStamp& placed);

// Whether the other side's table `table` records the folder `name` (its form) as there: a
// folder that only changed its time on one side (an item added or removed inside it) already
// stands on the other, and carrying the change out moves nothing the log should name.
bool folderStandsThere(const QString& table, const QString& name, int dtype);

// Records the time the local folder `folder` (web form, below `base`; "" for `base` itself, which
// has no row) has on the disk now, where its row holds no change of its own: a change the run
// made inside it, which changed its time, is none of the folder's own.
void recordFolderTime(const QString& dirTable, const QString& base, const QString& folder);

// Whether `table` holds a row of `fname` of the kind `dtype`.
bool rowExists(const QString& table, const QString& fname, int dtype);

}  // namespace folder_kernel
