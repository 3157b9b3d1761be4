#pragma once

#include <QString>

namespace platform::dts {

// The error numbers the engine reports, in the range of the program's own errors.
enum ErrorCode : long {
    kNoError = 0,
    kConnectionFailed = -2147220735,   // a connection of the task cannot be opened
    kSourceQueryFailed = -2147220734,  // the source statement does not run
    kDestinationFailed = -2147220733,  // the destination table cannot be read or written
    kColumnsMismatch = -2147220732,    // columns of a transformation that cannot be bound
    kRowFailed = -2147220731,          // a row was refused past the allowed error count
    kCancelled = -2147220730,          // the owner cancelled the step
    kTaskMissing = -2147220729,        // a step names no task of the package
    kTransactionFailed = -2147220728,  // the destination refused to commit
};

// Why a step failed, as GetExecutionErrorInfo gives it.
struct ExecutionErrorInfo {
    long ErrorCode = kNoError;
    QString Source;
    QString Description;
    QString HelpFile;
    long HelpContext = 0;
    QString IDofInterfaceWithError;
};

}  // namespace platform::dts
