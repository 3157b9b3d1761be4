#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "corvane/web/web_file_version.h"

// Whole files sent to the site's file store several at a time, each in one part: when many
// small files go up, waiting for each answer before the next file leaves costs more than
// the sending itself. Only an upload the site confirmed counts as sent. Every other end (no
// answer, an error answer, a file that cannot be read, the program closing) is handed back
// to the caller, who sends that file again with Remote_PutFile and so gets its retries, its
// questions and its error texts. A file goes up as Remote_PutFile sends a file of one part,
// announcing its length, so a site stores it whole or not at all.
class ConcurrentUploads {
  public:
    // `sent`: the site stored the file; `answer` is then the whole number it answered.
    using Done = std::function<void(bool sent, qint64 answer)>;

    // At most `inFlight` uploads on their way at once.
    explicit ConcurrentUploads(int inFlight = 4);
    // Abandons the uploads still on their way without running their Done: each is then
    // stored whole or not at all, as if the program had been stopped.
    ~ConcurrentUploads();
    ConcurrentUploads(const ConcurrentUploads&) = delete;
    ConcurrentUploads& operator=(const ConcurrentUploads&) = delete;

    // Whether a file of `size` bytes goes up here: one that fits in one part.
    static bool Takes(qint64 size);

    // Sends the local file `local` as the web file `remote` once fewer than the limit are on
    // their way. While it waits, the Done of the uploads that end run, within this call and
    // outside any event handling; an exception from a Done passes through.
    void add(const QString& remote, const QString& local, Done done);
    // The same for a copy of a file already read: exactly these bytes go up.
    void add(const QString& remote, QByteArray data, Done done);
    // The same, put in place only while the web file is the version `seen` where one is given
    // (a file changed since is handed back as not sent).
    void add(const QString& remote, QByteArray data, const std::optional<WebFileVersion>& seen,
             Done done);
    // Waits for every upload on its way and runs their Done.
    void finish();

  private:
    struct Upload;
    // Waits until an upload has ended and runs the Done of every one that has.
    void settleOne();
    // Waits until fewer than the limit are on their way.
    void waitForRoom();

    int inFlight_;
    std::vector<std::unique_ptr<Upload>> uploads_;
};
