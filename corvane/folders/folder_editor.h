#pragma once

#include <QDialog>
#include <QString>

class Cartella;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The folder-sync editor (form frmCartella): creates a folder sync (its web folder made on
// the site first), changes the local folder and priority of one, or deletes one.
class frmCartella : public QDialog {
  public:
    explicit frmCartella(QWidget* parent = nullptr);

    // Edit mode for the folder sync `name`: its values shown, name and web folder fixed.
    // False when there is no folder sync of that name (the editor stays in creation mode).
    bool setCartella(const QString& name);

    // The folder sync being edited; nullptr in creation mode.
    Cartella* cartella() const { return cartella_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

  private:
    void TranslateCaptions();
    void ok();
    void remove();
    void pickLocalFolder();
    void pickWebFolder();
    void openExclusions();

    Cartella* cartella_ = nullptr;
    QTabWidget* mstMain;
    QLabel* lblName;
    QLineEdit* txtName;
    QLabel* lblPath;
    QLineEdit* txtPath;
    QPushButton* btnSelDir;
    QLabel* lblWebFolder;
    QLineEdit* txtFolderWeb;
    QPushButton* cmdSelWebFolder;
    QLabel* Label1;
    QLineEdit* txtWEBPath;
    QLabel* Label2;
    QComboBox* cboPriorita;
    QLabel* lblExclude;
    QPushButton* cmdExclude;
    QLabel* lblExpl;
    QLabel* lblExpl2;
    QPushButton* btnOK;
    QPushButton* btnDel;
    QPushButton* btnCancel;
};
