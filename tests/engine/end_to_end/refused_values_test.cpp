#include "tests/engine/end_to_end/sync_fixture.h"

// A source value that the web's column cannot hold makes the site refuse the whole upload:
// the run fails, and its log names the row by the key the source gives it, not by a line
// of the upload file.
namespace {

struct RefusedValue {
    const char* name;
    const char* type;   // the source column's declared type
    const char* value;  // the value of row K0003 that the web's column cannot hold
    const char* other;  // the value of the other rows
};

void PrintTo(const RefusedValue& value, std::ostream* os) {
    *os << value.name;
}

const RefusedValue kRefusedValues[] = {
    {"TinyintBelowZero", "tinyint", "-1", "7"},
    // A column the sync holds as a 32-bit whole number on the web (Jet's `long`; an `integer`
    // of a sync verified before those became web BIGINTs): SQLite keeps more in it.
    {"IntegerBeyondItsBits", "long", "3000000000", "7"},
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
    EXPECT_FALSE(run());
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Codice = K0003"))) << ui_.log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Values, RefusedValues, ::testing::ValuesIn(kRefusedValues),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
