#include "corvane/zktext/web_table_struct.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/web/attempt_loop.h"
#include "corvane/web/envelope.h"

namespace {

bool plainIdentifier(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return pattern.match(name).hasMatch();
}

QString httpError() {
    return TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                           QStringLiteral("strmsg5"), QStringLiteral("Errore HTTP"));
}

// One request with the retry loop of the web client; the body of a 200 answer, else nullopt.
std::optional<QByteArray> post(const QString& script, const QByteArray& body, QString& error) {
    using namespace corvane::web;
    AttemptPolicy policy =
        RetryingPolicy(WebText{"strmsg4", QStringLiteral("La richiesta del HTTP manca. Riprova?")},
                       WebText{"strmsg5", QStringLiteral("Errore HTTP")});
    policy.sendStatus = WebText{"strmsg1", QStringLiteral("Invia richiesta HTTP")};
    AttemptLoop loop(policy);
    const QString url = ScriptUrl(script);
    const AttemptResult result = loop.run([&] { return SendHttpRequest(FormPost(url, body)); });
    if (result.end != AttemptEnd::Answered) {
        error = httpError();
        SetStatusBar(QString(), 0);
        return std::nullopt;
    }
    if (result.answer.status != 200) {
        error = httpError() + u' ' + QString::number(result.answer.status);
        SetStatusBar(QString(), 0);
        return std::nullopt;
    }
    return result.answer.body;
}

}  // namespace

std::optional<QList<WebTableField>> ParseWebTableStruct(const QByteArray& body, QString& error) {
    QXmlStreamReader reader(body);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("response")) {
        error =
            TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                            QStringLiteral("strmsg6"), QStringLiteral("Risposta HTTP invalida:")) +
            QString::fromUtf8(body.left(500));
        return std::nullopt;
    }
    QList<WebTableField> fields;
    QString description;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("field")) {
            const QXmlStreamAttributes a = reader.attributes();
            // Read by name: an answer may list the attributes in any order.
            fields.append(
                {a.value(QStringLiteral("name")).toString(),
                 a.value(QStringLiteral("typ")).toString(),
                 a.value(QStringLiteral("len")).toString(),
                 a.value(QStringLiteral("key")).toString().toLower() == QLatin1String("yes")});
            reader.skipCurrentElement();
        } else if (reader.name() == QLatin1String("description") && description.isEmpty()) {
            description = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        } else {
            reader.skipCurrentElement();
        }
    }
    if (reader.hasError()) {
        error =
            TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                            QStringLiteral("strmsg6"), QStringLiteral("Risposta HTTP invalida:")) +
            reader.errorString();
        return std::nullopt;
    }
    if (fields.isEmpty()) {
        error =
            TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                            QStringLiteral("strmsg2"), QStringLiteral("Errore database WEB :")) +
            description;
        return std::nullopt;
    }
    for (const WebTableField& field : fields) {
        if (!plainIdentifier(field.name)) {
            error = TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                                    QStringLiteral("strmsg2"),
                                    QStringLiteral("Errore database WEB :")) +
                    QStringLiteral("invalid column name '") + field.name + u'\'';
            return std::nullopt;
        }
    }
    return fields;
}

std::optional<QList<ContactSeriesEntry>> ParseContactSeries(const QByteArray& body, bool persons) {
    QXmlStreamReader reader(body);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("response")) {
        return std::nullopt;
    }
    const QString wanted = persons ? QStringLiteral("person") : QStringLiteral("company");
    QList<ContactSeriesEntry> series;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("serie")) {
            reader.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes a = reader.attributes();
        const QString code = a.value(QStringLiteral("code")).toString();
        const bool taken = a.value(QStringLiteral("type")) == wanted;
        const QString links = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        if (taken) {
            series.append({code, links});
        }
    }
    if (reader.hasError()) {
        return std::nullopt;
    }
    return series;
}

std::optional<QList<WebTableField>> GetWebTableStruct(int database, const QString& table,
                                                      QString& error) {
    const QByteArray body =
        corvane::web::FormBody().login(database).encoded(QStringLiteral("table"), table).bytes();
    const auto answer = post(QStringLiteral("/sync/zkGetTableStruct.php"), body, error);
    if (!answer) {
        return std::nullopt;
    }
    return ParseWebTableStruct(*answer, error);
}

std::optional<QList<ContactSeriesEntry>> GetContactSeries(int database, bool persons,
                                                          QString& error) {
    const auto answer = post(QStringLiteral("/sync/zkContactSeries.php"),
                             corvane::web::FormBody().login(database).bytes(), error);
    if (!answer) {
        return std::nullopt;
    }
    auto series = ParseContactSeries(*answer, persons);
    if (!series) {
        error =
            TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                            QStringLiteral("strmsg6"), QStringLiteral("Risposta HTTP invalida:")) +
            QString::fromUtf8(answer->left(500));
    }
    return series;
}
