// The site's list of the web product's tables, as the new-sync wizard reads it.
#include <cstddef>
#include <cstdint>

#include "corvane/editors/web_product_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto tables = ParseWebProductTables(body)) {
        qsizetype length = 0;
        for (const WebProductTable& table : *tables) {
            length += table.name.size() + table.description.size();
        }
        (void)length;
    }
    return 0;
}
