// A text-file source read through its schema: the input's first line is the schema.ini
// section's body (fields separated by ";"), the rest is the text file.
#include <cstddef>
#include <cstdint>

#include "platform/codec/cp1252.h"
#include "platform/jet/schema_ini.h"
#include "platform/jet/text_table.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype end = input.indexOf('\n');
    const QByteArray head = end < 0 ? input : input.left(end);
    const QByteArray body = end < 0 ? QByteArray() : input.mid(end + 1);
    QString section = QStringLiteral("[data.txt]\r\n");
    for (const QByteArray& line : head.split(';')) {
        section += platform::fromAnsi(line) + QStringLiteral("\r\n");
    }
    QString error;
    const auto schema =
        platform::jet::parseSchemaSection(section, QStringLiteral("data.txt"), &error);
    if (!schema) {
        return 0;
    }
    platform::jet::TextTableReader reader(*schema, FuzzInputFile(body, "text"));
    if (!reader.open(&error)) {
        return 0;
    }
    QList<QVariant> values;
    for (int records = 0; records < 10000 && reader.next(values, &error); ++records) {
    }
    return 0;
}
