#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTreeWidget;

namespace util {

// The query of the orders the window lists, by the confirmation mode; in mode 11 the
// confirmed orders are entered first (through `enter`). `clientExists` tells whether the
// users table is there (the client's name is then listed).
QString GiveTheSqlForOrders(bool& clientExists, const std::function<void(long)>& enter);
// The query of an order's rows; `articleExists` tells whether the articles table is there.
QString GiveTheSqlForOrdersDetails(bool& articleExists);

// The orders window (form frmOrders): the waiting web orders, each ticked, the rows of the
// one clicked below, and the confirmation that enters the ticked ones into the ERP.
class OrdersWindow : public QDialog {
  public:
    explicit OrdersWindow(QWidget* parent = nullptr);
    ~OrdersWindow() override;

    void setSilent(bool silent) { silent_ = silent; }
    bool silent() const { return silent_; }
    void cmdOk_Click();
    void cmdSelectAll_Click();
    void FillGrid(const QString& order);

  private:
    void load();

    bool silent_ = false;
    QTreeWidget* lstOrders_;
    QLabel* lblDetails_;
    QTableView* TDBDetails_;
    QSqlQueryModel* details_;
    QPushButton* cmdOK_;
    QPushButton* cmdSelectAll_;
    QPushButton* cmdUnselectAll_;
};

}  // namespace util
