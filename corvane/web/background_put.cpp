/*
 * Sends one local file to the site as a run of form posts, one part per request, and reduces the
 * whole exchange to true or false. The constructor captures the address, the login and the part
 * size, and put() works from those copies. Each part leaves only after the one before it was
 * confirmed, and the first failure ends the upload.
 */
#include "corvane/web/background_put.h"

#include <QFile>

#include <algorithm>

#include "corvane/shared/encoding64.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/web/envelope.h"
#include "corvane/web/file_parts.h"
#include "corvane/web/http_request.h"
#include "corvane/web/remote_files.h"

BackgroundPut::BackgroundPut(const QString& remote, bool isSync, bool noDB)
    : remote_(remote),
      url_(corvane::web::ScriptUrl(QStringLiteral("/sync/putfile.php"))),
      isSync_(isSync),
      login_(corvane::web::WebLogin::current(noDB ? 0 : glngWebDatabase)),
      partSize_(UploadPartSize()) {}

bool BackgroundPut::put(const QString& local) const {
    using namespace corvane::web;
    try {
        QFile source(local);
        if (!source.open(QIODevice::ReadOnly)) {
            return false;
        }
        const qint64 length = source.size();
        const QString upload = NewUploadName();
        qint64 offset = 0;
        // The body runs before the length is tested, so an empty file still sends one "new" part
        // with empty Base64. With parts of 4 bytes and a length of 10, the offsets are 0, 4 and 8,
        // and the last part holds 2 bytes.
        do {
            const qint64 size = std::min(partSize_, length - offset);
            const QByteArray part = source.read(size);
            // Every part announces the length measured at the start, so a file that has shrunk
            // since, or a read error, must end the upload here.
            if (part.size() != size) {
                return false;
            }
            QByteArray base64;
            if (!part.isEmpty()) {
                Encoding64().EncodeB64(part, base64);
            }
            const QString operation = offset == 0 ? QStringLiteral("new") : QStringLiteral("add");
            const HttpAnswer answer =
                SendHttpRequest(FormPost(url_, PutPartBody(remote_, operation, isSync_, offset,
                                                           length, base64, login_, upload)));
            if (!PartStored(answer)) {
                return false;
            }
            offset += size;
        } while (offset < length);
        return true;
    } catch (...) {
        return false;
    }
}
