/*
 * Builds the text of requests to the site and judges the documents that come back. The form and
 * query builders gather name=value pairs, and FormPost() wraps the finished bytes in a request
 * ready to send. CheckEnvelope() sorts the answer into one verdict and fills in the error text.
 * The site address and the current login are read from globals at each call, so a later change to
 * them affects only what is built afterwards.
 */
#include "corvane/web/envelope.h"

#include "corvane/shared/globals.h"
#include "corvane/shared/url_encoding.h"
#include "corvane/web/answer_document.h"
#include "corvane/web/failure_text.h"
#include "platform/codec/cp1252.h"

namespace corvane::web {

FormBody& FormBody::encoded(const QString& name, const QString& value) {
    return plain(name, URLEncode(value));
}

// Nothing is escaped here, so a value containing "&" would be split into further fields; encoded()
// passes its value in already escaped.
FormBody& FormBody::plain(const QString& name, const QString& value) {
    if (!text_.isEmpty()) {
        text_ += QLatin1Char('&');
    }
    text_ += name + QLatin1Char('=') + value;
    return *this;
}

WebLogin WebLogin::current(long database) {
    return WebLogin{gstrWebAccount, gstrWebPasswd, database};
}

FormBody& FormBody::login(long db) {
    return login(WebLogin::current(db));
}

// Account "anna", password "x1" and database 3 give ACCOUNT=anna&PASSWD=x1&DB=3. The database
// number is only digits with perhaps a minus sign, so it needs no escaping.
FormBody& FormBody::login(const WebLogin& login) {
    encoded(QStringLiteral("ACCOUNT"), login.account);
    encoded(QStringLiteral("PASSWD"), login.password);
    return plain(QStringLiteral("DB"), QString::number(login.database));
}

QByteArray FormBody::bytes() const {
    return platform::toAnsi(text_);
}

QueryString& QueryString::add(const QString& name, const QString& value) {
    pairs_.emplace_back(name, value);
    return *this;
}

// The separator depends on whether any text exists yet: pairs a=1 and b=2 give "?a=1&b=2". With no
// pairs the result is empty and can be appended to an address as it is.
QString QueryString::text() const {
    QString text;
    for (const auto& [name, value] : pairs_) {
        text += (text.isEmpty() ? QLatin1Char('?') : QLatin1Char('&')) + name + QLatin1Char('=') +
                URLEncode(value);
    }
    return text;
}

QString ScriptUrl(const QString& path) {
    return gstrWebAddress + path;
}

HttpRequest FormPost(const QString& url, const QByteArray& body) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.formHeader = true;
    request.body = body;
    return request;
}

EnvelopeVerdict CheckEnvelope(const HttpAnswer& answer, const EnvelopeTexts& texts, QString& err) {
    if (answer.status != 200) {
        err = texts.httpError.translated() + answer.statusText;
        return EnvelopeVerdict::HttpError;
    }
    const AnswerDocument document = ParseAnswerDocument(answer.body);
    // This test must come before the number and the description are dereferenced below.
    if (!document.hasResponse || !document.hasBothChildren()) {
        err = texts.invalidAnswer.translated() + document.defaultText;
        return EnvelopeVerdict::InvalidAnswer;
    }
    // The comparison is on text, not value: " 0 " passes after trimming, but "00" counts as a web
    // error.
    if (document.number->trimmed() != QLatin1String("0")) {
        err = texts.webError.translated() + *document.description;
        TellIfLoginRefused(*document.number);
        return EnvelopeVerdict::WebError;
    }
    return EnvelopeVerdict::Success;
}

}  // namespace corvane::web
