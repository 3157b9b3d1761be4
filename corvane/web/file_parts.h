#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "corvane/web/envelope.h"
#include "corvane/web/http_request.h"
#include "corvane/web/web_file_version.h"

// The pieces of an upload part that both the one-at-a-time and the concurrent uploads
// build and read: the request body of /sync/putfile.php and the check of its answer.
namespace corvane::web {

// The form body of one part of `file`: the login, the file name, `opertype`, the offset and
// the whole length when `fileLength` is 0 or more (with the upload's name `upload` when one
// is given), the part's Base64 text, IsSync, and the version `seen` the web file must still be
// for the upload to be put in place (web_file_version.h).
QByteArray PutPartBody(const QString& file, const QString& opertype, bool isSync, qint64 offset,
                       qint64 fileLength, const QByteArray& base64, const WebLogin& login,
                       const QString& upload = {},
                       const std::optional<WebFileVersion>& seen = std::nullopt);

// A new name for one upload, sent with each of its parts: the site gathers the parts of each
// named upload apart from any other upload of the same file.
QString NewUploadName();

// Reads the site's answer to a part; false when it fails its checks (`err` set), else
// `stored` holds the whole number the site answered.
bool ReadPartAnswer(const HttpAnswer& answer, qint64& stored, QString& err);

// Whether the answer to a part passes the same checks, without making any text: for a
// thread that must not use the translation service.
bool PartStored(const HttpAnswer& answer);

}  // namespace corvane::web
