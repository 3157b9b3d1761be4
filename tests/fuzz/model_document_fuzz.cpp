// A site's model document: loaded, its `tables` attributes read by position and by name.
#include <cstddef>
#include <cstdint>

#include "corvane/web/model_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray xml(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ModelDocument document;
    QString error;
    if (document.setContent(xml, &error)) {
        (void)document.rootIsTables();
        (void)document.tablesAttributes().value(4);
        (void)document.tablesAttribute(QStringLiteral("model"));
    }
    return 0;
}
