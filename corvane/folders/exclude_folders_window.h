#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The excluded subfolders of one folder sync (form frmExcludeFolders): the direct
// subfolders of its local folder as candidates, the exclusion list being edited, and
// further names typed by the operator. Saving replaces the stored list and, for a folder
// sync that exists already, clears its work tables below every excluded subfolder.
class frmExcludeFolders : public QDialog {
  public:
    // The folder sync's name, its local folder, and whether it is still being created (its
    // work tables do not exist yet).
    frmExcludeFolders(const QString& strNomeCartella, const QString& strParentFolder, bool blnNew,
                      QWidget* parent = nullptr);

    // The names of the exclusion list, top to bottom.
    QStringList excludedNames() const;

  private:
    void Form_Load();
    void addExcluded(const QString& name);
    void save();

    QString strNomeCartella_;
    QString strParentFolder_;
    bool blnNew_;
    QLabel* lbl1;
    QListWidget* lvwSub;
    QLabel* lbl2;
    QListWidget* lvwExcluded;
    QLabel* lblNuova;
    QLineEdit* txtAltri;
    QPushButton* cmdTo;
    QPushButton* cmdAltri;
    QPushButton* cmdFrom;
    QPushButton* cmdRemTutti;
    QPushButton* cmdSave;
    QPushButton* cmdEsci;
};
