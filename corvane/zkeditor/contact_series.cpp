/*
 * Fetches the site's contact series, picks those of one kind and answers what the wizard needs to
 * know about them. LoadContactSeries posts the login and hands the body to ParseContactSeries,
 * which accepts or rejects the answer as a whole. IsSeriesTaken looks in the local configuration
 * instead, and SeriesKeyFlags turns a series' key-column text into flags on the web table's
 * columns. Failures of the first two come back through `error`, which must point to a string;
 * IsSeriesTaken throws.
 */
#include "corvane/zkeditor/contact_series.h"

#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

#include "corvane/model/config_sql.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/web/envelope.h"
#include "corvane/web/product_request.h"
#include "corvane/zkeditor/zk_column_map.h"
#include "platform/ado/recordset.h"

namespace {

QString SupportText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

QString WizardText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmzkdatabase"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

// Makes a text fit between single quotes in SQL: L'Aquila becomes L''Aquila.
QString Doubled(QString text) {
    return text.replace(QLatin1Char('\''), QStringLiteral("''"));
}

}  // namespace

// Walks the children of the root element once. The site's number and description are only
// collected on the way and judged after the loop, since they may stand before or after the series.
std::optional<QList<ContactSeries>> ParseContactSeries(const QByteArray& body, bool persons,
                                                       QString* error) {
    const QString invalid =
        SupportText("strmsg6", "Risposta HTTP invalida:") + QString::fromUtf8(body);
    QXmlStreamReader reader(body);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("response")) {
        *error = invalid;
        return std::nullopt;
    }
    const QString wanted = persons ? QStringLiteral("person") : QStringLiteral("company");
    QList<ContactSeries> series;
    QSet<QString> codes;
    QString number;
    QString description;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("number")) {
            number = reader.readElementText().trimmed();
            continue;
        }
        if (reader.name() == QLatin1String("description")) {
            description = reader.readElementText();
            continue;
        }
        if (reader.name() != QLatin1String("serie")) {
            reader.skipCurrentElement();
            continue;
        }
        // Attributes belong to the current start element, so they are taken before readElementText
        // moves the reader on to the end element.
        const QXmlStreamAttributes attributes = reader.attributes();
        if (!attributes.hasAttribute(QLatin1String("code")) ||
            !attributes.hasAttribute(QLatin1String("type"))) {
            *error = WizardText("strseries1", "Serie senza codice o tipo nella risposta del sito.");
            return std::nullopt;
        }
        const QString code = attributes.value(QLatin1String("code")).toString();
        const QString type = attributes.value(QLatin1String("type")).toString();
        const QString keys = reader.readElementText();
        // The other kind is dropped only here, after its text is read, so that the reader stands
        // at its end element for the next turn. A series of either kind without code or type has
        // already rejected the answer.
        if (type != wanted) {
            continue;
        }
        // Codes are compared in lower case, so "A1" and "a1" count as repeated. The same code may
        // still occur once among companies and once among persons.
        if (codes.contains(code.toLower())) {
            *error = WizardText("strseries2", "Serie ripetuta nella risposta del sito: ") + code;
            return std::nullopt;
        }
        codes.insert(code.toLower());
        series.append({code, keys});
    }
    // The loop ends in the same way at the closing tag and at malformed XML; only this test tells
    // a complete list from one cut short.
    if (reader.hasError()) {
        *error = invalid;
        return std::nullopt;
    }
    // A refused login still answers with a response: its description says why.
    if (!number.isEmpty() && number != QLatin1String("0")) {
        *error = description.isEmpty() ? invalid : description;
        return std::nullopt;
    }
    return series;
}

std::optional<QList<ContactSeries>> LoadContactSeries(int database, bool persons, QString* error) {
    const auto body = PostProductRequest(QStringLiteral("/sync/zkContactSeries.php"),
                                         corvane::web::FormBody().login(database).bytes(), error);
    std::optional<QList<ContactSeries>> series;
    if (body) {
        series = ParseContactSeries(*body, persons, error);
        if (!series) {
            SetStatusBar(QString(), 0);
        }
    }
    return series;
}

bool IsSeriesTaken(const QString& code, const QString& kind, const QString& syncId) {
    platform::ado::Recordset rst;
    // One arg call fills all three places at once, so a code that itself contains "%2" stays as it
    // is. The sync's own row is excluded, which lets a sync keep the series it already serves.
    const QString sql = QStringLiteral(
                            "Select ID_Oggetto from PRG_Specifiche where IsZIDuru > 0 and "
                            "ContactSerie = '%1' and ID_Oggetto <> '%2' and TipoSerie = '%3'")
                            .arg(Doubled(code), Doubled(syncId), Doubled(kind));
    if (!gcnnLocale || !rst.Open(sql, *gcnnLocale)) {
        throw CorvaneError(QStringLiteral("IsSeriesTaken"), rst.LastError());
    }
    return !rst.Eof();
}

// The flags run parallel to `webColumns`, one for each column in the same order. With key text
// "Code`City" and columns ID, code, city the result is false, true, true; a key name that matches
// no column sets no flag.
QList<bool> SeriesKeyFlags(const QString& keyColumns, const QList<WebColumnInfo>& webColumns) {
    QList<bool> flags;
    if (keyColumns.trimmed().isEmpty()) {
        for (const WebColumnInfo& column : webColumns) {
            flags.append(column.isKey);
        }
        return flags;
    }
    QSet<QString> names;
    for (const QString& name : keyColumns.split(QLatin1Char('`'))) {
        names.insert(name.toLower());
    }
    for (const WebColumnInfo& column : webColumns) {
        flags.append(names.contains(column.name.toLower()));
    }
    return flags;
}
