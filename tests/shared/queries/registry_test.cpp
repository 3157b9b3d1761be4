/*
 * Checks the registry functions on ordinary keys: which values can be written, in what form they
 * are read back, and what a failed look-up leaves in the caller's variable. The tests share one
 * store, so each works on a key path of its own. Several expect their key to be absent at the
 * start, so reusing a path in a new test can break another one.
 */
#include <gtest/gtest.h>

#include "corvane/shared/registry.h"

namespace {

const QString kRunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// The result of QueryValue is dropped on purpose: a missing value comes back as "<default>" and
// fails the caller's comparison visibly. The text is raw, so callers still have to pass it through
// CleanRegistryText.
QString readText(quint32 root, const QString& key, const QString& name) {
    QVariant value;
    QueryValue(root, key, name, value, QStringLiteral("<default>"));
    return value.toString();
}

TEST(RegistryValues, TextComesBackAsTheBufferHoldsItAndCleansToTheStoredText) {
    ASSERT_TRUE(SetKeyValue(HKEY_CURRENT_USER, kRunKey, QStringLiteral("Scheduler"),
                            QStringLiteral("abc")));
    QVariant value;
    ASSERT_TRUE(QueryValue(HKEY_CURRENT_USER, kRunKey, QStringLiteral("Scheduler"), value, {}));
    const QString raw = value.toString();
    // Three letters, the closing null character and one blank: "abc" is read as five characters.
    ASSERT_EQ(raw.size(), 5);
    EXPECT_EQ(raw.left(3), QStringLiteral("abc"));
    EXPECT_EQ(raw[3], QChar(0));
    EXPECT_EQ(raw[4], QChar(u' '));
    EXPECT_EQ(CleanRegistryText(value), QStringLiteral("abc"));
    // Key and value names compare without regard to case.
    EXPECT_EQ(CleanRegistryText(
                  readText(HKEY_CURRENT_USER, kRunKey.toUpper(), QStringLiteral("SCHEDULER"))),
              QStringLiteral("abc"));
}

TEST(RegistryValues, MissingKeysAndValuesGiveTheDefaultAndFalse) {
    // Filled beforehand so that the check below proves that the failed query overwrote it with the
    // default.
    QVariant value = QStringLiteral("untouched");
    EXPECT_FALSE(QueryValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Nobody"),
                            QStringLiteral("x"), value, QString()));
    EXPECT_EQ(value, QVariant(QString()));

    // Creates the key, so that the next query fails for its value name alone.
    ASSERT_TRUE(SetKeyValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Somebody"),
                            QStringLiteral("present"), QStringLiteral("1")));
    value = QStringLiteral("untouched");
    EXPECT_FALSE(QueryValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Somebody"),
                            QStringLiteral("absent"), value, QString()));
    EXPECT_EQ(value, QVariant(QString()));
    // The machine's keys are apart from the user's.
    EXPECT_FALSE(QueryValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Somebody"),
                            QStringLiteral("present"), value, 7));
    EXPECT_EQ(value, QVariant(7));
    // An unknown root is no key at all.
    EXPECT_FALSE(QueryValue(0x80000003u, QStringLiteral("Software\\Somebody"),
                            QStringLiteral("present"), value, 8));
    // The variable still held 7 from the query before; a different default proves that this call
    // set it.
    EXPECT_EQ(value, QVariant(8));
}

TEST(RegistryValues, NumbersAndBooleansAreWrittenAs32BitNumbers) {
    const QString key = QStringLiteral("Software\\Corvane\\Numbers");
    const struct {
        const char* name;
        QVariant written;
        // The number expected back. Signs survive the widening: the short -2 stays -2, and the
        // unsigned byte 200 stays 200 instead of turning into -56.
        qint32 read;
    } cases[] = {
        {"true", QVariant(true), -1},  // all bits set
        {"false", QVariant(false), 0},
        {"short", QVariant::fromValue<short>(-2), -2},
        {"long", QVariant(123456789), 123456789},
        {"byte", QVariant::fromValue<uchar>(200), 200},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetKeyValue(HKEY_CURRENT_USER, key, QString::fromLatin1(c.name), c.written))
            << c.name;
        QVariant value;
        ASSERT_TRUE(QueryValue(HKEY_CURRENT_USER, key, QString::fromLatin1(c.name), value, {}));
        // The type written is not remembered: a bool, a short or a byte is read as a plain int.
        EXPECT_EQ(value.typeId(), QMetaType::Int) << c.name;
        EXPECT_EQ(value.toInt(), c.read) << c.name;
    }
}

TEST(RegistryValues, EmptyValuesAndOtherTypesAreNotWritten) {
    const QString key = QStringLiteral("Software\\Corvane\\Empty");
    // A null text and an invalid variant are both refused.
    EXPECT_FALSE(SetKeyValue(HKEY_CURRENT_USER, key, QStringLiteral("a"), QString()));
    EXPECT_FALSE(SetKeyValue(HKEY_CURRENT_USER, key, QStringLiteral("a"), QVariant()));
    QVariant value;
    EXPECT_FALSE(QueryValue(HKEY_CURRENT_USER, key, QStringLiteral("a"), value, {}));
    // Nothing was written, not even the key.
    EXPECT_TRUE(CreateNewKey(HKEY_CURRENT_USER, key, QStringLiteral("Class")));

    // The key exists by now, created by the check above, so the failed read below means that the
    // value itself is missing. The result of the write is not checked, only that a double leaves
    // nothing to read.
    SetKeyValue(HKEY_CURRENT_USER, key, QStringLiteral("d"), QVariant(2.5));
    EXPECT_FALSE(QueryValue(HKEY_CURRENT_USER, key, QStringLiteral("d"), value, {}));
}

TEST(RegistryValues, TextIsKeptInTheAnsiCodePage) {
    const QString key = QStringLiteral("Software\\Corvane\\Ansi");
    // The text is "perché", the euro sign and a Greek capital omega. The first two survive the
    // code page; the omega has no place in it and comes back as a question mark.
    ASSERT_TRUE(SetKeyValue(HKEY_CURRENT_USER, key, QStringLiteral("t"),
                            QString::fromUtf8("perch\xC3\xA9 \xE2\x82\xAC \xCE\xA9")));
    EXPECT_EQ(CleanRegistryText(readText(HKEY_CURRENT_USER, key, QStringLiteral("t"))),
              QString::fromUtf8("perch\xC3\xA9 \xE2\x82\xAC ?"));
}

TEST(RegistryKeys, CreateTellsANewKeyFromAnExistingOne) {
    const QString key = QStringLiteral("Software\\Corvane\\Created");
    EXPECT_TRUE(CreateNewKey(HKEY_LOCAL_MACHINE, key, QStringLiteral("Class")));
    EXPECT_FALSE(CreateNewKey(HKEY_LOCAL_MACHINE, key, QStringLiteral("Class")));
    // The same path in lower case is the same key, so it is not new.
    EXPECT_FALSE(CreateNewKey(HKEY_LOCAL_MACHINE, key.toLower(), QStringLiteral("Class")));
    // The path exists under the machine's root only, so under the user's root it is still new.
    EXPECT_TRUE(CreateNewKey(HKEY_CURRENT_USER, key, QStringLiteral("Class")));
}

TEST(RegistryKeys, DeleteRemovesOnlyAValueThatIsThere) {
    const QString key = QStringLiteral("Software\\Corvane\\Deleted");
    // Neither the key nor the value exists yet; that gives false as well.
    EXPECT_FALSE(DeleteValue(HKEY_CURRENT_USER, key, QStringLiteral("v")));
    ASSERT_TRUE(SetKeyValue(HKEY_CURRENT_USER, key, QStringLiteral("v"), QStringLiteral("x")));
    ASSERT_TRUE(SetKeyValue(HKEY_CURRENT_USER, key, QStringLiteral("w"), QStringLiteral("y")));
    // The name is matched without regard to case, and the next call shows that the value is really
    // gone.
    EXPECT_TRUE(DeleteValue(HKEY_CURRENT_USER, key, QStringLiteral("V")));
    EXPECT_FALSE(DeleteValue(HKEY_CURRENT_USER, key, QStringLiteral("v")));
    QVariant value;
    EXPECT_FALSE(QueryValue(HKEY_CURRENT_USER, key, QStringLiteral("v"), value, {}));
    // The neighbouring value, and with it the key, outlives the deletion.
    EXPECT_TRUE(QueryValue(HKEY_CURRENT_USER, key, QStringLiteral("w"), value, {}));
}

}  // namespace
