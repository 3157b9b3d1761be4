#pragma once

#include <QDialog>
#include <QStringList>

#include "corvane/ecommerce/text_layout_checks.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;

// The two-page wizard in which the operator describes the text files of an e-commerce
// module: page 1 the folder, header line, decimal separator and the group of the syncs;
// page 2, table by table, where each web column lies in its file (fixed width or
// delimited). Finish builds the syncs. gblnTxtSyncCancelled tells the caller the outcome:
// set by Cancel (the window's close box too) and when the module's tables are incomplete.
class frmTxtSync : public QDialog {
    Q_OBJECT

  public:
    explicit frmTxtSync(QWidget* parent = nullptr);

    QString Group;       // the module
    QString strGroupIs;  // the group of the syncs, chosen on page 1
    void setForCaption(const QString& caption);
    const QString& ForCaption() const { return forCaption_; }
    void FillTablesArray(const QStringList& tables) { arrTables_ = tables; }

    // Fills the window for the module: call after setting the members above.
    void load();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* buildFirstPage();
    QFrame* buildLayoutFrame(LayoutKind kind);
    void cmdOk_Click();
    void cmdBack_Click();
    void cmdAnnulla_Click();
    void chooseKind(LayoutKind kind);
    void showTable(LayoutKind kind, const QString& table);
    void saveLayout(LayoutKind kind);
    QList<LayoutRow> gridRows(LayoutKind kind) const;
    void fillGrid(LayoutKind kind, const QList<LayoutRow>& rows);
    QString separatorFormat();

    QString forCaption_;
    QStringList arrTables_;
    bool finished_ = false;

    QFrame* fmFirst_;
    QLabel* lblGroup_;
    QTreeWidget* tvwTables_;
    QLineEdit* txtPath_;
    QComboBox* cboGroups_;
    QPushButton* cmdNewGroup_;
    QLabel* lblGrup3_;
    QCheckBox* chkColHeader_;
    QComboBox* cboSep_;
    QRadioButton* optColFixed_;
    QRadioButton* optColDelimited_;
    QFrame* fmColFixed_;
    QFrame* fmColDelimited_;
    QTreeWidget* tvwFixed_;
    QTreeWidget* tvwDelimited_;
    QTableWidget* TdbGridFixed_;
    QTableWidget* tdbgDelimited_;
    QComboBox* cboDelimited_;
    QCheckBox* chkCustom_;
    QLineEdit* txtCustomSep_;
    QPushButton* cmdBack_;
    QPushButton* cmdOk_;
    QString shownFixed_;
    QString shownDelimited_;
    QStringList keysFixed_;
    QStringList keysDelimited_;
};
