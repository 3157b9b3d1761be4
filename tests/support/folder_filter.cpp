#include "tests/support/folder_filter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <string>

namespace {

// Whether the source file `file` lies directly in `folder`: its path is relative to the
// build folder or absolute, depending on how the compiler was given it.
bool liesIn(const char* file, const QString& folder) {
    const QString path = QString::fromUtf8(file);
    const qsizetype slash = path.lastIndexOf('/');
    const QString dir = slash < 0 ? QString() : path.left(slash);
    return dir == folder || dir.endsWith('/' + folder);
}

}  // namespace

bool narrowToTestFolder() {
    const QString folder = qEnvironmentVariable("CORVANE_TEST_FOLDER");
    if (folder.isEmpty() || GTEST_FLAG_GET(filter) != "*") {
        return true;
    }
    std::string filter;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            if (liesIn(test.file(), folder)) {
                filter +=
                    (filter.empty() ? "" : ":") + std::string(suite.name()) + "." + test.name();
            }
        }
    }
    if (filter.empty()) {
        std::fprintf(stderr, "No test of this binary lies in %s\n", qPrintable(folder));
        return false;
    }
    GTEST_FLAG_SET(filter, filter);
    return true;
}
