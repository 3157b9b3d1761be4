#pragma once

#include <QDialog>

#include "corvane/tools/sql_store_settings.h"

class QCheckBox;
class QEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;
class QTabWidget;

// The options window (form frmOptions): the date format and the programs of each sync, the
// logging switches, the e-commerce switch and company code, the SQL Server store's fields
// and the upload part size. The program-wide options are stored whenever it closes.
class OptionsWindow : public QDialog {
  public:
    explicit OptionsWindow(QWidget* parent = nullptr);

  protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* buildDateFormatTab();
    QWidget* buildLogTab();
    QWidget* buildProgramsTab();
    QWidget* buildECommerceTab();
    QWidget* buildSqlServerTab();
    QWidget* buildWebTab();
    void translateCaptions();
    void load();
    void showDateFormat(QTreeWidgetItem* item);
    void showPrograms(QTreeWidgetItem* item);
    void saveDateFormat();
    void saveProgramsOfSync();
    void browse(QLineEdit* box);
    void storeOnClose();
    void loadSqlSettings();
    bool listServerDatabases(bool keepList);
    void enableSqlFields(bool enabled);
    void clearSqlSettings();
    void saveSqlSettings();
    corvane::tools::SqlStoreSave storeSqlSettings();
    // The settings saved, then the existing syncs' tables moved to the store.
    void moveSyncsToStore();

    bool loading_ = false;
    bool stored_ = false;
    QTabWidget* tabs_;
    QTreeWidget* lvwSpec_ = nullptr;
    QLineEdit* txtFormat_ = nullptr;
    QCheckBox* chkAll_ = nullptr;
    QPushButton* cmdSalva_ = nullptr;
    QPushButton* cmdAnnulla_ = nullptr;
    QLabel* lblFormat_ = nullptr;
    QCheckBox* chkSaveVelmorLogs_ = nullptr;
    QCheckBox* chkViewSQLScheduler_ = nullptr;
    QCheckBox* chkViewSQLVelmor_ = nullptr;
    QTreeWidget* lvwSpec2_ = nullptr;
    QLineEdit* txtFormat22_ = nullptr;
    QLineEdit* txtFormat2_ = nullptr;
    QCheckBox* chkAttesa_ = nullptr;
    QPushButton* cmdSalva2_ = nullptr;
    QLabel* lblDescr_ = nullptr;
    QLabel* lblDescr2_ = nullptr;
    QLabel* lblPercorso_ = nullptr;
    QLabel* lblPercorso2_ = nullptr;
    QCheckBox* chkBus9_ = nullptr;
    QLineEdit* txtCodice_ = nullptr;
    QLabel* lblCodice_ = nullptr;
    QCheckBox* chkUseSQL_ = nullptr;
    QGroupBox* fmSQL_ = nullptr;
    QLineEdit* txtServer_ = nullptr;
    QLineEdit* txtUser_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    QComboBox* cboDatabase_ = nullptr;
    QLineEdit* txtSharedPath_ = nullptr;
    QPushButton* cmdDelete_ = nullptr;
    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdImport_ = nullptr;
    QComboBox* cboSize_ = nullptr;
};

// What the main window's Options command does: the window, modal, then the upload part
// size read again.
void OpenOptionsWindow();
