#pragma once

// What the benches timed against a running reference site share: their arguments, and a
// site account with a write-back of the program's installed.

#include <QCoreApplication>
#include <QStringList>

#include "corvane/engine/sync_services.h"
#include "tests/engine/end_to_end/sync_fixture.h"

namespace bench {

// The positional arguments after the program's name, gtest's own left out.
inline QStringList benchArguments() {
    QStringList out;
    for (const QString& a : QCoreApplication::arguments().mid(1)) {
        if (!a.startsWith(QLatin1String("--gtest"))) {
            out.append(a);
        }
    }
    return out;
}

// The site's account `account` (a v5 site) with `writeBack` installed while the bench runs.
class SiteBench : public EndToEndTest {
  protected:
    SiteBench(QString account, SyncWriteBack& writeBack)
        : account_(std::move(account)), writeBack_(writeBack) {}
    void SetUp() override {
        setUpSite(account_, QStringLiteral("v5"));
        previousWriteBack_ = InstallSyncWriteBack(&writeBack_);
    }
    void TearDown() override {
        InstallSyncWriteBack(previousWriteBack_);
        EndToEndTest::TearDown();
    }

  private:
    QString account_;
    SyncWriteBack& writeBack_;
    SyncWriteBack* previousWriteBack_ = nullptr;
};

}  // namespace bench
