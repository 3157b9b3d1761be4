// The site's answer document, as every web request reads it, the answers per file a deletion
// of several files reads from its description, and the version a block of a file names.
#include <cstddef>
#include <cstdint>

#include "corvane/web/answer_document.h"
#include "corvane/web/deletion_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const corvane::web::AnswerDocument answer = corvane::web::ParseAnswerDocument(body);
    double value = 0;
    for (const auto& text : {answer.number, answer.description}) {
        if (text && corvane::web::IsNumericText(*text, &value)) {
            (void)corvane::web::WholeNumber(value);
        }
    }
    if (answer.version) {
        (void)corvane::web::IsSeenVersion(*answer.version, WebFileVersion{1700000000, 3});
    }
    if (answer.description) {
        for (const std::size_t count : {std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
            (void)corvane::web::ParseDeletionAnswers(*answer.description, count);
        }
    }
    return 0;
}
