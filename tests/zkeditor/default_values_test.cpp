// The default values of a web-product sync's source columns: the checks of the values the
// operator types, and their storage.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "corvane/shared/globals.h"
#include "corvane/zkeditor/default_values.h"
#include "tests/support/recording_ui.h"
#include "tests/support/template_databases.h"

namespace {

TEST(CheckDefaultValue, EachTypeTakesValuesThatWorkInSql) {
    using enum DefaultValueKind;
    struct Case {
        DefaultValueKind kind;
        const char* value;
        bool accepted;
    };
    const Case cases[] = {
        {Number, "", true},           {Number, "12", true},         {Number, "-5", true},
        {Number, "+0.5", true},       {Number, "0,5", false},       {Number, " 5", false},
        {Number, "1e3x", false},      {Number, "abc", false},       {Date, "'21/01/2003'", true},
        {Date, "#21/01/2003#", true}, {Date, "'2003-01-21'", true}, {Date, "'word'", false},
        {Date, "21/01/2003", false},  {Date, "'", false},           {Date, "", true},
        {Boolean, "-1", true},        {Boolean, "0", true},         {Boolean, "1", false},
        {Boolean, "true", false},     {Other, "'any'", true},       {Other, "upper(x)", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckDefaultValue(c.kind, QString::fromUtf8(c.value)).isEmpty(), c.accepted)
            << static_cast<int>(c.kind) << " [" << c.value << "]";
    }
    EXPECT_EQ(DefaultValueKindOf(3), Number);
    EXPECT_EQ(DefaultValueKindOf(135), Date);
    EXPECT_EQ(DefaultValueKindOf(11), Boolean);
    EXPECT_EQ(DefaultValueKindOf(202), Other);
}

class DefaultValuesTest : public ::testing::Test, protected TemplateDatabases {
  protected:
    void SetUp() override {
        openConfigurationDatabases();
        gblnSilentMode = true;  // failures are logged, not shown
    }
    void TearDown() override {
        gcnnLocale.reset();
        gcnnSyncDB.reset();
    }
};

TEST_F(DefaultValuesTest, SavedWholeOrNotAtAll) {
    ASSERT_TRUE(gcnnLocale->Execute("INSERT INTO PRG_SoloPrelievo VALUES ('Altra', 'Fido', '9')"));
    DefaultValues values;
    ASSERT_TRUE(values.load("Cli'enti"));
    EXPECT_TRUE(values.fields().isEmpty());
    values.set("Fido", "0");
    values.set("Note", "'l''ultima'");
    values.set("Vuoto", "");
    ASSERT_TRUE(values.save());

    DefaultValues reread;
    ASSERT_TRUE(reread.load("Cli'enti"));
    ASSERT_EQ(reread.fields().size(), 3);
    EXPECT_EQ(reread.fields()[1].value, "'l''ultima'");
    EXPECT_TRUE(reread.hasDefault("FIDO"));
    EXPECT_FALSE(reread.hasDefault("Vuoto"));
    EXPECT_FALSE(reread.hasDefault("Altro"));

    // A value too long for its column fails the save: the stored rows stay.
    reread.set("Fido", "1");
    reread.set("Note", QString(201, QLatin1Char('x')));
    EXPECT_FALSE(reread.save());
    DefaultValues after;
    ASSERT_TRUE(after.load("Cli'enti"));
    ASSERT_EQ(after.fields().size(), 3);
    EXPECT_EQ(after.fields()[0].value, "0");
    // Other syncs' rows are never touched.
    DefaultValues other;
    ASSERT_TRUE(other.load("Altra"));
    EXPECT_TRUE(other.hasDefault("fido"));

    // An object whose rows could not be read does not overwrite them.
    DefaultValues unread;
    unread.set("Fido", "5");
    EXPECT_FALSE(unread.save());
}

// A list that cannot be read is told in the user's words: the sync, the database's reason,
// and that the write-back waits.
TEST_F(DefaultValuesTest, AnUnreadableListIsToldInTheUsersWords) {
    RecordingUi ui;
    const ScopedShellUi scoped{ui};
    ASSERT_TRUE(gcnnLocale->Execute(
        "ALTER TABLE PRG_SoloPrelievo RENAME TO PRG_SoloPrelievo_altrove"));
    DefaultValues values;
    EXPECT_FALSE(values.load("Listino"));
    ASSERT_TRUE(gcnnLocale->Execute(
        "ALTER TABLE PRG_SoloPrelievo_altrove RENAME TO PRG_SoloPrelievo"));
    EXPECT_TRUE(ui.log.contains("I valori predefiniti della sincronizzazione Listino non si "
                                "possono leggere dal database di configurazione: no such table: "
                                "PRG_SoloPrelievo. Finché non si leggono, la scrittura indietro "
                                "della sincronizzazione si ferma"))
        << ui.log.toStdString();
    EXPECT_FALSE(ui.log.contains("Parameter count mismatch")) << ui.log.toStdString();
}

}  // namespace
