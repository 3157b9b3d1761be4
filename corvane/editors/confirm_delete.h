#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

// The question asked before a deletion that reaches database syncs: are their web tables to
// be dropped as well? "Drop" asks once more ("Sei sicuro?") and only Yes drops; "do not
// drop" and the close box keep the web tables. The answer goes to gblnDeleteWebTable.
class frmConfirmDel : public QDialog {
  public:
    explicit frmConfirmDel(QWidget* parent = nullptr);

    QLabel* lblMesaj = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdnotDelete = nullptr;

  private:
    void translateCaptions();
};

// Sets gblnDeleteWebTable to False, shows frmConfirmDel modally over `parent` and returns
// the answer (gblnDeleteWebTable). The editors' deletions of groups, data sources and syncs
// call this once they know the deletion reaches a database sync.
bool ConfirmWebTableDelete(QWidget* parent);

// Tests of the deletions answer the window themselves; an empty function restores it.
void SetWebTableDeleteAnswerForTesting(std::function<bool()> answer);
