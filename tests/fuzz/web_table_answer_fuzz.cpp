// The site's answers about a web table of the product and about its contact series.
#include <cstddef>
#include <cstdint>

#include "corvane/web/web_table_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const WebTableAnswer answer = ReadWebTableAnswer(body);
    for (const WebTableField& field : answer.fields) {
        (void)field.name.size();
    }
    for (const bool persons : {true, false}) {
        if (const auto series = ParseContactSeries(body, persons)) {
            for (const ContactSeriesEntry& entry : *series) {
                (void)entry.links.split(u'`');
            }
        }
    }
    return 0;
}
