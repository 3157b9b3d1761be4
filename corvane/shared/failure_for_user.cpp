/*
 * Keeps one text for the whole process in a function-local static, trimmed and overwritten by each
 * new failure, while the log gets the text as it came.
 */
#include "corvane/shared/failure_for_user.h"

#include "corvane/shared/log.h"

namespace {

QString& newest() {
    static QString text;
    return text;
}

}  // namespace

void WriteFailureForUser(const QString& text) {
    newest() = text.trimmed();
    WriteLog(text);
}

void WriteFailureForUserInsideDatabaseCall(const QString& text) {
    newest() = text.trimmed();
    WriteLogInsideDatabaseCall(text);
}

void KeepFailureForUser(const QString& text) {
    newest() = text.trimmed();
}

QString FailureForUser() {
    return newest();
}
