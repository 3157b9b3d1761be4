/*
 * Checks EncodeDecodeText, which writes each character as a group of three digits when its flag is
 * true and reads such groups back when it is false. Most checks send text through scrambled and
 * then clear, so the digits themselves are not fixed here, except that 000 and 999 must stand for
 * no character.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "corvane/shared/scrambler.h"
#include "platform/codec/cp1252.h"

namespace {

QString scrambled(const QString& text) {
    return EncodeDecodeText(text, true);
}

QString clear(const QString& stored) {
    return EncodeDecodeText(stored, false);
}

}  // namespace

TEST(StoredPassword, PasswordsComeBackFromTheirStoredForm) {
    const QString passwords[] = {
        "secret",     "Pa55 w0rd",  "l'amico", QString::fromUtf8("perché àèìòù €"),
        "0123456789", "\t\"\\;=&%",
    };
    const QRegularExpression digitsOnly("^[0-9]*$");
    for (const QString& password : passwords) {
        const QString stored = scrambled(password);
        // Holds because each character of these passwords has a single Windows-1252 code: "secret"
        // gives 18 digits.
        EXPECT_EQ(stored.size(), 3 * password.size()) << password.toStdString();
        EXPECT_TRUE(digitsOnly.match(stored).hasMatch()) << stored.toStdString();
        EXPECT_NE(stored, password);
        EXPECT_EQ(clear(stored), password) << password.toStdString();
    }
}

TEST(StoredPassword, EveryCodeHasItsOwnThreeDigitGroup) {
    QSet<QString> groups;
    for (int code = 0; code < 256; ++code) {
        // Built with an explicit length of 1, so code 0 is still one character and not the end of
        // a string.
        const QString character = platform::fromAnsi(QByteArray(1, static_cast<char>(code)));
        const QString group = scrambled(character);
        ASSERT_EQ(group.size(), 3) << code;
        groups.insert(group);
        EXPECT_EQ(clear(group), character) << code;
    }
    // A set drops duplicates, so 256 entries mean that no two codes share a group.
    EXPECT_EQ(groups.size(), 256);
}

TEST(StoredPassword, EmptyStaysEmpty) {
    EXPECT_EQ(scrambled(""), "");
    EXPECT_EQ(clear(""), "");
}

TEST(StoredPassword, CharacterOutsideTheCodePageComesBackAsQuestionMark) {
    EXPECT_EQ(clear(scrambled(QString::fromUtf8("a✓b"))), "a?b");
}

TEST(StoredPassword, ShortLastGroupReadsAsANumber) {
    // A group below 100 is written with leading zeros; a stored value cut short still
    // reads its last group as the number it holds.
    for (int code = 0; code < 256; ++code) {
        const QString character = platform::fromAnsi(QByteArray(1, static_cast<char>(code)));
        const QString group = scrambled(character);
        if (!group.startsWith('0')) {
            continue;
        }
        QString shortGroup = group;
        // Takes off leading zeros but keeps at least one digit: 042 would become 42.
        while (shortGroup.size() > 1 && shortGroup.startsWith('0')) {
            shortGroup.remove(0, 1);
        }
        // The short group has to come last, since a missing digit earlier would shift the groups
        // after it.
        EXPECT_EQ(clear(scrambled("ab") + shortGroup), "ab" + character) << code;
    }
}

TEST(StoredPassword, UnreadableStoredValueGivesEmptyText) {
    // One bad group empties the whole result; the readable "ok" is not returned either.
    const QString stored = scrambled("ok");
    EXPECT_EQ(clear(stored + "999"), "");          // beyond the highest code
    EXPECT_EQ(clear("000" + stored), "");          // below the lowest code
    EXPECT_EQ(clear(stored.left(3) + "a1b"), "");  // not digits
    EXPECT_EQ(clear(" " + stored), "");
}
