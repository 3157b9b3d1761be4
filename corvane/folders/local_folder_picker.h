#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QFileSystemModel;
class QPushButton;
class QTreeView;

// The local folder picker of the folder-sync editor (form frmSelectDir): the mounted file
// systems above the folders of the chosen one. OK takes the folder the list shows as its
// current one; Cancel, Escape and the close box choose nothing.
class frmSelectDir : public QDialog {
  public:
    explicit frmSelectDir(QWidget* parent = nullptr);

    // Points both lists at `path` (the file system that holds it, then the folder itself);
    // a path that does not exist leaves them where they are.
    void setDirectory(const QString& path);
    // Chooses the file system mounted at `root`: the folder list is switched off when it
    // cannot be read.
    void chooseDrive(const QString& root);
    // The folder the list shows as current.
    QString currentDirectory() const;

    // True unless the dialog was closed with OK; the choice of the last OK.
    bool WasCancel = true;
    QString Dir;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void takeChoice();

    QComboBox* Drive1;
    QTreeView* Dir1;
    QFileSystemModel* model_;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
