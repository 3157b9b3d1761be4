#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include "corvane/web/deletion_answers.h"
#include "corvane/web/rowset_listing.h"
#include "corvane/web/web_file_version.h"

// Folders and files of the site's file store, for the folder sync. Each operation sets
// glngWebDatabase to 1 (and sends 1), returns true on success and reports a failure twice:
// `err` holds the text and a CorvaneError (source "Supporto: " + the operation's name)
// is thrown. The one failure that throws nothing is the run flag ending the retries: the
// result is false and `err` stays empty.

// Lists `dir`; on success `rs` holds the listing (fields fname, dtype, last_modif).
bool Remote_Dir(const QString& dir, WebListing& rs, QString& err);

// Lists the folders of every level below `dir`, each parent before its children, and no
// file; otherwise as Remote_Dir.
bool Remote_DirFolders(const QString& dir, WebListing& rs, QString& err);

// Creates `dir`; on success `number` receives the whole number the site answers.
bool Remote_MkDir(const QString& dir, QString& err, qint64& number);

// Removes `dir`.
bool Remote_RmDir(const QString& dir, QString& err);

// How the site answered the removal of a web folder that is to go only when empty.
enum class EmptyFolderRemoval {
    Removed,
    NotEmpty,  // it holds something (put there by another client meanwhile): it stays whole
    Stopped,   // the run flag ended the retries: nothing is known
};

// Removes `dir` only when it holds nothing; otherwise as Remote_RmDir, a refusal other than
// NotEmpty throwing.
EmptyFolderRemoval Remote_RmDirIfEmpty(const QString& dir, QString& err);

// Deletes the web file `file`.
bool Remote_Unlink(const QString& file, QString& err);

// How the site answered the deletion of a web file that is to go only as a listing saw it.
enum class WebFileDeletion {
    Deleted,
    Changed,  // the file is no longer the version listed (another client changed it): it stays
    Stopped,  // the run flag ended the retries: nothing is known
};

// Deletes the web file `file` only while it is the version `seen` (any version without one);
// otherwise as Remote_Unlink, a refusal other than Changed throwing. With `makeFolder` the site
// puts a folder under the file's name in the same request, so that no listing in between
// shows the name deleted; a site that predates it only deletes the file.
WebFileDeletion Remote_UnlinkIfUnchanged(const QString& file,
                                         const std::optional<WebFileVersion>& seen, QString& err,
                                         bool makeFolder = false);

// One file of a deletion of several in one request, with the version the run's listing saw.
struct WebFileToDelete {
    QString file;
    std::optional<WebFileVersion> seen;
};

// The most files one deletion request names: the request stays small.
inline constexpr std::size_t kMostFilesDeletedAtOnce = 100;

// How a deletion of several files in one request ended.
struct WebFilesDeletion {
    enum class End {
        Answered,    // `answers` holds one answer per file, in the order asked
        NotOffered,  // the site predates the operation: nothing was done
        Failed,      // no answer, or none that could be read: each file's fate is unknown
    };
    End end = End::Failed;
    std::vector<corvane::web::ListedFileDeletion> answers;
};

// Deletes the web files `files` (at most kMostFilesDeletedAtOnce) in one request, each only
// while it is the version its listing saw. One attempt: no retry, no question, nothing thrown.
// Whatever did not come back deleted or changed goes again on its own request
// (Remote_UnlinkIfUnchanged), which retries, asks and reports as a single deletion does.
WebFilesDeletion Remote_UnlinkManyIfUnchanged(const std::vector<WebFileToDelete>& files);

// Deletes the file `file` of the account's sync area (a run's exchange file).
bool Remote_UnlinkSyncFile(const QString& file, QString& err);

// How the site answered the delete of an exchange file of the sync area.
enum class SyncFileDeletion {
    Deleted,
    Gone,    // the site has no such file (it never wrote it, or deleted it already)
    Failed,  // no answer within the limit, or any other refusal: `err` says which
};

// Deletes the exchange file `file` of the account's sync area in one attempt: no retry, no
// question, nothing thrown, the request abandoned after `limit`. For the clean-up of a run,
// which must not hold the run when the site does not answer.
SyncFileDeletion DeleteSyncAreaFile(const QString& file, std::chrono::milliseconds limit,
                                    QString& err);
