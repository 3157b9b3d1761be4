#pragma once

#include <map>
#include <memory>

#include "util/import_interface.h"

namespace platform::ado {
class Connection;
}

// What the program lends the order-import library: the site's requests through the
// program's own HTTP exchange, databases opened by the program's data layer, the log and
// the message boxes of the operator interface.
class ProgramHost : public util::Host {
  public:
    ProgramHost();
    ~ProgramHost() override;
    util::HttpAnswer post(const QString& url, const QByteArray& body) override;
    QSqlDatabase openDatabase(const QString& connectionString, QString& error) override;
    void processEvents() override;
    void message(const QString& text, int style, const QString& title) override;
    bool askYesNo(const QString& text, const QString& title) override;
    void log(const QString& text) override;
    void pause() override;

  private:
    std::map<QString, std::unique_ptr<platform::ado::Connection>> connections_;
};
