#pragma once

#include <QDialog>
#include <QString>

class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The web folder picker of the folder-sync editor (form frmWebFolder): the site's folders
// as a tree from one listing, a new folder created at once under the selected node, and
// the chosen folder handed back.
class frmWebFolder : public QDialog {
  public:
    explicit frmWebFolder(QWidget* parent = nullptr);

    // Lists the site's folders into the tree and captions the dialog. False (and
    // blnErroreInLoad) when the listing failed: the failure has been shown, and the dialog is
    // not to be shown.
    bool load();

    // Selects the node of `key`; false when there is none.
    bool selectKey(const QString& key);
    // Creates a folder named `name` under the selected node (what the new-folder command
    // does once the operator typed the name).
    void createFolder(const QString& name);

    bool blnErroreInLoad = false;
    bool blnWasAnnulla = true;
    QString strReturnPath;

  private:
    bool FillTree();
    void TranslateCaptions();
    void select();
    void askNewFolder();
    QTreeWidgetItem* nodeOf(const QString& key) const;

    QTreeWidget* tvwWeb;
    QPushButton* cmdSelect;
    QPushButton* cmdAnnulla;
    QPushButton* cmdNewFolder;
    QMenu* mnuNew;
};
