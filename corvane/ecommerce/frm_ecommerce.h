#pragma once

#include <QDialog>

class QPlainTextEdit;
class QTreeWidget;
class SqlHighlighter;

// The editor of the e-commerce syncs' source queries: the syncs in a list, the chosen one's
// query in a coloured box, stored only after its data source accepted the change.
class frmECommerce : public QDialog {
    Q_OBJECT

  public:
    explicit frmECommerce(QWidget* parent = nullptr);

    // The sync whose query the box shows ("" before the first); saving stores to it.
    QString shownSync() const;

  private:
    void showSync(const QString& name);
    void cmdSave_Click();
    void cmdHelp_Click();

    QTreeWidget* lvwSpec2_;
    QPlainTextEdit* rtbSQL_;
    SqlHighlighter* highlighter_;
};
