#pragma once

#include <QDialog>

#include "corvane/tools/store_move.h"

class QLabel;
class QProgressBar;
class QTreeWidget;

// The window that moves syncs' tables to the SQL Server store (form frmImportMDB_To_SQL):
// the syncs whose tables are still in the configuration database, each coloured by its
// kind, the wanted ones ticked, then moved one by one with the step shown as it runs.
class StoreMoveWindow : public QDialog, private corvane::tools::StoreMoveView {
  public:
    explicit StoreMoveWindow(QWidget* parent = nullptr);

    // The shared folder the rows travel through; set by the opener before the window shows.
    QString& strFolderDestination() { return move_.strFolderDestination; }

    // The move command: the ticked syncs moved in list order, then the report. A moved
    // sync's tick is cleared and its node disabled: its rows are on the store now, and a
    // second move would drop them there.
    void importTicked();

  private:
    void fillList();
    void tickAll(bool on);
    void translateCaptions();

    void showProgressText(const QString& text) override;
    void hideRowBar() override;
    void showRowBar(int maximum) override;
    void setRowBarValue(int value) override;

    corvane::tools::StoreMove move_;
    QTreeWidget* tvwSpec_;
    QLabel* lblSYnc_;
    QLabel* lblProgress_;
    QProgressBar* PBar1_;
};
