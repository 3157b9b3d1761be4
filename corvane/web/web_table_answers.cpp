/*
 * Reads two kinds of XML answer from the site: the columns of a web table, and the contact series
 * of one kind. Both readers require a "response" root, walk its direct children once and step over
 * elements they do not know. Both check for XML errors only after the loop, because broken XML
 * ends the loop just as a proper end does. A table answer reports its failure as a fault with a
 * detail; a series answer is simply nullopt.
 */
#include "corvane/web/web_table_answers.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

bool plainIdentifier(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return pattern.match(name).hasMatch();
}

}  // namespace

WebTableAnswer ReadWebTableAnswer(const QByteArray& body) {
    WebTableAnswer answer;
    QXmlStreamReader reader(body);
    // The start of the body is kept as the detail, so that a plain error page can still be shown
    // or logged.
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("response")) {
        answer.fault = StructFault::NotAnAnswer;
        answer.detail = QString::fromUtf8(body.left(500));
        return answer;
    }
    QString description;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("field")) {
            const QXmlStreamAttributes a = reader.attributes();
            // SyncStatus is the sync's own bookkeeping: the text file never carries it, and
            // the sync's tables get it of their own.
            if (a.value(QStringLiteral("name")).compare(QLatin1String("SyncStatus"),
                                                        Qt::CaseInsensitive) == 0) {
                // The reader has to leave the element before the next turn: otherwise
                // readNextStartElement would meet this field's end tag, return false and end the
                // loop early.
                reader.skipCurrentElement();
                continue;
            }
            // The values follow the member order of WebTableField. A missing attribute reads as
            // empty, so a column without "key" is no key column.
            answer.fields.append(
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
    // The whole answer is replaced, since the fields read before the error may be only part of the
    // table.
    if (reader.hasError()) {
        answer = WebTableAnswer{{}, StructFault::NotAnAnswer, reader.errorString()};
    } else if (answer.fields.isEmpty()) {
        answer.fault = StructFault::NoColumn;
        answer.detail = description;
    } else {
        for (const WebTableField& field : answer.fields) {
            if (!plainIdentifier(field.name)) {
                // The assignment replaces the list that the loop is running over, so the break has
                // to follow at once. The name is copied into the new answer before the old list
                // goes.
                answer = WebTableAnswer{{}, StructFault::OddName, field.name};
                break;
            }
        }
    }
    return answer;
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
        // The attributes are taken first, because readElementText moves the reader to the end of
        // the element. It is called for series of the other kind as well, to get past them.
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
    // An empty list is a valid answer: the site has no series of the wanted kind.
    return series;
}
