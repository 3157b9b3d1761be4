/*
 * Checks how caption rows reach a window's setters and how those rows are read from the
 * TranslateStrings table. The CaptionRule tests stay in memory: hand-made rows go through
 * CaptionTargets::apply, and a list records in order what the targets received. The CaptionRows
 * tests need the database fixture, because ReadCaptionRows picks its rows by form name and by the
 * language held in the global gstrLanguage. The last test drops the table and runs
 * TranslateCaptions, which joins the reading and the applying.
 */
#include <QStringList>

#include "corvane/editors/form_captions.h"
#include "tests/editors/wizard/editors_fixture.h"

namespace {

// A window's list: two captions, a list that takes items, a key recognised for nothing and a
// target that accepts a Null text.
struct RecordingTargets {
    // The lambdas capture this, so a copied or moved recorder would still write into the first
    // object's list. Build it in place, one for each case.
    RecordingTargets() {
        targets.add(QStringLiteral("cmdok"), [this](const QString& t) { applied << "ok=" + t; })
            .add(QStringLiteral("lbl(3)"), [this](const QString& t) { applied << "lbl3=" + t; })
            .add(QStringLiteral("cbotype1"), [this](const QString& t) { applied << "item=" + t; })
            .ignore(QStringLiteral("lbl(0)"))
            .addNullable(QStringLiteral("lblstep4zk"),
                         [this](const QString& t) { applied << "step4=" + t; });
    }
    CaptionTargets targets;
    QStringList applied;
};

// A null pointer becomes an empty optional, which stands for a database Null; an empty string
// would be a text that is present but blank.
CaptionRow row(const char* key, const char* text) {
    return {QString::fromLatin1(key),
            text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt};
}

TEST(CaptionRule, RowsReachOnlyTheTargetWhoseKeyMatchesExactly) {
    const struct {
        const char* name;
        std::vector<CaptionRow> rows;
        QStringList applied;
        // The value apply must return. False does not mean nothing happened: in the fourth case
        // "ok=&Termina" was applied before the Null text of lbl(3) stopped the run.
        bool complete;
    } cases[] = {
        {"a key in other letter case is skipped",
         {row("CMDOK", "&End"), row("cmdok", "&Termina")},
         {"ok=&Termina"},
         true},
        {"an unknown key and a recognised one change nothing",
         {row("cmdnone", "x"), row("lbl(0)", "y"), row("lbl(3)", "SQL Query")},
         {"lbl3=SQL Query"},
         true},
        {"a repeated key is applied once per row",
         {row("cbotype1", "Pubblica"), row("cbotype1", "Pubblica ancora")},
         {"item=Pubblica", "item=Pubblica ancora"},
         true},
        {"a Null text stops the rows after it",
         {row("cmdok", "&Termina"), row("lbl(3)", nullptr), row("cbotype1", "mai")},
         {"ok=&Termina"},
         false},
        {"a Null text of a key without a target is no stop",
         {row("cmdnone", nullptr), row("cmdok", "&Termina")},
         {"ok=&Termina"},
         true},
        {"a target that takes Null gets an empty text",
         {row("lblstep4zk", nullptr), row("cmdok", "&End")},
         {"step4=", "ok=&End"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTargets window;
        EXPECT_EQ(window.targets.apply(c.rows), c.complete);
        EXPECT_EQ(window.applied, c.applied);
    }
}

TEST(CaptionRule, ATargetThatFailsStopsTheRest) {
    QStringList applied;
    CaptionTargets targets;
    // The exception must end inside apply, which turns it into false. Row "1" has been applied by
    // then and is not undone, while row "3" is not reached although its own target works.
    targets.add(QStringLiteral("a"), [](const QString&) { throw std::runtime_error("refused"); })
        .add(QStringLiteral("b"), [&](const QString& t) { applied << t; });
    EXPECT_FALSE(targets.apply({row("b", "1"), row("a", "2"), row("b", "3")}));
    EXPECT_EQ(applied, QStringList{QStringLiteral("1")});
}

using CaptionRows = EditorsTest;

TEST_F(CaptionRows, ComeInTheLanguageInUseWithoutMessagesAndInKeyOrderWhenAsked) {
    // cbotype2 is inserted before cbotype1, so rows returned in insertion order would fail the
    // ordered cases. The 'vars' row shares the form and language but must be left out, and
    // cbotype0 of the other form would come first if the form were not filtered.
    exec(QStringLiteral(
        "INSERT INTO TranslateStrings (NameForm, ObjName, ChildO, Lang, Capt) VALUES "
        "('frmprova', 'cbotype2', '1', 'italian', 'secondo'), "
        "('frmprova', 'cbotype1', '1', 'italian', 'primo'), "
        "('frmprova', 'vars', 'strmsg1', 'italian', 'un messaggio'), "
        "('frmprova', 'cbotype1', '1', 'english', 'first'), "
        "('frmprova', 'lblnull', '1', 'italian', NULL), "
        "('altro', 'cbotype0', '1', 'italian', 'di un''altra finestra')"));
    const struct {
        const char* language;
        CaptionOrder order;
        QStringList keys;
    } cases[] = {
        {"italian", CaptionOrder::ByObjectKey, {"cbotype1", "cbotype2", "lblnull"}},
        {"ENGLISH", CaptionOrder::ByObjectKey, {"cbotype1"}},
        {"german", CaptionOrder::AsStored, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        gstrLanguage = QString::fromLatin1(c.language);
        const auto rows = ReadCaptionRows(QStringLiteral("frmprova"), c.order);
        ASSERT_TRUE(rows.has_value());
        QStringList keys;
        for (const CaptionRow& r : *rows) {
            keys << r.objName;
        }
        EXPECT_EQ(keys, c.keys);
    }
    // The loop ended on german, so the language is set again before reading. In key order lblnull
    // comes last, which makes back() the row whose caption is Null.
    gstrLanguage = QStringLiteral("italian");
    const auto rows = ReadCaptionRows(QStringLiteral("frmprova"), CaptionOrder::ByObjectKey);
    EXPECT_FALSE(rows->back().capt.has_value());
}

TEST_F(CaptionRows, AMissingTableLeavesTheWindowAsDesigned) {
    exec(QStringLiteral("DROP TABLE TranslateStrings"));
    bool touched = false;
    CaptionTargets targets;
    targets.add(QStringLiteral("frmprova"), [&](const QString&) { touched = true; });
    EXPECT_FALSE(TranslateCaptions(QStringLiteral("frmprova"), CaptionOrder::AsStored, targets));
    EXPECT_FALSE(touched);
}

}  // namespace
