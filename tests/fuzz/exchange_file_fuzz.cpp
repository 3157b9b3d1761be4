// An exchange file the site sent, read line by line to its end or its first damaged line.
#include <cstddef>
#include <cstdint>

#include "corvane/engine/exchange_reader.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzInputFile(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), "exchange");
    ExchangeFileReader reader(path);
    QString error;
    if (!reader.open(&error)) {
        return 0;
    }
    QList<std::optional<QString>> fields;
    while (reader.next(fields, &error)) {
    }
    return 0;
}
