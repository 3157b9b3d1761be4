#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

namespace corvane::tools {

// Taking over sync definitions from another configuration database file. The other file is
// opened read-only; each ticked sync is copied with its definition row (bound to the chosen
// data source), its local and shadow tables with their rows and keys, and the rows its kind
// needs, in one transaction on our own configuration database: a sync is either there whole
// or not at all. Nothing that exists here is overwritten: a sync or table of the same name
// (letter case aside for the sync) is a clash, reported and skipped.

enum class ImportKind {
    DatabaseSync = 5,  // its picture number in the list
    ECommerceText = 6,
    TextOrWebProduct = 7,
};

struct ImportableSync {
    QString name;
    ImportKind kind = ImportKind::DatabaseSync;
    bool ticked = false;
};

// The kind of a row of the other database's PRG_Specifiche; false when it is not offered
// (an e-commerce sync that is not a text-file sync).
bool KindOfImportableSync(bool typeS, bool txtSync, bool ziduru, ImportKind& kind);

class SyncImport {
  public:
    SyncImport();
    ~SyncImport();
    SyncImport(const SyncImport&) = delete;
    SyncImport& operator=(const SyncImport&) = delete;

    // Opens the file read-only and lists the syncs it holds that this configuration does not.
    // False (the list unchanged) when the file cannot be opened as a configuration database.
    bool load(QString path);
    bool isOpen() const;
    std::vector<ImportableSync>& syncs() { return syncs_; }

    // Imports every ticked sync, in list order, for the data source `targetSource`. A sync
    // imported is unticked; one that failed stays ticked, and `problems` gets a line naming
    // it and why. The configuration tree is rebuilt and the list read again afterwards. True
    // when no sync stayed ticked.
    bool importTicked(const QString& targetSource, QStringList& problems);

  private:
    bool importOne(const ImportableSync& sync, const QString& targetSource, QString& problem);
    bool ensureGenericSource(const QString& targetSource, QString& problem);

    QString path_;
    QString connectionName_;
    std::vector<ImportableSync> syncs_;
};

}  // namespace corvane::tools
