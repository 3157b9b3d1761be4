// A sync that writes into its source must fill every column of the source table's keys.
#include <gtest/gtest.h>

#include "corvane/zkeditor/source_key_check.h"

namespace {

TEST(FirstUnfilledKeyColumn, PrimaryThenForeignThenUnique) {
    using Kind = MissingKeyColumn::Kind;
    platform::jet::Table t;
    t.primaryKey = platform::jet::PrimaryKey{"PrimaryKey", {"Anno", "Numero"}};
    t.foreignKeys = {{{"Cliente"}, "Clienti", {"Codice"}, "CASCADE", "NO ACTION"}};
    t.indexes = {{"PrimaryKey", {"Anno", "Numero"}, true, true},
                 {"ix_nota", {"Nota"}, false, false},
                 {"ix_rif", {"Riferimento"}, true, false}};
    struct Case {
        QStringList filled;
        const char* missing;  // nullptr: every key column filled
        Kind kind;
    };
    const QList<Case> cases = {
        {{}, "Anno", Kind::PrimaryKey},
        {{"anno"}, "Numero", Kind::PrimaryKey},
        {{"ANNO", "numero"}, "Cliente", Kind::ForeignKey},
        {{"Anno", "Numero", "Cliente"}, "Riferimento", Kind::UniqueIndex},
        {{"Anno", "Numero", "Cliente", "riferimento"}, nullptr, Kind::PrimaryKey},
    };
    for (const Case& c : cases) {
        const auto missing = FirstUnfilledKeyColumn(t, c.filled);
        if (!c.missing) {
            EXPECT_FALSE(missing.has_value()) << c.filled.join(',').toStdString();
            continue;
        }
        ASSERT_TRUE(missing.has_value()) << c.filled.join(',').toStdString();
        EXPECT_EQ(missing->column.toStdString(), c.missing);
        EXPECT_EQ(missing->kind, c.kind);
    }
    EXPECT_TRUE(
        MissingKeyColumnText({"Cliente", Kind::ForeignKey}).endsWith("Cliente (foreign key)"));
}

}  // namespace
