#pragma once

#include <QSqlDatabase>
#include <QString>

#include <utility>
#include <vector>

// While it lives, the store's connection reads and writes less through the disk for the
// exploration: the temporary database (the work table's) keeps its journal in memory, and
// both databases keep up to 32 MiB of pages each. The settings it found come back when it
// goes.
class ExplorationPragmas {
  public:
    explicit ExplorationPragmas(const QSqlDatabase& store);
    ~ExplorationPragmas();
    ExplorationPragmas(const ExplorationPragmas&) = delete;
    ExplorationPragmas& operator=(const ExplorationPragmas&) = delete;

  private:
    void set(const QString& pragma, const QString& value);

    QSqlDatabase store_;
    std::vector<std::pair<QString, QString>> found_;  // each pragma set, with its old value
};
