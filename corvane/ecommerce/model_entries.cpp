/*
 * Turns the e-commerce model document into a list of entries with their attributes and direct
 * children. ModelEntries walks the elements under the root and lets readElement consume each one,
 * so that the reader stands at its end before the next is sought.
 */
#include "corvane/ecommerce/model_entries.h"

#include <QXmlStreamReader>

// A linear search that keeps document order intact, which firstAttribute depends on.
std::optional<QString> ModelElement::attribute(const QString& attributeName) const {
    for (const auto& [key, value] : attributes) {
        if (key == attributeName) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<QString> ModelElement::firstAttribute() const {
    if (attributes.isEmpty()) {
        return std::nullopt;
    }
    return attributes.first().second;
}

namespace {

// An entry and its children: deeper elements mean nothing to a model and are skipped, so
// that a deeply nested document cannot exhaust the stack.
ModelElement readElement(QXmlStreamReader& reader, int depth) {
    ModelElement element;
    element.name = reader.name().toString();
    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
        element.attributes.append(
            {attribute.qualifiedName().toString(), attribute.value().toString()});
    }
    while (reader.readNextStartElement()) {
        // An entry is read at depth 0 and its children at depth 1, where this test fails and
        // anything deeper is skipped.
        if (depth < 1) {
            element.children.append(readElement(reader, depth + 1));
        } else {
            reader.skipCurrentElement();
        }
    }
    return element;
}

}  // namespace

std::optional<QList<ModelElement>> ModelEntries(const ModelDocument& document,
                                                const QString& entryName, QString* error) {
    QXmlStreamReader reader(document.text());
    if (!reader.readNextStartElement() || reader.name() != QStringLiteral("tables")) {
        if (error != nullptr && reader.hasError()) {
            *error = reader.errorString();
        }
        return std::nullopt;
    }
    QList<ModelElement> entries;
    while (reader.readNextStartElement()) {
        // Entries of other names are read too, because the reader has to move past them.
        ModelElement element = readElement(reader, 0);
        if (element.name == entryName) {
            entries.append(std::move(element));
        }
    }
    // The loop also ends on a parse error, so this check keeps a truncated list from passing as
    // complete.
    if (reader.hasError()) {
        if (error != nullptr) {
            *error = reader.errorString();
        }
        return std::nullopt;
    }
    return entries;
}

bool IsTextModel(const ModelDocument& document) {
    return document.tablesAttribute(QStringLiteral("model")).trimmed().toLower() ==
           QStringLiteral("text");
}
