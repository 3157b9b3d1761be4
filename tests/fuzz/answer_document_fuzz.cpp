// The site's answer document, as every web request reads it.
#include <cstddef>
#include <cstdint>

#include "corvane/web/answer_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const corvane::web::AnswerDocument answer = corvane::web::ParseAnswerDocument(body);
    double value = 0;
    for (const auto& text : {answer.number, answer.description}) {
        if (text && corvane::web::IsNumericText(*text, &value)) {
            (void)corvane::web::WholeNumber(value);
        }
    }
    return 0;
}
