#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class QRadioButton;

// The new-sync wizard: page 1 names the web table and its web database, page 2 chooses the
// group and the data source. Finish creates the sync's row (a placeholder query, publish
// only) through the configuration model and hides the window; the opener then reads the
// results and opens the editor that completes the sync. In web-product mode the web table is
// one of the web product's own tables, listed by the site, and its source is a database
// connection or a text file.
class frmNuovaSpecifica : public QDialog {
  public:
    explicit frmNuovaSpecifica(QWidget* parent = nullptr, bool webProduct = false);

    // Results, read by the opener once the window is closed.
    const bool blnZk;          // web-product mode
    bool WasCancel = true;     // false once a sync was created
    QString SpecificaName;     // the created sync's name (its local name when it has one)
    bool blnIsZKText = false;  // web-product mode: the source is a text file
    bool blnPersons = false;   // the contacts sync is the contact-persons one
    QString strSyncPadre;      // its parent (companies) sync
    QString strFonte;          // the data source of a text-file sync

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
    // Web-product mode.
    QComboBox* cboTabelle = nullptr;
    QLabel* lblTabella = nullptr;
    QLabel* lblExpl = nullptr;
    QComboBox* cboZK_contacts = nullptr;
    QLabel* lblZk_Contact = nullptr;
    QComboBox* cboPadre = nullptr;
    QLabel* lblPadre = nullptr;
    QGroupBox* fmChoose = nullptr;
    QRadioButton* optDatabase = nullptr;
    QRadioButton* optTesto = nullptr;
    QLabel* lblExplain = nullptr;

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
    void buildWebProductControls(QWidget* first);
    void loadWebTables();
    void chooseWebTable();
    void chooseSourceKind();
    bool leaveFirstWebProductPage();

    int intWebDatabase_ = 1;
    QString strAlias_;
    QList<QStringList> arrWebTables_;  // name, description
};

// The main window's "new sync" command: the wizard, then, when it created a sync, the
// database-sync editor on it. A new sync the editor did not save is removed again, so that
// a cancelled creation leaves no sync behind.
void RunNewSyncWizard(QWidget* parent);
