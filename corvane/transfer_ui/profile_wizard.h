#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "corvane/transfer_ui/profile_fields.h"
#include "corvane/transfer_ui/script_editor_host.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;

// The profile wizard (form frmSync): four pages on which the operator sets up or changes one
// data-transfer profile (a normal sync): name, type and options; the source connection and
// table or query; the destination connection, table and key fields; the pairing of every
// destination field with a source field or a transformation. Each opening is a new, modal
// window. The transformation script editor works on the wizard's lists through the host
// interface.
class ProfileWizard : public QDialog, public ScriptEditorHost {
  public:
    explicit ProfileWizard(QWidget* parent = nullptr);
    ~ProfileWizard() override;

    // Loads stored profile `id` into every page before the window is shown. False when the
    // profile cannot be read (the wizard then shows what was restored).
    bool OpenExistingData(qint32 id);

    // ScriptEditorHost
    bool carriesDataBack() const override;
    qint32 profileId() const override;
    QList<ProfileRelationRow>& relations() override { return rel_; }
    int currentRelation() const override { return currentRelation_; }
    const QList<ProfileGridField>& sourceFields() const override { return hostS_; }
    const QList<ProfileGridField>& destinationFields() const override { return hostD_; }
    ProfileSourceMode sourceMode() const override;
    QStringList sourceTables() const override;
    QString sourceTable() const override;
    QString destinationTable() const override;
    qint32 sourceConnectionId() const override;
    qint32 destinationConnectionId() const override;
    qint32 newTransformation(const TransformationValues& values) override;
    bool updateTransformation(qint32 id, const TransformationValues& values) override;

    // The field lists of the field page, as they were built last.
    const QList<FieldListRow>& sourceList() const { return gridS_; }
    const QList<FieldListRow>& destinationList() const { return gridD_; }

    // Closing without Finish (Cancel, Escape, the close box): a new profile leaves nothing
    // stored under the number it would have received.
    void reject() override;

  private:
    // The pages and captions (profile_wizard.cpp).
    QFrame* buildStartPage();
    QFrame* buildSourcePage();
    QFrame* buildDestinationPage();
    QFrame* buildFieldPage();
    void loadCaptions();
    QString text(const char* key, const char* italian) const;

    // Connections, tables, source kind, query, type and key fields (profile_wizard_choice.cpp).
    void fillComboWithConnections();
    void connectionChosen(bool source);
    // The operator chose the connection already chosen: its tables are read again (one made
    // meanwhile shows), and the table chosen there stays chosen.
    void connectionChosenAgain(bool source);
    bool fillTheCombo(qint32 connectionId, QComboBox& list);
    void destinationTableChosen();
    void sourceKindChosen();
    void typeChosen();
    void priorityChosen();
    bool validateQuery(const QString& query);
    void checkQuery();
    void newConnection();
    void createTable();
    static qint32 chosenId(const QComboBox& list);
    static void chooseId(QComboBox& list, qint32 id);

    // Field lists and relation grid (profile_wizard_fields.cpp).
    void fillTheGridsForOneTable();
    void fillPKOfDestination();
    void fillMappedGrid();
    void showRelations();
    void showFieldList(QTableWidget& grid, const QList<FieldListRow>& rows);
    bool checkFieldTypes(const QString& destination, const QString& source, bool key, bool quiet);
    void transformationFlagChanged(int row, bool checked);
    void sourceFieldChosen(int row, const QString& source);
    bool deleteTransformationsOf(int row);
    void openScriptEditor(int row);
    bool keyTransformationRefused(int row) const;
    qint32 effectiveProfileId() const;

    // Navigation, saving and closing (profile_wizard_navigation.cpp).
    void showPage(QFrame* page);
    void nextFromStart();
    void nextFromSource();
    void nextFromDestination();
    void finish();
    bool checkRelationRows();
    bool saveProfile(qint32 id);
    void reportError(const QString& label, const QString& error, int style = 16) const;

    // State.
    qint32 lngProfileId = 0;
    bool blnRelBuilt = false;
    QString strSelect;
    QList<FieldListRow> gridS_;
    QList<FieldListRow> gridD_;
    QList<ProfileGridField> hostS_;
    QList<ProfileGridField> hostD_;
    QList<ProfileRelationRow> rel_;
    QStringList relationTables_;  // the source tables the relation grid offers
    QStringList offeredSources_;  // the source fields the relation grid offers
    int currentRelation_ = -1;
    QString connsTag_;
    QString connDTag_;
    QString pkTag_;
    bool filling_ = false;  // the controls are being filled: their handlers stand still
    bool closed_ = false;   // saved or cleaned up: closing does nothing more

    // Controls.
    QStackedWidget* pages_ = nullptr;
    QFrame* fmStart_ = nullptr;
    QFrame* fmStep1_ = nullptr;
    QFrame* fmDestinationTable_ = nullptr;
    QFrame* fmStep2_ = nullptr;
    QLineEdit* txtProfile_ = nullptr;
    QComboBox* cboType_ = nullptr;
    QComboBox* cboPriorit_ = nullptr;
    QLabel* label4_ = nullptr;
    QLabel* lblDescr_ = nullptr;
    QCheckBox* chkImport_ = nullptr;
    QCheckBox* chkDelete_ = nullptr;
    QComboBox* cboConns_ = nullptr;
    QComboBox* cboSource1_ = nullptr;
    QLabel* label7_ = nullptr;
    QRadioButton* optOneTable_ = nullptr;
    QRadioButton* optQuery_ = nullptr;
    QRadioButton* optManyTables_ = nullptr;
    QTextEdit* rtbQuery_ = nullptr;
    QPushButton* cmdCheck_ = nullptr;
    QList<QWidget*> manyTablesControls_;
    QComboBox* cboConnD_ = nullptr;
    QComboBox* cboDest1_ = nullptr;
    QPushButton* cmdCreate_ = nullptr;
    QPushButton* cmdNewD_ = nullptr;
    QLabel* label10_ = nullptr;
    QListWidget* lvwPKDest_ = nullptr;
    QTableWidget* tdbgS_ = nullptr;
    QTableWidget* tdbgD_ = nullptr;
    QTableWidget* tdbgRel_ = nullptr;
};
