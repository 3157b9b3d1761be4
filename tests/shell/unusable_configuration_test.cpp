/*
 * Checks that a configuration database the program cannot use is reported with its real cause. The
 * first test opens the bad file inside the test process at LocaleDatabasePath; the other two start
 * the program on a home folder of their own and read its exit code and standard error. Two tests
 * share the files listed by `cases`: an empty one, one of plain junk and, where file modes hold, a
 * good database that is read-only. The third uses a good, writable database that refuses one
 * insert. A file has to be written before its mode is narrowed.
 */
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "corvane/shell/startup.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/file_modes_honoured.h"
#include "tests/support/scratch.h"

namespace {

// One bad file: `content` is written first and `permissions` applied afterwards, since the
// read-only mode would stand in the way of writing.
struct UnusableConfiguration {
    const char* what;
    QByteArray content;
    QFile::Permissions permissions;
    // Words the report must carry.
    QString reason;
};

// Replaces the whole mode, so group and others get no access.
QFile::Permissions ownerReadWrite() {
    return QFile::ReadOwner | QFile::WriteOwner;
}

// A configuration database that cannot serve a run is reported for what it is, never as
// a run that finds every slot taken.
class UnusableConfigurationTest : public ::testing::Test {
  protected:
    // Runs after a failed assertion too, so a broken or read-only file is not left for the next
    // test that uses this path.
    void TearDown() override {
        CloseLocalConnections();
        QFile::setPermissions(LocaleDatabasePath(), ownerReadWrite());
        QFile::remove(LocaleDatabasePath());
    }

    // `readOnlyCase`: the file modes hold for whoever opens the file.
    static std::vector<UnusableConfiguration> cases(bool readOnlyCase) {
        // These two are wrong by their content, so they apply whoever opens the file.
        std::vector<UnusableConfiguration> all = {
            {"empty", QByteArray(), ownerReadWrite(), QStringLiteral("is empty")},
            {"not a database", QByteArray(60, 'x'), ownerReadWrite(),
             QStringLiteral("not a database")},
        };
        if (readOnlyCase) {
            // Only the mode may be at fault in this case, so its content has to be a complete
            // database: the template is saved to a scratch file and read back as bytes.
            QFile templ(scratchPath(QStringLiteral("template-locale.mdb")));
            QFile::remove(templ.fileName());
            SaveResourceToFile(templ.fileName());
            templ.open(QIODevice::ReadOnly);
            all.push_back({"read-only", templ.readAll(), QFile::ReadOwner,
                           QStringLiteral("cannot be written")});
        }
        return all;
    }

    // The old file is closed, made writable and removed before the new one is written. A failed
    // assertion in here ends only this helper; the calling test carries on.
    static void place(const UnusableConfiguration& c) {
        CloseLocalConnections();
        QFile::setPermissions(LocaleDatabasePath(), ownerReadWrite());
        QFile::remove(LocaleDatabasePath());
        QFile file(LocaleDatabasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        QFile::setPermissions(LocaleDatabasePath(), c.permissions);
    }
};

TEST_F(UnusableConfigurationTest, OpeningSaysWhatIsWrongWithTheFile) {
    // The superuser writes through any file mode unless held to them.
    const FileModesHonoured modes;
    // Without honoured modes the read-only case would open normally and fail the test, so it is
    // left out and two cases run.
    for (const UnusableConfiguration& c : cases(modes.honoured())) {
        place(c);
        QString error;
        // SQLite accepts an empty file as a new database without complaint, so for that case the
        // error has to come from the program's own code.
        EXPECT_FALSE(OpenLocaleConnection(&error)) << c.what;
        EXPECT_TRUE(error.contains(c.reason)) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(LocaleDatabasePath())) << c.what;
        // Only the size is compared: the empty file must still have 0 bytes, so opening may not
        // start to fill it.
        EXPECT_EQ(QFileInfo(LocaleDatabasePath()).size(), c.content.size())
            << c.what << ": the file is left as it was";
    }
}

TEST_F(UnusableConfigurationTest, AnUnattendedJobReportsTheReasonNotTheSlotLimit) {
    const QString home = scratchPath(QStringLiteral("unusable-configuration/corvane"));
    // The question here is whether modes hold for a started program, not for the test process.
    for (const UnusableConfiguration& c : cases(FileModesHonoured::forPrograms())) {
        // A fresh folder for each case, so an Attenzione.txt from the case before cannot fail the
        // check below.
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        QFile file(home + QStringLiteral("/Locale.mdb"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        QFile::setPermissions(file.fileName(), c.permissions);
        QProcess program;
        // The last argument holds the child to file modes; a superuser's run would otherwise write
        // to the read-only file.
        ASSERT_TRUE(RunProgram(program, home, {QStringLiteral("/Orders/s")}, true)) << c.what;
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_NE(program.exitCode(), kExitOk) << c.what;
        EXPECT_TRUE(errors.contains(c.reason)) << c.what << ": " << errors.toStdString();
        EXPECT_FALSE(errors.contains(QStringLiteral("more than 5"))) << c.what;
        EXPECT_FALSE(QFile::exists(home + QStringLiteral("/Attenzione.txt"))) << c.what;
        QFile::setPermissions(file.fileName(), ownerReadWrite());
    }
}

// A configuration database that opens and takes a lock but refuses the run slot's row (a
// read-only medium, a folder that takes no journal) is reported as such, never as a sixth
// run.
TEST_F(UnusableConfigurationTest, AJobWhoseSlotCannotBeWrittenSaysSoNotTheSlotLimit) {
    const QString home = scratchPath(QStringLiteral("unwritable-slot/corvane"));
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    const QString locale = home + QStringLiteral("/Locale.mdb");
    ASSERT_TRUE(SaveResourceToFile(locale));
    {
        // The trigger aborts inserts into PRG_CommandID with the words SQLite uses for a read-only
        // database. The file itself stays writable, so opening, locking and reading work and the
        // run fails only at its slot. The block ends this connection's life before the program
        // opens the same file.
        platform::ado::Connection configuration;
        ASSERT_TRUE(configuration.Open(LocalConnectionString(locale)));
        // A job the folder holds, with a web login: the run gets as far as its slot.
        for (const char* sql :
             {"delete from PRG_Parametri",
              "insert into PRG_Parametri values ('ConRem', 'http://127.0.0.1:1/corvane')",
              "insert into PRG_Specifiche (ID_Oggetto, COD_Fonte, StringaSql, MaxRighe, "
              "[Priorità]) values ('Orders', 'Negozio', NULL, 100, 0)",
              "CREATE TRIGGER read_only BEFORE INSERT ON PRG_CommandID BEGIN SELECT "
              "RAISE(ABORT, 'attempt to write a readonly database'); END"}) {
            ASSERT_TRUE(configuration.Execute(QString::fromUtf8(sql)))
                << sql << ": " << configuration.LastError().toStdString();
        }
    }
    QProcess program;
    // The refusal comes from the trigger and not from a file mode, so the child does not have to
    // be held to modes.
    ASSERT_TRUE(RunProgram(program, home, {QStringLiteral("/Orders/s")}));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), kExitFailed) << errors.toStdString();
    // Both parts are wanted: the program's own explanation and, from the database, the text raised
    // by the trigger.
    EXPECT_TRUE(errors.contains(QStringLiteral("cannot be written"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("readonly"))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("more than 5"))) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/Attenzione.txt")));
}

}  // namespace
