#include <QFileInfo>

#include "corvane/model/fonti_dati.h"
#include "tests/engine/end_to_end/sync_fixture.h"

// A source the run cannot use is refused as it is: the run fails and writes nothing into it,
// whether the file is read directly or through its ODBC driver.
namespace {

class UnusableSource : public EndToEndTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override { setUpSite(QStringLiteral("e2e_unusable"), QStringLiteral("v5")); }
};

TEST_P(UnusableSource, AnEmptyFileNamedAsTheSourceStaysEmpty) {
    makeSource(3);
    const QString path = source_->ConnectionString().section(QStringLiteral("Data Source="), 1);
    source_.reset();
    if (GetParam()) {
        FonteDati& fonte =
            gobjGruppi->Item(QStringLiteral("Vendite")).FontiDati().Item(QStringLiteral("Negozio"));
        fonte.setStringaConnessione(QStringLiteral("Driver={SQLite3};Database=") + path);
        ASSERT_TRUE(fonte.Salva());
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    EXPECT_FALSE(run());
    EXPECT_EQ(QFileInfo(path).size(), 0) << ui_.log.toStdString();
    if (!GetParam()) {
        EXPECT_TRUE(ui_.log.contains(path)) << ui_.log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, UnusableSource, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("Odbc") : std::string("Jet");
});

}  // namespace
