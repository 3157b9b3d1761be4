#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>

#include "corvane/editors/key_rules.h"
#include "corvane/editors/sync_query_text.h"

class FonteDati;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTreeWidget;
class Specifica;
struct VerifiedRows;

// The database-sync editor (form frmSpecifica): one sync of a data source, on three pages:
// general (name, table, query, kind and priority), key (the chosen columns, the key ones
// ticked) and a preview of the rows. Next checks each page before the following one, Finish
// saves the key and the sync, Delete removes the sync (its web table stays), Cancel closes and
// takes back a sync the new-sync wizard has just made.
class frmSpecifica : public QDialog {
  public:
    // The pages, by their tab.
    enum Page { kGeneral = 0, kData = 1, kKey = 2 };

    explicit frmSpecifica(QWidget* parent = nullptr);
    ~frmSpecifica() override;

    // The query as the opener found it after loading an existing sync; Next compares the
    // edited query with it.
    QString strLastSQLString;
    // Kept for the opener; nothing in the window reads it.
    QString NomeGruppo;

    // True when an existing sync is edited (the opener says so after loading); only then is
    // the reset button shown.
    bool SyncOpen() const { return syncOpen_; }
    void setSyncOpen(bool data);

    // The name of the loaded sync ("" when none is loaded).
    QString Specifica() const;
    // Loads the sync of that name. A source that cannot be reached is reported and raised as
    // CorvaneError 1 ("Let Specifica"), the window staying unused; a sync whose source or
    // group cannot be found is reported and leaves the window empty.
    void setSpecifica(const QString& vData);

    // Ticks the source table's primary-key columns among the chosen ones; refuses (False) a
    // kind that writes back when the table has no primary key or one is not chosen.
    bool TryToSetDefaultKeys(::Specifica& ospec, bool blnSkipCheckSynchronizeBack);
    // With a kind that writes back: every primary-key, foreign-key and unique-index column of
    // the source table is chosen and, with blnChecked, the primary-key ones ticked.
    bool CheckIfAllPKeysAreSelected(::Specifica& ospec, bool blnChecked);

    // The visible page (the one tab shown first).
    Page page() const;

  protected:
    void reject() override;

  private:
    void buildGeneralPage();
    void buildDataPage();
    void buildKeyPage();
    void applyCaptions();

    // Pages and commands.
    void showPage(Page page);
    void AggiornaComandi();
    void showExplanation();
    void next();
    bool leaveGeneralPage();
    // Reads an existing sync's changed query, touching no table: the preview and the key
    // list of its columns, `tick` ticked when the query still gives every one of them.
    bool judgeChangedQuery(const QStringList& tick);
    // The checks the sync's kind makes of the query and its key; may fall back to publishing.
    bool acceptQuery(const QString& query, QString& connection);
    void showPreview();
    void back();
    void finish();
    void deleteSync();
    // Starts the loaded sync again as if it ran for the first time (cmdReSync).
    void resetSync();
    void cancel();
    bool saveKey();
    // A new sync's web table, made when Finish saves it (Next and Verify leave the web
    // alone); false after a message when it could not be made.
    bool buildWebTable();
    // An existing sync's tables built again for the changed query Finish saves, the web
    // table's drop on record; false after a message when they could not be built.
    bool rebuildTables();

    // Source, table, fields and query.
    void listTables();
    // The columns of the table chosen in the list; false (the reason shown) when none can be
    // read.
    bool chosenTableColumns(QList<SourceColumn>& columns);
    void writeTableQuery();
    void chooseFields();
    void verify();
    void checkQuery();
    bool VerificaQuery(const QString& query);

    // The key list.
    void fillKeyList(bool tickEveryKey);
    // The key list of the columns `columns`, those of `tick` ticked.
    void fillKeyList(const QStringList& columns, const QStringList& tick);
    // The primary key of the sync's local copy; empty when it has none.
    QStringList syncKey() const;
    // Gives the sync's rebuilt tables `key` again, when the query still gives its columns.
    void keepKey(const QStringList& key);
    QStringList chosenColumns() const;
    QStringList tickedColumns() const;
    bool applyKeyOutcome(const KeyOutcome& outcome);
    bool readKeys(const ::Specifica& ospec, SourceKeys& keys, bool report);
    void setPublishOnly();

    FonteDati* fonte() const;
    QuoteMarks quoteMarks() const;
    void setQueryText(const QString& text);
    void fillPreview(const VerifiedRows& rows);
    bool askRebuild();
    // How many rows of the sync's web table the web changed and the run has not yet written
    // back; nullopt when the site does not say.
    std::optional<qint64> webChangesNotWrittenBack() const;

    ::Specifica* objSpecifica_ = nullptr;
    QString strNomeFonte_;
    QString strGruppo_;
    int intTipoSync_ = 0;
    bool blnKeySaveFailed_ = false;
    bool syncOpen_ = false;
    bool closing_ = false;
    // A new sync's web table was made (or an existing one dropped) by this window's Finish.
    bool webTableBuilt_ = false;
    // Next accepted an existing sync's changed query: Finish builds its tables again.
    bool rebuildOnFinish_ = false;
    // The key list shows the columns of a query read by Next or Verify, not the local table's.
    bool keyListJudged_ = false;

    QTabWidget* mstMain_;
    QLabel* lblStep_[4];
    QLineEdit* txtSpecifica_;
    QLineEdit* txtRighe_;
    QComboBox* cboFonteDati_;
    QComboBox* cboTabelle_;
    QPushButton* cmdSelezionaCampi_;
    QPushButton* cmdVerifica_;
    QPlainTextEdit* txtSql_;
    QPushButton* cmdCheckQ_;
    QLabel* lblDataS_;
    QLabel* lblTable_;
    QLabel* lblWebData_;
    QComboBox* cboType_;
    QComboBox* cboPriorita_;
    QLabel* lblExplain_;
    QPushButton* cmdReSync_;
    QTableView* griDati_;
    QStandardItemModel* rstDati_;
    QLineEdit* txtNumeroRecord_;
    QTreeWidget* eleCampi_;
    QCheckBox* chkPrimario_;
    QCheckBox* chkUnivoco_;
    QPushButton* cmdKeySalva_;
    QPushButton* cmdBack_;
    QPushButton* cmdAnnulla_;
    QPushButton* cmdElimina_;
    QPushButton* cmdAvanti_;
    QPushButton* cmdOk_;
    // Captions of the labels beside the controls, re-captioned with the window.
    QList<std::pair<QWidget*, QString>> captioned_;
};
