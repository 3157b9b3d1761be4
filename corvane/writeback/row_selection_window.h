#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QSqlTableModel;
class QTableView;

// frmBack: the rows of the manual selection table, each with its tick ("Rem" ticked,
// "Non" not) and its web status; only the tick can be changed. Synchronize confirms,
// Cancel or closing the window does not.
class RowSelectionWindow : public QDialog {
    Q_OBJECT
  public:
    RowSelectionWindow(const QString& webTable, const QString& serverTable,
                       QWidget* parent = nullptr);
    bool confirmed() const { return confirmed_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void loadGrid();
    void tickAll(bool tick);
    void proceed();

    QTableView* grid_ = nullptr;
    QSqlTableModel* model_ = nullptr;
    QPushButton* proceed_ = nullptr;
    bool confirmed_ = false;
};

// Shows the window modally; true when the operator confirmed. A window that cannot load
// its rows is not shown and counts as not confirmed.
bool showRowSelectionWindow(const QString& webTable, const QString& serverTable);
