#pragma once

#include <QString>

#include "corvane/web/envelope.h"

// A file put on the site from a thread other than the program's, part by part as
// Remote_PutFile puts it (parts of UploadPartSize(), each naming its offset and the whole
// length, so the site keeps the file whole or not at all), but with one attempt a part and
// nothing said to anyone: no retry, no question, no log line, no translated text. It only
// tells whether the site stored the whole file; on any other end the caller puts the file
// again with Remote_PutFile, which has all of those.
class BackgroundPut {
  public:
    // Made on the program's thread: it takes the site's address, the login and the web
    // database then, so that the thread reads no setting of the run while the run goes on.
    BackgroundPut(const QString& remote, bool isSync, bool noDB);

    // Any thread. True when the site answered that it stored every part.
    bool put(const QString& local) const;

  private:
    QString remote_;
    QString url_;
    bool isSync_;
    corvane::web::WebLogin login_;
    qint64 partSize_;
};
