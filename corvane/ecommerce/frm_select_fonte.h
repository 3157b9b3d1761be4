#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The modal window in which the operator picks the group and the ERP data source of an
// e-commerce module and, for orders, how imported web orders are confirmed. Its answer is
// left in gstrSelectedSource, gstrSelectedGroup and gintOrderConfirmMode.
class frmSelectFonte : public QDialog {
    Q_OBJECT

  public:
    explicit frmSelectFonte(QWidget* parent = nullptr);

    QString strCaption;
    QString strGroup;
    bool blnTxtTXT = false;

    // The caller's caption joins the title label; call after setting strCaption.
    void applyCaption();
    // The window serves the module "orders": the confirmation options are shown.
    void setOrders(bool orders);
    void FillTablesArray(const QStringList& tables) { tables_ = tables; }
    // Refills the source list for the group shown in cboGruppo.
    void cboGruppo_Click();
    // For the confirmation of an existing orders set-up: shows the group, source and mode
    // chosen before and locks the group and source.
    void preset(const QString& group, const QString& source, int mode);

  private:
    // After a new group: the groups listed again, and the tree's selected node offered.
    void RefillGroups();
    void cmdOk_Click();
    void cmdAnnulla_Click();
    int selectedCode() const;

    QLabel* lblTitle_;
    QString titleText_;
    QComboBox* cboGruppo_;
    QTreeWidget* eleFonti_;
    QLabel* lblKind_;
    QGroupBox* fmForOrders_;
    QRadioButton* optAskAll_;
    QRadioButton* optNone_;
    QRadioButton* optAskNotConfermate_;
    QRadioButton* optDonotaskAll_;
    QStringList tables_;
};
