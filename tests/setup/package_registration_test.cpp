/*
 * Checks the registration of the package libraries with regsvr32. RegisterPackageLibraries gets
 * two functions in its runtime: a probe that tells whether the package class is available, and a
 * starter called with each command line. The tests replace both, so no registration is really run
 * there; the last test starts the built lorvent program itself.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <stdexcept>

#include "setup/package_registration.h"

namespace {

struct Recorder {
    QStringList started;
    // The starter keeps a pointer to this Recorder, so the Recorder must outlive the runtime it
    // gives.
    setup::PackageRegistrationRuntime runtime(bool classAvailable) {
        return {[classAvailable] { return classAvailable; },
                [this](const QString& command) { started << command; }};
    }
};

TEST(PackageRegistration, NothingIsStartedWhenAPackageCanBeCreated) {
    Recorder recorder;
    setup::RegisterPackageLibraries("/opt/dts", recorder.runtime(true));
    EXPECT_TRUE(recorder.started.isEmpty());
}

TEST(PackageRegistration, MissingPackageClassStartsTheFiveRegistrationsInOrder) {
    struct Case {
        QString folder;
        QString firstLibrary;
    };
    const Case cases[] = {
        {"/opt/dts", "\"/opt/dts/axscphst.dll\""},
        {"", "\"/axscphst.dll\""},                        // nothing given: straight after the quote
        {"/opt/dts/", "\"/opt/dts//axscphst.dll\""},      // the folder is not tidied
        {"/opt/my dts", "\"/opt/my dts/axscphst.dll\""},  // blanks stay inside the quotes
    };
    for (const Case& c : cases) {
        Recorder recorder;
        setup::RegisterPackageLibraries(c.folder, recorder.runtime(false));
        // Holds the opening quote only; each command closes it after the library name. The whole
        // text is compared, including the single blank after regsvr32 in the second command, where
        // the others have two.
        const QString q = "\"" + c.folder;
        EXPECT_EQ(recorder.started, (QStringList{"regsvr32  /s " + q + "/axscphst.dll\"",
                                                 "regsvr32 /s " + q + "/dtsffile.dll\"",
                                                 "regsvr32  /s " + q + "/dtspkg.dll\"",
                                                 "regsvr32  /s " + q + "/dtspump.dll\"",
                                                 "regsvr32  /s " + q + "/dtsui.dll\""}))
            << c.folder.toStdString();
        // front() may not be called on an empty list, so the test stops here if nothing was
        // started.
        ASSERT_FALSE(recorder.started.isEmpty());
        EXPECT_TRUE(recorder.started.front().endsWith(c.firstLibrary));
    }
}

// A probe that throws counts as a missing class, and each failed start is caught on its own: the
// count reaches 5 although the first start already throws.
TEST(PackageRegistration, FailingProbeAndFailingStartsAreSilent) {
    int starts = 0;
    setup::PackageRegistrationRuntime runtime{
        []() -> bool { throw std::runtime_error("no class"); },
        [&starts](const QString&) {
            ++starts;
            throw std::runtime_error("cannot start");
        }};
    EXPECT_NO_THROW(setup::RegisterPackageLibraries("/opt/dts", runtime));
    EXPECT_EQ(starts, 5);
    // The real starter must also stay silent, for a program that does not exist and for an empty
    // command.
    EXPECT_NO_THROW(setup::StartDetachedCommand("no-such-registration-tool /s \"/x/a.dll\""));
    EXPECT_NO_THROW(setup::StartDetachedCommand(""));
}

TEST(PackageRegistration, InstallProgramEndsAtOnceAndSaysNothing) {
    // The folder arrives as two arguments, as a path with a blank does when it is not quoted.
    QProcess lorvent;
    lorvent.start(qEnvironmentVariable("CORVANE_BINARY_DIR") + "/lorvent", {"/opt/my", "dts"});
    ASSERT_TRUE(lorvent.waitForFinished(30000));
    EXPECT_EQ(lorvent.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lorvent.exitCode(), 0);
    EXPECT_TRUE(lorvent.readAll().isEmpty());
}

}  // namespace
