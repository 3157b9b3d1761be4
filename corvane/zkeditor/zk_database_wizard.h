#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "corvane/zkeditor/contact_series.h"
#include "corvane/zkeditor/source_query_analysis.h"
#include "corvane/zkeditor/zk_column_map.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QLineEdit;
class Specifica;

// Where the wizard takes the web side from: the site when a function is empty, a test's own
// lists otherwise.
struct ZkWizardWeb {
    std::function<std::optional<QList<WebColumnInfo>>(int database, const QString& table,
                                                      QString* error)>
        structure;
    std::function<std::optional<QList<ContactSeries>>(int database, bool persons, QString* error)>
        series;
};

// The wizard of a web-product database sync: page 1 chooses the source (a table of the data
// source or a query), the sync type and the priority; page 2 maps every web column onto a
// source column, with the series of a contacts sync. Finish checks the choices, rebuilds the
// query from the map and stores everything in one transaction. The rules live in plain
// functions (query analysis, type rules, finish checks, the stored map); the window wires
// them to its controls.
class frmZKDatabase : public QDialog {
  public:
    // `syncName` names a sync the new-sync wizard has just created (`opened` false) or a
    // saved one (`opened` true).
    frmZKDatabase(const QString& syncName, bool opened, QWidget* parent = nullptr,
                  ZkWizardWeb web = {});
    ~frmZKDatabase() override;

    // Next on page 1 (false when it stays), Finish on page 2 (true once saved and closed).
    bool next();
    bool finish();
    void back();
    // Pairs every web column with the same-named source column whose type fits.
    void autoMap();
    // The operator's choice of a source column in map row `row` (empty: none); refused
    // pairs are emptied after their message. False when refused.
    bool chooseLocal(int row, const QString& localColumn);
    // Cancel: a new sync goes again with its rows; an opened one stays as it was.
    void cancel();
    // Delete, after the operator's Yes. Refused for a sync other syncs are built on (its
    // alias is its own name): they go first.
    bool deleteSync();
    void reject() override;

    bool saved() const { return saved_; }
    QList<ColumnMapRow> currentMap() const;

    QStackedWidget* pages = nullptr;
    QLabel* lblSync = nullptr;
    QRadioButton* optOneTable = nullptr;
    QRadioButton* optQuerry = nullptr;
    QComboBox* cboTabelle = nullptr;
    QPlainTextEdit* rtbQuery = nullptr;
    QComboBox* cboType = nullptr;
    QComboBox* cboPriorita = nullptr;
    QLabel* lblKind = nullptr;
    QLabel* lblPriority = nullptr;
    QLabel* lblExplain = nullptr;
    QLabel* lblLocalDatabase = nullptr;
    QLabel* lblWebDatabase = nullptr;
    QLabel* lblWebTable = nullptr;
    QCheckBox* chkUsers = nullptr;
    QCheckBox* chkInfoR = nullptr;
    QPushButton* cmdInfoR = nullptr;
    QPushButton* cmdCheckQuery = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdReSync = nullptr;
    QPushButton* cmdAvanti = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdAnnulla = nullptr;
    QPushButton* cmdElimina = nullptr;
    QLabel* lblWebCol = nullptr;
    QLabel* lblLocCol = nullptr;
    QLabel* lblExpl2 = nullptr;
    QTableWidget* TDBW = nullptr;
    QTableWidget* TDBL = nullptr;
    QTableWidget* TDBRel = nullptr;
    QPushButton* cmdAutoMapppig = nullptr;
    QPushButton* cmdAggiorna = nullptr;
    QLabel* lblRed = nullptr;
    QLabel* lblRed2 = nullptr;
    QLabel* lblBlue = nullptr;
    QLabel* lblBlue2 = nullptr;
    QPushButton* cmdSolo = nullptr;
    QRadioButton* optExistingSeries = nullptr;
    QRadioButton* optNewSerie = nullptr;
    QComboBox* cboSeries = nullptr;
    QLineEdit* txtSerie = nullptr;
    QLabel* lblSerie = nullptr;
    QPushButton* cmdInfo = nullptr;

    // The query-check button: the query runs and keeps to the sync type's rules (the
    // write-back rule aside); true when the operator was told it is valid.
    bool checkQuery();
    // The refresh of the mapping page: the web table's structure and the source's columns
    // read again, with the saved pairs laid over them (a new sync keeps the pairs chosen).
    void refresh();

  private:
    void buildSourcePage(QWidget* page);
    void buildMappingPage(QWidget* page);
    void translateCaptions();
    void loadSources();
    void restoreSaved();
    bool buildLists();
    void fillGrids();
    void fitGrids();
    void seriesPicked();
    void showDefaultValues();
    // Whether the default-values button shows for the sync type `type`.
    bool offersDefaultValues(int type) const;
    void seriesModeChanged();
    bool checkPairs(const QList<ColumnMapRow>& map);
    bool removeSync();
    bool isBaseOfOtherSyncs() const;
    // Builds the sync's local and shadow tables for `query`, keyed on the map's key; false
    // (and told) when they cannot be built.
    bool rebuildTables(const QList<ColumnMapRow>& map, const QString& query);
    bool sourceKeysFilled(const QList<ColumnMapRow>& map);
    QString sourceStatement() const;
    bool queryAccepted(bool withWriteBack);
    // The check of the source's provider for the chosen type; false (and told) when the sync
    // cannot write back over this connection.
    bool providerAllowsType();
    void explain();
    void markWebRowsNew();
    void typeChanged(int type);
    void showLocalCopy();
    bool finishLocalCopy();
    bool keepLocalCopy();
    void checkSourceDesign();
    void showSyncLabels();
    void applySharedTableRules();
    void saveUsersFlag();
    // Closes the window once its sync is saved; a new sync is shown in the tree and the menus
    // and the operator told the menu that runs it.
    void closeSaved();

    QString syncName_;
    bool opened_ = false;
    bool saved_ = false;
    ZkWizardWeb web_;
    std::unique_ptr<Specifica> sync_;
    QString connection_, user_, password_, sourceKind_;
    // The data source's connection as stored when the wizard opened: connection_ differs when
    // the operator moved the source to its direct provider, stored only at "Termina".
    QString storedConnection_;
    SourceQuoting quoting_;
    bool contacts_ = false;
    bool persons_ = false;
    QList<WebColumnInfo> webColumns_;
    QList<LocalColumnInfo> localColumns_;
    QList<ColumnMapRow> savedMap_;
    QList<ContactSeries> series_;
    bool filling_ = false;
    bool removed_ = false;
    bool keysKept_ = false;
    // A saved sync that reads the web table's copy in the program's own database.
    bool localCopy_ = false;
    QString openedSignature_;
};

// Opens the wizard on a web-product sync; true when it was saved.
bool OpenZkDatabaseWizard(QWidget* parent, const QString& syncName, bool opened);

// The wizard that completes a web-product text-file sync made by the new-sync command, given
// the new sync's name; registered at program start by the module that owns it (an empty
// function: none). Returns the previous one.
using ZkTextWizard =
    std::function<void(QWidget* parent, const QString& syncName, const QString& webDatabase,
                       bool persons, const QString& syncPadre)>;
ZkTextWizard RegisterZkTextWizard(ZkTextWizard wizard);

// Gives the main window the commands that create a web-product database sync and open a
// saved one.
void InstallZkEditorCommands();
