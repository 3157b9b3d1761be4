#pragma once

#include <QDialog>
#include <memory>

#include "corvane/tools/sync_import.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;

// The sync import window (form frmImportSync): another configuration database file chosen,
// its syncs listed with their kinds, the wanted ones ticked, the data source they are to
// belong to chosen (or created), then imported.
class SyncImportWindow : public QDialog {
  public:
    explicit SyncImportWindow(QWidget* parent = nullptr);
    ~SyncImportWindow() override;

    // Takes the file as if chosen in the file dialog: the path box and the list.
    void chooseFile(const QString& path);
    // The import command: the checks, the question, the import and its report. True when
    // every ticked sync was imported.
    bool importSyncs();
    // Fills the data sources' list; the first is selected.
    void fillDataSources();

  private:
    void fillList();
    void readTicks();
    void translateCaptions();
    // The first check that fails shows its message; true when all pass.
    bool validateImport();

    corvane::tools::SyncImport import_;
    QComboBox* cboFonte_;
    QLineEdit* txtPath_;
    QTreeWidget* lvwSpec_;
};

void OpenSyncImportWindow();

// Opens the data-source editor for a new data source; until the editors are built into the
// program the New button stays disabled. Installed by the editors' module.
void SetNewDataSourceEditor(std::function<void(QWidget*)> open);
