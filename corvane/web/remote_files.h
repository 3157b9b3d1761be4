#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "corvane/web/web_file_version.h"

class QCryptographicHash;
class QFile;

// Whole files between the local disk and the site's file areas, moved in blocks through
// /sync/getfile.php and in parts through /sync/putfile.php. Every operation returns true
// on success and reports a failure twice: `err` holds the text and a CorvaneError
// (number 0x80040001) is thrown. The one failure that throws nothing is the run flag
// ending the retries (shutdown): false with an empty `err`, and the transfer stops.
//
// `isSync` sends the field IsSync (the sync exchange area); with `fromSyncFolder` too it
// names the site's library folder instead. `noDB` sets glngWebDatabase to 0 first (it
// stays 0 afterwards). Sizes and offsets are 64-bit.

// The size of the block asked per download request.
inline constexpr qint64 kDownloadBlockSize = 2097152;

// Downloads the web file `remote` ("\" sent as "/") into `local`. The file is written
// under a temporary name beside `local` and replaces it only when complete, so a failed
// download leaves an existing `local` as it was. `lastModified` receives the written
// file's modification time in seconds since 1970-01-01 00:00 counted in local time.
bool Remote_GetFile(const QString& remote, const QString& local, QString& err, qint64& lastModified,
                    bool isSync = false, bool noDB = false, bool fromSyncFolder = false);

// Downloads as Remote_GetFile does, counting the bytes as they arrive: when more than
// `largest` have come, whatever the site said of the file before, the download stops there,
// `tooLarge` is set and the result is false with `err` empty; `local` is left as it was.
bool Remote_GetFileAtMost(const QString& remote, const QString& local, qint64 largest,
                          bool& tooLarge, QString& err, bool isSync = false, bool noDB = false,
                          bool fromSyncFolder = false);

// Downloads the web file `remote` as Remote_GetFile does into `target` (opened for writing
// here unless the caller did), adding every block to `hash`, and leaves it under its own
// name: the caller decides when the complete copy replaces the local file, or drops it. On
// failure the copy is removed.
//
// With `seen`, every block is asked of that version of the file: a file changed or deleted
// since ends the download with WebFileChanged, the copy removed. So does a block the site
// says it read from another version, and a download whose length is not the version's (a
// site that knows nothing of the condition answers from whatever the file holds by then).
bool Remote_GetFileHeld(const QString& remote, QFile& target, QCryptographicHash& hash,
                        QString& err, const std::optional<WebFileVersion>& seen = std::nullopt);

// One block of `bufflen` bytes at `offset` of `file`. `gotData` is false when the site
// returned no block (the end of the file). With `seen`, only from that version: the site's
// refusal, or a block it names as read from another version, throws WebFileChanged.
bool Remote_GetChunkFile(const QString& file, QByteArray& data, QString& err, qint64 offset,
                         qint64 bufflen, bool& gotData, bool isSync = false, bool noDB = false,
                         bool fromSyncFolder = false,
                         const std::optional<WebFileVersion>& seen = std::nullopt);

// Uploads `local` as the web file `remote`, in parts of glngTransferBlock bytes (the first
// "new", the others "add"); an empty file is sent as one empty "new" part, so the web file
// ends empty too. `answer` receives the whole number the site answered for the last part.
// Every part names its offset and the file's whole length, so that a site may keep the
// previous version in place until the last part has arrived. With a `length` of 0 or more,
// exactly the first `length` bytes of `local` go up, however long it grows meanwhile; a file
// that holds fewer by the time they are read fails the upload.
//
// With `seen`, the site puts the upload in place only while the web file is that version (or,
// for a version `absent`, while there is none); a file changed since ends the upload with
// WebFileChanged, nothing written. A web file that holds exactly this copy (the last part was
// sent again after its answer was lost) counts as stored, its time unknown (`answer` 0).
bool Remote_PutFile(const QString& remote, const QString& local, QString& err, qint64& answer,
                    bool isSync = false, bool noDB = false, qint64 length = -1,
                    const std::optional<WebFileVersion>& seen = std::nullopt);

// Uploads `data`, a copy of the local file `local` read earlier, as Remote_PutFile uploads a
// file of that content: what goes up is exactly the copy the caller holds, whatever the
// local file holds by now.
bool Remote_PutData(const QString& remote, const QByteArray& data, const QString& local,
                    QString& err, qint64& answer,
                    const std::optional<WebFileVersion>& seen = std::nullopt);

// The size of the parts an upload is sent in: glngTransferBlock, or 2 MiB when unset.
qint64 UploadPartSize();

// One part: `opertype` "new" or "add". `answer` receives the site's whole number. With a
// `fileLength` of 0 or more the part also sends its `offset` in the file and that length,
// and the name of its upload when `upload` is given (NewUploadName). `answered`, when given,
// tells whether the site answered the part at all, whatever it answered.
bool Remote_PutChunkFile(const QString& file, QString& err, qint64& answer, const QByteArray& data,
                         const QString& opertype, bool isSync = false, bool noDB = false,
                         qint64 offset = 0, qint64 fileLength = -1, const QString& upload = {},
                         bool* answered = nullptr,
                         const std::optional<WebFileVersion>& seen = std::nullopt);
