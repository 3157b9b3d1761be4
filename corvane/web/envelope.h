#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

#include "corvane/web/http_request.h"
#include "corvane/web/web_texts.h"

// Pieces every request of the site shares: the address of a script, the form body and the
// checks of the answer document that the remote SQL, the publish and the fetch apply.
namespace corvane::web {

// The login a request opens with: the account, its password and the web database.
struct WebLogin {
    QString account;
    QString password;
    long database = 0;
    // The run's login, with web database `database`.
    static WebLogin current(long database);
};

// A form body: name=value pairs joined by "&", in the order they are added.
class FormBody {
  public:
    // Adds the value percent-encoded (letters and digits stay, Windows-1252 codes).
    FormBody& encoded(const QString& name, const QString& value);
    // Adds the value as it stands (numbers, operation words, values sent unencoded).
    FormBody& plain(const QString& name, const QString& value);
    // The login fields that open most bodies: ACCOUNT, PASSWD and DB.
    FormBody& login(long db);
    FormBody& login(const WebLogin& login);

    QByteArray bytes() const;

  private:
    QString text_;
};

// A query string: "?" then name=value pairs joined by "&", each value percent-encoded;
// empty when there are no pairs.
class QueryString {
  public:
    QueryString& add(const QString& name, const QString& value);
    bool isEmpty() const { return pairs_.empty(); }
    QString text() const;

  private:
    std::vector<std::pair<QString, QString>> pairs_;
};

// The site's base address followed by `path` (no separator added).
QString ScriptUrl(const QString& path);

// A POST of `body` to `url` with the form content type.
HttpRequest FormPost(const QString& url, const QByteArray& body);

// The texts of the checks of an answer document.
struct EnvelopeTexts {
    // Prefixes, each followed by what the Part appends: the status text, the document's
    // text, the web side's description.
    WebText httpError;
    WebText invalidAnswer;
    WebText webError;
};

enum class EnvelopeVerdict { Success, HttpError, InvalidAnswer, WebError };

// Checks an answer in order: status 200, a `response` element with both `number` and
// `description`, the trimmed `number` "0". On failure `err` receives the text.
EnvelopeVerdict CheckEnvelope(const HttpAnswer& answer, const EnvelopeTexts& texts, QString& err);

}  // namespace corvane::web
