#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The data-source editor: creates a data source, changes one, or deletes one with its syncs.
// It changes the configuration only through the model (gobjGruppi); a source is created or
// changed only once what was typed opens a connection. The password is never shown.
class frmFonte : public QDialog {
  public:
    explicit frmFonte(QWidget* parent = nullptr);

    // Loads the named source into the window, which then edits it. A source whose group
    // cannot be found is reported and the window works as for a new source.
    void setFonteDati(const QString& NomeFonte);
    // The name of the edited source ("" while the window holds a new one).
    QString fonteDati() const { return edited_; }
    // Refills the group list with every group of the model.
    void AggiornaGruppi();
    // Shows the "..." button that opens the group editor (the main window's new-source
    // command offers it).
    void offerNewGroup();

    QTabWidget* mstMain = nullptr;
    QLineEdit* txtFonte = nullptr;
    QLabel* lblLimite = nullptr;  // shown once the name fills the field
    QComboBox* cboGruppo = nullptr;
    QPushButton* cmdGruppi = nullptr;
    QPlainTextEdit* txtStringa = nullptr;
    QPushButton* cmdGenera = nullptr;
    QLineEdit* txtUtente = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* txtLeft = nullptr;
    QLineEdit* txtRight = nullptr;
    QLineEdit* txtString = nullptr;
    QLineEdit* txtDate = nullptr;
    QLabel* lblEssempio = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdElimina = nullptr;
    QPushButton* cmdAnnulla = nullptr;

    void done(int result) override;

  private:
    QLabel* label(const QString& name, const QString& text);
    void translateCaptions();
    void save();
    bool verifyConnection();
    void remove();
    void updateExample();
    void updateButtons();

    QString edited_;
    QString editedGroup_;
    bool generic_ = false;
};

// Entry points. Each shows the editor modally over `parent` and returns once it is closed;
// after a creation the new source is in gobjGruppi under its group and a stored connection
// of the same name exists.
// A new source (the new-source buttons of the new-sync wizard and the e-commerce source
// chooser); `offerNewGroup` adds the "..." button of the main window's command.
void ShowNewDataSourceEditor(QWidget* parent, bool offerNewGroup = false);
// The named source, to change or delete (double-click on a source in the tree).
void ShowDataSourceEditor(QWidget* parent, const QString& source);
