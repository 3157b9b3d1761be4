#include <QFileInfo>

#include "tests/engine/end_to_end/sync_fixture.h"

// A source the run cannot use is refused as it is: the run fails and writes nothing into it.
namespace {

class UnusableSource : public EndToEndTest {
  protected:
    void SetUp() override { setUpSite(QStringLiteral("e2e_unusable"), QStringLiteral("v5")); }
};

TEST_F(UnusableSource, AnEmptyFileNamedAsTheSourceStaysEmpty) {
    makeSource(3);
    const QString path = source_->ConnectionString().section(QStringLiteral("Data Source="), 1);
    source_.reset();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    EXPECT_FALSE(run());
    EXPECT_EQ(QFileInfo(path).size(), 0) << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(path)) << ui_.log.toStdString();
}

}  // namespace
