/*
 * Checks how the store settings are saved, read back and cleared, with no SQL Server at hand.
 * Settings go in through the functions under test, and the tests then query PRG_SQL directly, so
 * that the row itself is checked and not just what the loader returns. Saves that try to connect
 * use kNoServer and so end in a refusal, and the recorded messages tell which check stopped them.
 * Each save case first puts back a known row, because the outcome is judged by whether that row
 * survives.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "corvane/shared/globals.h"
#include "corvane/shared/scrambler.h"
#include "corvane/tools/sql_store_settings.h"
#include "tests/tools/windows/tools_fixture.h"

namespace {

using namespace corvane::tools;

// Nothing listens there: every connection test is refused at once.
const QString kNoServer = QStringLiteral("127.0.0.1,1");

class SqlStoreSettingsTest : public ToolsWindows {
  protected:
    QStringList prompts() const {
        QStringList shown;
        for (const auto& message : ui.messages) {
            shown << message.prompt;
        }
        return shown;
    }
    // Returns void because ASSERT_TRUE needs it. A failure here leaves only this helper, and the
    // calling test runs on.
    void storeRow(const QString& server) {
        QString error;
        ASSERT_TRUE(StoreSqlStoreSettings({server, "sa", "vecchia", "vendite", ""}, error))
            << error.toStdString();
    }
};

TEST_F(SqlStoreSettingsTest, StoredSettingsReadBackAsTypedAndThePasswordIsNeverInClear) {
    // Three blanks must come back untrimmed, while an empty password is stored as Null and still
    // reads back as empty text.
    const struct {
        const char* password;
        bool storedNull;
    } cases[] = {{"segreto", false}, {"   ", false}, {"", true}, {"l'è più", false}};
    for (const auto& c : cases) {
        // The quotes in user, catalog and folder would end an SQL literal early if they were not
        // escaped.
        const SqlStoreSettings typed{"srv\\ist'a", "o'brien", QString::fromUtf8(c.password),
                                     "l'archivio", "/mnt/con'divisa/"};
        QString error;
        ASSERT_TRUE(StoreSqlStoreSettings(typed, error)) << error.toStdString();
        ASSERT_TRUE(StoreSqlStoreSettings(typed, error)) << "replaces, never adds";
        EXPECT_EQ(single("Select count(*) from PRG_SQL").toInt(), 1);
        // Read past the loader, which gives back the clear text and would hide what is really
        // stored.
        const QVariant stored = single("Select prg_pass from PRG_SQL");
        EXPECT_EQ(stored.isNull(), c.storedNull) << c.password;
        if (!c.storedNull) {
            EXPECT_NE(stored.toString(), typed.password);
            EXPECT_EQ(stored.toString(), EncodeDecodeText(typed.password, true));
        }
        const std::optional<SqlStoreSettings> loaded = LoadSqlStoreSettings(error);
        ASSERT_TRUE(loaded.has_value()) << error.toStdString();
        EXPECT_EQ(loaded->server, typed.server);
        EXPECT_EQ(loaded->user, typed.user);
        EXPECT_EQ(loaded->password, typed.password) << c.password;
        EXPECT_EQ(loaded->catalog, typed.catalog);
        EXPECT_EQ(loaded->sharedFolder, typed.sharedFolder);
    }
    QString error;
    ASSERT_TRUE(ClearSqlStoreSettings(error));
    // No row is not an error: the result is empty and the error text stays empty too, which lets a
    // caller tell it from a failed read.
    EXPECT_FALSE(LoadSqlStoreSettings(error).has_value());
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(SqlStoreSettingsTest, ASaveThatCannotReachTheServerStoresNothingAndSaysWhy) {
    QTemporaryDir shared;
    // The cases follow the order of the checks. The second and third also name the unreachable
    // server, yet expect the database or folder message, so both checks must come before any
    // connection.
    const struct {
        SqlStoreSettings typed;
        SqlStoreSave outcome;
        const char* message;  // "" for none
        bool rowKept;
    } cases[] = {
        {{" ", "", "", "", "/cartella"}, SqlStoreSave::Cleared, "", false},
        {{kNoServer, "sa", "x", "  ", ""},
         SqlStoreSave::NoDatabase,
         "Prima di salvatagio deve essere selezionata un database!",
         true},
        {{kNoServer, "sa", "x", "vendite", shared.filePath("manca")},
         SqlStoreSave::BadSharedFolder,
         "Invalid shared folder ",
         true},
        {{kNoServer, "sa", "x", "vendite", shared.path()},
         SqlStoreSave::ConnectionFailed,
         "I cannot connect to the server!",
         true},
        {{kNoServer, "sa", "x", "vendite", ""},
         SqlStoreSave::ConnectionFailed,
         "I cannot connect to the server!",
         true},
    };
    for (const auto& c : cases) {
        storeRow(QStringLiteral("vecchio"));
        ui.messages.clear();
        // Filled beforehand, so that a save that empties or refills the list would show.
        QStringList listed{"kept"};
        const SqlStoreSave outcome = SaveSqlStoreSettings(c.typed, listed);
        EXPECT_EQ(outcome, c.outcome) << c.message;
        // one message at most: a refused login never goes on to the store stored before
        const QStringList shown = prompts();
        if (*c.message == '\0') {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
            EXPECT_TRUE(shown.first().startsWith(QString::fromUtf8(c.message)))
                << shown.first().toStdString();
        }
        EXPECT_EQ(single("Select count(*) from PRG_SQL").toInt(), c.rowKept ? 1 : 0);
        if (c.rowKept) {
            EXPECT_EQ(single("Select prg_Server from PRG_SQL").toString(), "vecchio");
        }
        EXPECT_EQ(listed, QStringList{"kept"});
        EXPECT_EQ(gcnnSQLServer, nullptr);
        EXPECT_EQ(SaveClosesWindow(outcome), c.outcome == SqlStoreSave::Cleared);
    }
    // Only the fourth case names a folder that exists, so the file comes from that save, although
    // its connection then failed.
    EXPECT_TRUE(QFile::exists(QDir(shared.path()).filePath("prova.txt")))
        << "the write test leaves its file";
}

TEST_F(SqlStoreSettingsTest, ARefusedStoreKeepsTheRowThatWasThere) {
    storeRow(QStringLiteral("vecchio"));
    // ABORT undoes only the failing insert, so a delete made before it has to be rolled back by
    // the store function for "vecchio" to survive.
    exec(
        QStringLiteral("CREATE TRIGGER refuse_sql BEFORE INSERT ON PRG_SQL BEGIN "
                       "SELECT RAISE(ABORT, 'refused'); END"));
    QString error;
    EXPECT_FALSE(StoreSqlStoreSettings({"nuovo", "sa", "x", "vendite", ""}, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(single("Select prg_Server from PRG_SQL").toString(), "vecchio");
}

TEST_F(SqlStoreSettingsTest, TheBulkCopyStatementQuotesTheCatalog) {
    EXPECT_EQ(BulkCopyStatement("l'archivio"),
              "exec sp_dboption @dbname = 'l''archivio',@optname = 'Select into/bulkcopy',"
              "@optvalue = 'True'");
    // The catalog comes from the second argument, as the settings leave theirs empty, and the
    // password "pw" does not appear in the text.
    EXPECT_EQ(SqlServerConnectionString({"srv,1433", "sa", "pw", "", ""}, "master"),
              "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial "
              "Catalog=master;Data Source=srv,1433");
}

}  // namespace
