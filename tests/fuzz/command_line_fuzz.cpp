// The command line of an unattended run.
#include <cstddef>
#include <cstdint>

#include "corvane/shell/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = QString::fromLocal8Bit(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    (void)parseCommandLine(line);
    return 0;
}
