// A sync that writes into its source must fill every column of the source table's keys; the
// web-product wizard applies the sync editor's rule to the keys it reads.
#include <gtest/gtest.h>

#include "corvane/editors/key_rules.h"

namespace {

TEST(FirstUnfilledKeyColumn, PrimaryThenForeignThenUnique) {
    SourceKeys source;
    source.keys.primaryKey = {"Anno", "Numero"};
    source.keys.foreignKeys = {{"Cliente"}};
    source.keys.uniqueIndexes = {{"Riferimento"}};
    struct Case {
        QStringList filled;
        const char* missing;  // the end of the refusal; nullptr: every key column filled
    };
    const QString primary = MissingPrimaryKeyMessage();
    const QList<Case> cases = {
        {{}, nullptr},
        {{"anno"}, nullptr},
        {{"ANNO", "numero"}, "Cliente (foreign key)"},
        {{"Anno", "Numero", "Cliente"}, "Riferimento (unique index)"},
        {{"Anno", "Numero", "Cliente", "riferimento"}, ""},
    };
    for (const Case& c : cases) {
        // A write-back type: 2, automatic.
        const KeyOutcome outcome = CheckAllKeysChosen(source, c.filled, {}, 2, false);
        SCOPED_TRACE(c.filled.join(',').toStdString());
        if (c.missing == nullptr) {
            EXPECT_FALSE(outcome.accepted);
            EXPECT_EQ(outcome.message, primary);
        } else if (*c.missing == '\0') {
            EXPECT_TRUE(outcome.accepted);
        } else {
            EXPECT_FALSE(outcome.accepted);
            EXPECT_TRUE(outcome.message.endsWith(QLatin1String(c.missing)))
                << outcome.message.toStdString();
        }
    }
    // A sync that only publishes writes nothing into its source.
    EXPECT_TRUE(CheckAllKeysChosen(source, {}, {}, 0, false).accepted);
}

}  // namespace
