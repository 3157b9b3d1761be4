/*
 * Joins relative paths onto the scratch root, without creating any folder.
 */
#include "tests/support/scratch.h"

#include <QDir>

QString scratchPath(const QString& relative) {
    const QString root =
        qEnvironmentVariable("CORVANE_TEST_SCRATCH", QDir::tempPath() + "/corvane-test");
    return relative.isEmpty() ? root : root + "/" + relative;
}
