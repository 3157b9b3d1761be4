#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "corvane/web/model_document.h"

// The table entries of the site's e-commerce model document, read with their attributes in
// document order: the table name is an entry's first attribute, whatever its name, and the
// value of a statement child is its first attribute. Only the children of the document
// element `tables` are entries; whitespace between elements is no child.
struct ModelElement {
    QString name;
    QList<std::pair<QString, QString>> attributes;  // in document order
    QList<ModelElement> children;

    // The attribute of that name (exact), nullopt when the element has none.
    std::optional<QString> attribute(const QString& attributeName) const;
    // The first attribute's value, nullopt when the element has no attribute.
    std::optional<QString> firstAttribute() const;
};

// The elements named `entryName` ("table" or "ebusstable") under the document element
// `tables`, in document order. nullopt when the document has no such root (no model); a
// document that is no well-formed XML gives nullopt with the reason in `error`.
std::optional<QList<ModelElement>> ModelEntries(const ModelDocument& document,
                                                const QString& entryName, QString* error = nullptr);

// Whether the loaded model declares text-file sources (root attribute model="text", letter
// case and outer blanks ignored).
bool IsTextModel(const ModelDocument& document);
