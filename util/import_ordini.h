#pragma once

#include "util/import_interface.h"

namespace util {

// The import class: its values go into the shared state; ShowImportForm lists the waiting
// orders in the orders window, or enters them all without it in silent mode.
class ImportOrdiniImpl : public ImportOrdini {
  public:
    ~ImportOrdiniImpl() override;
    void setSilentMode(bool silent) override { silent_ = silent; }
    void setLocalConnection(const QSqlDatabase& connection) override;
    void setOwnerXMLHTTP(Host* host) override;
    void setWebAddress(const QString& address) override;
    void setWebAccount(const QString& account) override;
    void setWebPasswd(const QString& password) override;
    void setLanguage(const QString& language) override;
    bool ShowImportForm() override;
    void setScheduler(bool scheduler) override;
    void setKindWriteBack(short kind) override;
    short kindWriteBack() const override { return kindWriteBack_; }

  private:
    bool silent_ = false;
    short kindWriteBack_ = 0;
    bool scheduler_ = false;
};

}  // namespace util
