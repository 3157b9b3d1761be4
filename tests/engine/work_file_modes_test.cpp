/*
 * Checks the permission bits of what a source export leaves on disk. A one-column table is
 * exported through saveRecordsetSourceIntoTextFile under a zero umask, and the folder and files it
 * wrote are examined. The export file is then compressed and unpacked, with the mode checked after
 * each step.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "corvane/engine/compression.h"
#include "corvane/engine/source_export.h"
#include "engine_fixture.h"
#include "platform/ado/connection.h"

namespace {

// Runs the test body under the most open umask a user may have.
class OpenUmask {
  public:
    // umask returns the mask it replaces; the destructor puts that back even when a failed ASSERT
    // leaves the test early.
    OpenUmask() : previous_(::umask(0)) {}
    ~OpenUmask() { ::umask(previous_); }

  private:
    mode_t previous_;
};

// The mask 07777 drops the file type bits. A failed stat gives -1, which equals no expected mode,
// so a missing file fails the check.
int mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : -1;
}

}  // namespace

// The run's work folder and its exchange files hold the whole source export: nobody but
// the owner may read them, whatever the umask.
TEST_F(StoreTest, WorkFolderAndExchangeFilesAreOwnerOnly) {
    // With a mask such as 077, a file created as 0666 would come out as 0600 and pass only thanks
    // to the mask; with 0 the requested mode shows.
    const OpenUmask open;
    ddl(
        QStringLiteral("create table [T] ([SyncStatus] text(1), [code] text(10), "
                       "constraint [PRIMARIA] primary key ([code]))"));
    const QString sourcePath = scratchPath(QStringLiteral("modes-source.db"));
    QFile::remove(sourcePath);
    ASSERT_TRUE(platform::jet::createDatabase(sourcePath));
    platform::ado::Connection source;
    ASSERT_TRUE(
        source.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + sourcePath));
    ASSERT_TRUE(source.Execute(QStringLiteral("create table S (code text(10))")));
    ASSERT_TRUE(source.Execute(QStringLiteral("insert into S values ('secret')")));
    SyncSettings sync;
    sync.ID_Specifica = QStringLiteral("T");
    sync.StringaSql = QStringLiteral("select * from S");
    sync.Tabella = describe(QStringLiteral("T"));
    const QString folder = scratchPath(QStringLiteral("modes-run/sync1"));
    // A file left by an earlier run would keep its old mode when reopened for writing, so the
    // export must start without one.
    QDir(scratchPath(QStringLiteral("modes-run"))).removeRecursively();
    ASSERT_EQ(saveRecordsetSourceIntoTextFile(sync, source, folder, QStringLiteral("tmpdb.txt"),
                                              QStringLiteral("schema.ini")),
              QString());
    const QString exportFile = QDir(folder).filePath(QStringLiteral("tmpdb.txt"));
    const struct {
        const char* what;
        QString path;
        int expected;
    } before[] = {
        {"work folder", folder, 0700},
        {"export file", exportFile, 0600},
        {"schema.ini", QDir(folder).filePath(QStringLiteral("schema.ini")), 0600},
    };
    for (const auto& c : before) {
        EXPECT_EQ(mode(c.path), c.expected) << c.what;
    }
    ASSERT_EQ(do_gzip(exportFile), QString());
    EXPECT_EQ(mode(exportFile + QStringLiteral(".gz")), 0600) << "compressed exchange file";
    ASSERT_EQ(do_gunzip(exportFile), QString());
    EXPECT_EQ(mode(exportFile), 0600) << "unpacked exchange file";
}
