/*
 * Checks the two decisions that guard a sync's key. DefaultKeys works out which chosen columns to
 * tick as the key, and CheckAllKeysChosen tests the choice against the source's primary key,
 * foreign keys and unique indexes. Both take the source's keys and the kind of sync as a number,
 * and return an outcome with acceptance, message and a flag for falling back to publishing only.
 * Tables of cases drive both, and the last test fixes the wording of the refusals in Italian and
 * English.
 */
#include <gtest/gtest.h>

#include "corvane/editors/key_rules.h"
#include "tests/editors/sync_editor/editor_fixture.h"

namespace {

using KeyRulesTest = EditorTextsTest;

// Builds a source's keys from plain lists. The foreign keys and unique indexes are lists of column
// lists, because each of them can span several columns. Both may be left out, which means the
// table has none.
SourceKeys Keys(KeySourceKind kind, QStringList primary, QList<QStringList> foreign = {},
                QList<QStringList> unique = {}) {
    SourceKeys keys;
    keys.kind = kind;
    keys.keys.primaryKey = std::move(primary);
    keys.keys.foreignKeys = std::move(foreign);
    keys.keys.uniqueIndexes = std::move(unique);
    return keys;
}

// The key columns are matched without regard to case, and the ticks come back in the spelling of
// the chosen columns: the source's "Anno" and "NUMERO" tick "anno" and "Numero". A key column that
// was not chosen is not ticked and, unless the kind is 0, makes the outcome a refusal.
TEST_F(KeyRulesTest, TheSourcesKeyIsTickedAndAWriteBackWithoutItRefused) {
    const QString missingKey = MissingPrimaryKeyMessage();
    const QStringList both{QStringLiteral("anno"), QStringLiteral("Numero"),
                           QStringLiteral("Nota")};
    const QStringList onlyYear{QStringLiteral("Anno"), QStringLiteral("Nota")};
    const QStringList composite{QStringLiteral("Anno"), QStringLiteral("NUMERO")};
    // Here "message" only says whether some text is expected. "publishOnly" is separate from the
    // refusal: a missing key column sets it for Catalogue and SqlServer sources but not for
    // Oracle, and a table without any key is refused with the flag left off.
    struct Case {
        const char* what;
        SourceKeys keys;
        QStringList chosen;
        int kind;
        bool accepted;
        QStringList tick;
        bool message;
        bool publishOnly;
    } cases[] = {
        {"composite key, both chosen",
         Keys(KeySourceKind::Catalogue, composite),
         both,
         2,
         true,
         {QStringLiteral("anno"), QStringLiteral("Numero")},
         false,
         false},
        {"a key column missing, write-back",
         Keys(KeySourceKind::Catalogue, composite),
         onlyYear,
         1,
         false,
         {QStringLiteral("Anno")},
         true,
         true},
        {"a key column missing, fetch only",
         Keys(KeySourceKind::SqlServer, composite),
         onlyYear,
         3,
         false,
         {QStringLiteral("Anno")},
         true,
         true},
        {"a key column missing, publish only",
         Keys(KeySourceKind::Catalogue, composite),
         onlyYear,
         0,
         true,
         {QStringLiteral("Anno")},
         false,
         false},
        {"Oracle keeps the kind",
         Keys(KeySourceKind::Oracle, composite),
         onlyYear,
         2,
         false,
         {QStringLiteral("Anno")},
         true,
         false},
        {"no key, write-back", Keys(KeySourceKind::Catalogue, {}), both, 2, false, {}, true, false},
        {"no key, publish only",
         Keys(KeySourceKind::Catalogue, {}),
         both,
         0,
         true,
         {},
         false,
         false},
    };
    for (const Case& c : cases) {
        const KeyOutcome outcome = DefaultKeys(c.keys, c.chosen, c.kind);
        EXPECT_EQ(outcome.accepted, c.accepted) << c.what;
        EXPECT_EQ(outcome.tick, c.tick) << c.what;
        EXPECT_EQ(!outcome.message.isEmpty(), c.message) << c.what;
        EXPECT_EQ(outcome.publishOnly, c.publishOnly) << c.what;
    }
    // The loop only checks that a message is present. This pins it to the text for a key column
    // left out, as opposed to a table that has no key.
    EXPECT_EQ(DefaultKeys(Keys(KeySourceKind::Catalogue, composite), onlyYear, 1).message,
              missingKey);
}

// Beyond the primary key, each foreign key and unique index column must be among the chosen ones,
// and the message ends with the first one missing and its role. Kind 0 writes nothing back, so it
// is accepted even with no columns chosen.
TEST_F(KeyRulesTest, AWriteBackMustCarryEveryKeyForeignKeyAndUniqueColumn) {
    const SourceKeys ordini = Keys(KeySourceKind::Catalogue, {QStringLiteral("Numero")},
                                   {{QStringLiteral("Cliente")}}, {{QStringLiteral("Protocollo")}});
    const QStringList all{QStringLiteral("Numero"), QStringLiteral("Cliente"),
                          QStringLiteral("Protocollo")};
    // "requireTicks" separates the two moments of the check. At Next the key columns only have to
    // be chosen; at the end they must be ticked as well, so the same choice passes with false and
    // is refused with true.
    struct Case {
        const char* what;
        SourceKeys keys;
        QStringList chosen;
        QStringList ticked;
        int kind;
        bool requireTicks;
        const char* messageEnd;  // "" when accepted
        bool publishOnly;
    } cases[] = {
        {"all chosen and ticked", ordini, all, {QStringLiteral("Numero")}, 2, true, "", false},
        {"publish only checks nothing", ordini, {}, {}, 0, true, "", false},
        {"foreign key missing",
         ordini,
         {QStringLiteral("Numero"), QStringLiteral("Protocollo")},
         {},
         1,
         false,
         "Cliente (foreign key)",
         true},
        {"unique index missing",
         ordini,
         {QStringLiteral("Numero"), QStringLiteral("Cliente")},
         {},
         4,
         false,
         "Protocollo (unique index)",
         true},
        {"key chosen, not ticked, at Next", ordini, all, {}, 2, false, "", false},
        {"key chosen, not ticked, at the end", ordini, all, {}, 2, true, "selezionata!", false},
        {"SQL Server keeps the kind",
         Keys(KeySourceKind::SqlServer, {QStringLiteral("Numero")}, {{QStringLiteral("Cliente")}}),
         {QStringLiteral("Numero")},
         {},
         2,
         false,
         "Cliente (foreign key)",
         false},
    };
    for (const Case& c : cases) {
        const KeyOutcome outcome =
            CheckAllKeysChosen(c.keys, c.chosen, c.ticked, c.kind, c.requireTicks);
        const QString end = QString::fromUtf8(c.messageEnd);
        EXPECT_EQ(outcome.accepted, end.isEmpty()) << c.what;
        // An accepted case has no expected ending, so the text is compared only for refusals. The
        // next check then makes sure that an accepted case carries no message at all.
        EXPECT_TRUE(end.isEmpty() || outcome.message.endsWith(end))
            << c.what << ": " << outcome.message.toStdString();
        EXPECT_EQ(outcome.message.isEmpty(), end.isEmpty()) << c.what;
        EXPECT_EQ(outcome.publishOnly, c.publishOnly) << c.what;
    }
}

TEST_F(KeyRulesTest, TheRefusalsReadInBothLanguages) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"italian",
         "Per sincronizzare indietro sul server è necessario selezionare tutte le colonne che "
         "compongono la chiave primaria, la chiave esterna oppure gli indici unici.È necessario "
         "selezionare anche la colonna:Cliente (foreign key)",
         "Impossibile sincronizzare questa query indietro sul server perchè almeno una colonna che "
         "compone la chiave primaria non è stata selezionata!"},
        {"english",
         "To synchronize back to server you must select all the columns composing the primary "
         "key, foreign key or unique indexes.You should also select column:Cliente (foreign "
         "key)",
         "I cannot synchronize this query back to server because at least one column composing "
         "the primary key was not selected!"},
    };
    for (const auto& [language, foreign, primary] : cases) {
        useLanguage(QString::fromLatin1(language));
        // The second argument true marks the column as part of a foreign key, which gives the
        // ending "(foreign key)" in both languages.
        EXPECT_EQ(MissingKeyColumnMessage(QStringLiteral("Cliente"), true),
                  QString::fromUtf8(foreign));
        EXPECT_EQ(MissingPrimaryKeyMessage(), QString::fromUtf8(primary));
    }
    useLanguage(QStringLiteral("english"));
    // An empty primary key has its own message, different from the one for a key column that was
    // not selected.
    EXPECT_EQ(DefaultKeys(Keys(KeySourceKind::Catalogue, {}), {QStringLiteral("a")}, 1).message,
              QStringLiteral("This query cannot be synchronized back to server because this "
                             "table does not have a primary key!"));
}

}  // namespace
