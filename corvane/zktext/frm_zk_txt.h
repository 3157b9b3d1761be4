#pragma once

#include <QDialog>
#include <QMap>
#include <QStringList>
#include <memory>

#include "corvane/zktext/text_layout_grid.h"
#include "corvane/zktext/web_table_struct.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class Specifica;

// The text-sync wizard of a web-product table: where each web column lies in the sync's
// text file (fixed positions or field numbers of a delimited line), the file's folder and
// format, the contact series of a new contacts sync, and the data priority. Termina stores
// it all (text_sync_finish.h); the rules it applies are the plain functions of this folder.
class frmZKTxt : public QDialog {
  public:
    explicit frmZKTxt(QWidget* parent = nullptr);
    ~frmZKTxt() override;

    // Set by the opener before load().
    QString strFile;  // the sync; its text file is strFile + ".txt"
    QString strGroup;
    QString strWebDatabase;
    bool blnWasOPen = false;  // re-opened from the configuration tree
    bool blnContactePersoane = false;
    QString strSyncPadre;
    // True unless Termina stored the sync: a new sync closed any other way is abandoned.
    bool blnWasCancel = true;

    // The opening steps; false when there is nothing to show (no sync name, or no such sync).
    bool load();

    QLabel* lblSyncName = nullptr;
    QLabel* lblFileAreInPath = nullptr;
    QLabel* lblFile = nullptr;
    QLineEdit* txtPath = nullptr;
    QPushButton* cmdSelectPath = nullptr;
    QRadioButton* optColDelimited = nullptr;
    QRadioButton* optColFixed = nullptr;
    QCheckBox* chkColHeader = nullptr;
    QLabel* lblSep = nullptr;
    QComboBox* cboSep = nullptr;
    QLabel* lblDate = nullptr;
    QLineEdit* txtDate = nullptr;
    QGroupBox* fmColFixed = nullptr;
    QTableWidget* TdbGridFixed = nullptr;
    QGroupBox* fmColDelimited = nullptr;
    QTableWidget* tdbgDelimited = nullptr;
    QComboBox* cboDelimited = nullptr;
    QCheckBox* chkCustom = nullptr;
    QLineEdit* txtCustomSep = nullptr;
    QGroupBox* fmSerie = nullptr;
    QRadioButton* optExistingSeries = nullptr;
    QComboBox* cboSeries = nullptr;
    QRadioButton* optNewSerie = nullptr;
    QLineEdit* txtSerie = nullptr;
    QPushButton* cmdInfo = nullptr;
    QGroupBox* fmSync = nullptr;
    QLabel* lblDatabase = nullptr;
    QComboBox* cboPriorit = nullptr;
    QLabel* lblExplain = nullptr;
    QPushButton* cmdAnnulla = nullptr;
    QPushButton* cmdOk = nullptr;

  private:
    QGroupBox* buildLayoutFrame(LayoutKind kind);
    void showKind(LayoutKind kind);
    void showKeyColumns(bool shown);
    void fillGrid(LayoutKind kind, const QList<ZkGridRow>& rows);
    QList<ZkGridRow> gridRows(LayoutKind kind) const;
    void colourGrid(LayoutKind kind);
    bool openSavedSync();
    void loadSeries();
    void takeOverSeries();
    void explainPriority();
    void choosePath();
    void checkCustomSeparator();
    void finish();
    QString delimitedFormat() const;

    std::unique_ptr<Specifica> objSpecifica_;
    QList<WebTableField> webStruct_;
    QStringList keysFixed_;
    QStringList keysDelimited_;
    QMap<QString, QString> colSeriesLinks_;
    bool blnSeriesNoLinks_ = false;
    bool keyColumnsShown_ = false;
};

// Opens the wizard modally on `sync`; true when Termina stored it. `wasOpen` for a sync
// re-opened from the tree; the others are the new-sync wizard's choices.
bool RunZkTextWizard(QWidget* parent, const QString& sync, bool wasOpen,
                     const QString& webDatabase = {}, bool persons = false,
                     const QString& syncPadre = {});

// The end of the new-sync wizard for a text sync of the product: the wizard on the sync just
// created; when the operator leaves without Termina the sync is removed again, with what
// was made for it, so that no half-made sync stays behind. True when it was stored.
bool OpenTextSyncWizard(QWidget* parent, const QString& sync, const QString& webDatabase,
                        bool persons, const QString& syncPadre);
