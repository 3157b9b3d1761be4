/*
 * Tests the built library and the built driver program from outside, as a loader and a caller
 * would use them. The library is opened at run time and its exported action called through a
 * session; the program is started as a process and its output and exit code are read. What the
 * check finds depends on the machine, so the expected properties are worked out from IsMdacPresent
 * in the test's own process.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <memory>

#include "brackwell/data_access_check.h"
#include "brackwell/property_table.h"

namespace {

QString buildFile(const QString& name) {
    return qEnvironmentVariable("CORVANE_BINARY_DIR") + "/" + name;
}

// unique_ptr calls its deleter only for a handle that is not null, so a failed dlopen never
// reaches dlclose.
struct LibraryClose {
    void operator()(void* handle) const { dlclose(handle); }
};

// What this machine's check must set, whatever components it has.
QString expectedProperties(const QString& presetInstallCommand = {}) {
    // With the components present, a preset command stays and the flag is added after it: for "/x"
    // the output is MDACINSTALLCMD=/x, then MDACISPRESENT=1, each on its own line.
    if (brackwell::IsMdacPresent()) {
        return presetInstallCommand.isEmpty()
                   ? "MDACISPRESENT=1\n"
                   : "MDACINSTALLCMD=" + presetInstallCommand + "\nMDACISPRESENT=1\n";
    }
    return "MDACINSTALLCMD=" +
           (presetInstallCommand.isEmpty() ? QString("/q /c:\"setup /qn1\"")
                                           : presetInstallCommand) +
           "\n";
}

TEST(InstalledDataAccessCheck, LibraryExportsTheCustomActionByItsName) {
    // RTLD_NOW resolves the symbols here, so an unresolved function fails the open and not a later
    // call.
    const std::unique_ptr<void, LibraryClose> library(
        dlopen(buildFile("libbrackwell.so").toUtf8().constData(), RTLD_NOW | RTLD_LOCAL));
    ASSERT_NE(library, nullptr) << dlerror();
    using Action = unsigned (*)(BrackwellSession*);
    const auto action = reinterpret_cast<Action>(dlsym(library.get(), "CheckForMDAC"));
    ASSERT_NE(action, nullptr);

    brackwell::PropertyTable installation;
    BrackwellSession session = installation.session();
    EXPECT_EQ(action(&session), 0u);
    const auto& properties = installation.properties();
    if (brackwell::IsMdacPresent()) {
        // at() throws when the property is missing, which fails the test just as a wrong value
        // does.
        EXPECT_EQ(properties.at("MDACISPRESENT"), "1");
    } else {
        EXPECT_EQ(properties.at("MDACINSTALLCMD"), "/q /c:\"setup /qn1\"");
    }
    // A null session must be tolerated, with the same 0 as a normal run.
    EXPECT_EQ(action(nullptr), 0u);
    // Nothing but the action leaves the library.
    EXPECT_EQ(dlsym(library.get(), "_ZN9brackwell13IsMdacPresentEv"), nullptr);
}

TEST(InstalledDataAccessCheck, DriverPrintsThePropertiesAfterTheCheck) {
    struct Run {
        QStringList arguments;
        QString preset;
    };
    for (const Run& run : {Run{{}, {}}, Run{{"MDACINSTALLCMD=/x"}, "/x"}}) {
        QProcess driver;
        driver.start(buildFile("brackwell-check"), run.arguments);
        ASSERT_TRUE(driver.waitForFinished(30000));
        EXPECT_EQ(driver.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(driver.readAllStandardOutput()),
                  expectedProperties(run.preset));
    }
}

TEST(InstalledDataAccessCheck, DriverRefusesWhatIsNotAPropertyAssignment) {
    QProcess driver;
    // The argument has a value but no property name before the equals sign; it must end in a
    // non-zero exit with nothing on standard output.
    driver.start(buildFile("brackwell-check"), {"=1"});
    ASSERT_TRUE(driver.waitForFinished(30000));
    EXPECT_NE(driver.exitCode(), 0);
    EXPECT_TRUE(driver.readAllStandardOutput().isEmpty());
}

}  // namespace
