#include "tests/engine/end_to_end/sync_fixture.h"

// A source value that the web's column cannot hold makes the site refuse the whole upload:
// the run fails, and its log names the row by the key the source gives it, not by a line
// of the upload file. A value past its web column's range, which a web table an earlier
// version made gives, has the way out said too.
namespace {

struct RefusedValue {
    const char* name;
    const char* type;   // the source column's declared type
    const char* value;  // the value of row K0003 that the web's column cannot hold
    const char* other;  // the value of the other rows
    // The web column an earlier version made for the source column; none where the sync's
    // own web column refuses the value.
    const char* earlierWebColumn = nullptr;
};

void PrintTo(const RefusedValue& value, std::ostream* os) {
    *os << value.name;
}

const RefusedValue kRefusedValues[] = {
    // SQLite keeps more in a tinyint or a long than an earlier version's web column took.
    {"TinyintBelowZero", "tinyint", "-1", "7", "TINYINT UNSIGNED"},
    {"IntegerBeyondItsBits", "long", "3000000000", "7", "INT"},
    {"ZeroDate", "datetime", "'0000-00-00 00:00:00'", "'2020-01-01 00:00:00'"},
};

class RefusedValues : public EndToEndTest, public ::testing::WithParamInterface<RefusedValue> {
  protected:
    void SetUp() override { setUpSite(QStringLiteral("e2e_refused"), QStringLiteral("v5")); }
};

TEST_P(RefusedValues, TheRunNamesTheRowByItsKey) {
    const QString path = createSource(QStringLiteral("refused"));
    sourceExec(QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(50), "
                              "Valore %1)")
                   .arg(QLatin1String(GetParam().type)));
    for (int i = 1; i <= 5; ++i) {
        sourceExec(QStringLiteral("INSERT INTO Articoli VALUES ('%1', 'riga\t%2', %3)")
                       .arg(key(i))
                       .arg(i)
                       .arg(QLatin1String(i == 3 ? GetParam().value : GetParam().other)));
    }
    addSync(path, QStringList{QStringLiteral("Codice")});
    if (GetParam().earlierWebColumn != nullptr) {
        web(QStringLiteral("ALTER TABLE Articoli MODIFY Valore %1 NULL")
                .arg(QLatin1String(GetParam().earlierWebColumn)));
    }
    EXPECT_FALSE(run());
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Codice = K0003"))) << ui_.log.toStdString();
    EXPECT_EQ(ui_.log.contains(QStringLiteral("\"Verifica\" nell'editor della sync ricrea la "
                                              "tabella WEB con colonne che contengono ogni "
                                              "valore della fonte")),
              GetParam().earlierWebColumn != nullptr)
        << ui_.log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Values, RefusedValues, ::testing::ValuesIn(kRefusedValues),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
