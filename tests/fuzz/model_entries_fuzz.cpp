// The table entries of a site's model document: database and text entries with their
// attributes in document order, and the text model's check.
#include <cstddef>
#include <cstdint>

#include "corvane/ecommerce/model_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray xml(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ModelDocument document;
    if (document.setContent(xml)) {
        (void)IsTextModel(document);
        for (const QString entry : {"table", "ebusstable"}) {
            if (const auto entries = ModelEntries(document, entry)) {
                for (const ModelElement& element : *entries) {
                    (void)element.firstAttribute();
                    (void)element.attribute(QStringLiteral("grupname"));
                    for (const ModelElement& child : element.children) {
                        (void)child.firstAttribute();
                    }
                }
            }
        }
    }
    return 0;
}
