/*
 * Reads the site's XML answer in one forward pass, collecting the table elements found directly
 * under the root.
 */
#include "corvane/editors/web_product_answer.h"

#include <QXmlStreamReader>

std::optional<QList<WebProductTable>> ParseWebProductTables(const QByteArray& body) {
    QXmlStreamReader reader(body);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("response")) {
        return std::nullopt;
    }
    QList<WebProductTable> tables;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("table")) {
            // This consumes the element with its children, which keeps the loop at the root's own
            // level.
            reader.skipCurrentElement();
            continue;
        }
        // The reader keeps the attributes in document order: the first one names the table.
        const QXmlStreamAttributes attributes = reader.attributes();
        const QString name =
            attributes.isEmpty() ? QString() : attributes.first().value().toString();
        tables.append({name, reader.readElementText(QXmlStreamReader::IncludeChildElements)});
    }
    // Malformed XML ends the loop as well, and the tables read so far are then dropped.
    if (reader.hasError()) {
        return std::nullopt;
    }
    return tables;
}
