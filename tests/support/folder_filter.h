#pragma once

// A test binary shared by the test folders of one subsystem runs, per CTest test, the tests
// of one folder: CORVANE_TEST_FOLDER names it relative to the source folder (for example
// "tests/shell/windows"), and the tests whose source file lies directly in it are chosen.
// A filter given on the command line (--gtest_filter) is left as it stands.
// Returns false, with a message, when the folder holds no test of this binary.
bool narrowToTestFolder();
