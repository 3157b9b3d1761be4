#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// Whether the group holds an ordinary database sync (not an e-commerce or a web-product
// one): only those make a group's deletion ask about the web tables.
bool GroupHoldsDatabaseSync(const QString& group);

// The group editor: creates a group, renames the loaded one, or deletes it with its data
// sources and syncs. It changes groups only through the configuration model (gobjGruppi);
// however it closes, the configuration tree is rebuilt.
class frmGruppo : public QDialog {
  public:
    explicit frmGruppo(QWidget* parent = nullptr);

    // Loads the named group: the editor then renames or deletes it. A group that cannot be
    // loaded is reported and the editor stays in new-group mode.
    void setGruppo(const QString& vData);
    // The loaded group's name; "" in new-group mode.
    const QString& loadedGroup() const { return loaded_; }

    QTabWidget* mstMain = nullptr;
    QLabel* lbl0 = nullptr;  // "lbl(0)", above the list
    QLabel* lbl1 = nullptr;  // "lbl(1)", above the name
    QLineEdit* txtGruppo = nullptr;
    QTreeWidget* eleGruppi = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdAnnulla = nullptr;
    QPushButton* cmdElimina = nullptr;

    void done(int result) override;

  private:
    void translateCaptions();
    void save();
    void remove();

    QString loaded_;
};

// Entry points for the other windows. Each shows the editor modally over `parent` and
// returns once it is closed; callers see its effect in gobjGruppi.
// A new group (the new-group buttons of the data-source editor, the new-sync wizard and the
// e-commerce source chooser; the main window's "new group" command).
void ShowNewGroupEditor(QWidget* parent);
// The named group, to rename or delete (double-click on a group in the tree).
void ShowGroupEditor(QWidget* parent, const QString& group);
