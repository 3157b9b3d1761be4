#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// The new-sync wizard of a database sync: page 1 names the web table and its web database,
// page 2 chooses the group and the data source. Finish creates the sync's row (a placeholder
// query, publish only) through the configuration model and hides the window; the opener
// then reads the results and opens the database-sync editor on the sync.
class frmNuovaSpecifica : public QDialog {
  public:
    explicit frmNuovaSpecifica(QWidget* parent = nullptr);

    // Results, read by the opener once the window is closed.
    bool WasCancel = true;  // false once a sync was created
    QString SpecificaName;  // the created sync's name (its local name when it has one)

    // Next on page 1, Finish on page 2.
    void next();
    bool onSecondPage() const;

    QTabWidget* mst = nullptr;
    QLabel* lbl0 = nullptr;  // "lbl(0)", the web table's name
    QLineEdit* txtNomeSpecifica = nullptr;
    QLabel* lblWebData = nullptr;
    QComboBox* cboWebData = nullptr;
    QGroupBox* fmFonte = nullptr;
    QLabel* lbl1 = nullptr;  // "lbl(1)", the sources
    QLabel* lbl2 = nullptr;  // "lbl(2)", the group
    QComboBox* cboGruppo = nullptr;
    QPushButton* cmdNewGroup = nullptr;
    QTreeWidget* eleFonti = nullptr;
    QPushButton* cmdNewFonte = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdAnnulla = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* lblSteps = nullptr;
    QLabel* lblStep[4] = {};      // lblStep1 to lblStep4
    QLabel* stepNumbers[4] = {};  // lblStep11, lblStep22, lblStep33, lblStep44

  private:
    void buildSteps();
    QWidget* buildDiagram(const QString& name);
    void translateCaptions();
    void fillGroups();
    void selectFromTree();
    void listSources();
    void chooseWebDatabase();
    void showPage(int page);
    bool checkName();
    void leaveFirstPage();
    void createSync();

    int intWebDatabase_ = 1;
    QString strAlias_;
};

// The main window's "new sync" command: the wizard, then, when it created a sync, the
// database-sync editor on it. A new sync the editor did not save is removed again, so that
// a cancelled creation leaves no sync behind.
void RunNewSyncWizard(QWidget* parent);
