#pragma once

#include <QList>
#include <QString>

namespace platform::jet {
struct Table;
}

// The move of database syncs' tables out of the configuration database into the SQL Server
// store: for each sync its local and shadow tables made on the store, the local rows copied
// there by one bulk load, then both tables linked to the store under their own names.
namespace corvane::tools {

class BulkFile;

enum class MovableSyncKind { Database, ECommerce, WebProduct };

struct MovableSync {
    QString name;  // the sync's name, which its local table bears too
    MovableSyncKind kind = MovableSyncKind::Database;
};

// The syncs whose local table is still a table of Locale.mdb (not missing, not a link), in
// the order PRG_Specifiche gives them. A failure to read them is shown and logged; the
// syncs read until then are kept.
QList<MovableSync> ListMovableSyncs();

// What a move shows while it runs; the window implements it.
class StoreMoveView {
  public:
    virtual ~StoreMoveView() = default;
    // The step's text, shown.
    virtual void showProgressText(const QString& text) = 0;
    virtual void hideRowBar() = 0;
    // The bar of the rows written, from 0 to `maximum`, shown.
    virtual void showRowBar(int maximum) = 0;
    virtual void setRowBarValue(int value) = 0;
};

// One use of the move: the steps for one sync, each reporting its own failure to the
// operator and answering false.
class StoreMove {
  public:
    explicit StoreMove(StoreMoveView& view) : view_(view) {}

    // The folder through which the rows travel to the server (the store's shared folder;
    // empty for the application folder's Temp). The bulk file's step replaces it by the
    // folder actually used, with its trailing separator.
    QString strFolderDestination;

    // Moves one sync; true only when its tables are on the store and linked. Before the
    // links nothing in the configuration database changes; when a link cannot be made
    // neither stays, so a failure leaves the configuration as it was.
    bool ImportSpecifiche(const QString& strSpecifica);

    // The sync's two tables made anew on the store with the local table's columns and key.
    bool CreateTablesAtSQL(const platform::jet::Table& tbl, const QString& strSpecificaName);
    // The bulk file of the local table's rows; `blnContinue` tells whether it has any.
    bool CreateTheTextFile(const platform::jet::Table& tbl, bool& blnContinue);
    // The bulk file loaded into the store's table `table`.
    bool BulkCopyTable(const QString& table);

  private:
    void writeRows(const platform::jet::Table& tbl, qint64 count, BulkFile& file);

    StoreMoveView& view_;
};

// The progress bar's step for `rows` rows: a hundredth of them, rounded half to even.
int ProgressStep(qint64 rows);

}  // namespace corvane::tools
