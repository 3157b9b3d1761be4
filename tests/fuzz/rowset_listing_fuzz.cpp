// A web folder's listing, as the folder sync reads it: every value of every row is asked.
#include <cstddef>
#include <cstdint>

#include "corvane/web/rowset_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray xml(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    WebListing listing;
    QString error;
    listing.read(xml, &error);
    QStringList fields = listing.fields();
    fields << QStringLiteral("fname") << QStringLiteral("dtype") << QStringLiteral("last_modif");
    for (int row = -1; row <= listing.rowCount(); ++row) {
        for (const QString& field : fields) {
            (void)listing.value(row, field);
            (void)listing.fieldType(field);
        }
    }
    return 0;
}
