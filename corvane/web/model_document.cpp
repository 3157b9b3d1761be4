/*
 * Parses the same XML text twice: into a DOM for lookups by name, then with a stream reader that
 * picks up the attribute values of the first `tables` element at any depth. A failed DOM parse
 * returns before the members are filled, so the document stays empty.
 */
#include "corvane/web/model_document.h"

#include <QDomElement>
#include <QXmlStreamReader>

bool ModelDocument::setContent(const QByteArray& xml, QString* error) {
    // Needed before every load, since the attribute values are appended below: without it a second
    // document's name would land after the first one's values.
    clear();
    QDomDocument dom;
    QString message;
    int line = 0;
    int column = 0;
    if (!dom.setContent(xml, &message, &line, &column)) {
        if (error != nullptr) {
            *error = QStringLiteral("%1 (%2:%3)").arg(message).arg(line).arg(column);
        }
        return false;
    }
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            reader.name() == QLatin1String("tables")) {
            hasTables_ = true;
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                tablesAttributes_.append(attribute.value().toString());
            }
            break;
        }
    }
    dom_ = dom;
    text_ = xml;
    return true;
}

void ModelDocument::clear() {
    dom_ = QDomDocument();
    text_.clear();
    hasTables_ = false;
    tablesAttributes_.clear();
}

bool ModelDocument::rootIsTables() const {
    return dom_.documentElement().tagName() == QLatin1String("tables");
}

QString ModelDocument::tablesAttribute(const QString& name) const {
    return dom_.elementsByTagName(QStringLiteral("tables")).item(0).toElement().attribute(name);
}
