// A schema.ini found beside a text file: the section of one file name read from it.
#include <cstddef>
#include <cstdint>

#include "platform/codec/cp1252.h"
#include "platform/jet/schema_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = platform::fromAnsi(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    QString error;
    (void)platform::jet::parseSchemaSection(text, QStringLiteral("tmpdb.txt"), &error);
    (void)platform::jet::parseSchemaSection(text, QStringLiteral("articoli.csv"), &error);
    return 0;
}
