#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
struct TaskInputs;

// The scheduler window (form frmScheduler): the operator picks a sync, a folder sync or a
// custom group, sees its tasks one at a time in the frame of their kind, creates, changes
// and deletes them; and switches the companion scheduler program on and off, registers it
// to start with the session, and opens its logs. Every rule it applies lives in the
// scheduler's plain functions; the window wires its controls to them.
class frmScheduler : public QDialog {
  public:
    // `customOffered`: the site offers its custom catalogue (the main window shows its
    // custom-sync menu); otherwise custom groups are not offered.
    explicit frmScheduler(bool customOffered, QWidget* parent = nullptr);

    // The Ids behind the chooser's entries: element k belongs to entry k - 1; element 0 is 0.
    const std::vector<qint32>& taskIds() const { return mlngTaskIds; }
    bool started() const { return mblnStarted; }

  protected:
    void done(int result) override;

  private:
    // Building.
    void buildControls();
    void wire();
    void TranslateCaptions();
    void resetInputs();

    // What is scheduled.
    void chooseItemKind();
    void FillTablesTree();
    void FillCartelliList();
    void FillCustomList();
    void nodeClick(QTreeWidgetItem* node);
    void OpenTasks(bool custom);
    void listTasks(const QString& name, const QString& way);
    void hideTaskFrames();
    void setTaskButtons(bool enabled);
    void clearKindOptions();

    // Tasks.
    void ShowFrame();
    void ClearAllControls();
    bool FillDataForTask(qint32 id);
    void chooseTask(int index);
    // Chooses the task `id` in the chooser and shows it, when the chooser lists it.
    void showTask(qint32 id);
    void newTask();
    void saveTask();
    void deleteTask();
    void refreshItems();
    void toggleMonths();
    void deleteAllTasks();
    TaskInputs inputs() const;
    // The item the tasks belong to: its name and kind ("s", "c", "k"); nullopt when none.
    std::optional<std::pair<QString, QString>> selectedItem() const;
    void refreshSelectedItem();
    void validate(QLineEdit* box);

    // The companion program.
    void activate();
    // Shows the lines that run the task `id` without the companion program, when the
    // program is not installed; 0 hides them.
    void showJobLines(qint32 id);
    QString jobLinesText() const;
    void viewLog();

    bool customOffered_;
    std::vector<qint32> mlngTaskIds{0};
    bool mblnStarted = false;
    bool mblnFromCustom = false;
    QString mstrCustomGroup;
    bool newTaskMode_ = false;

    QRadioButton* optTables;
    QRadioButton* optFolders;
    QRadioButton* optCustom;
    QLabel* lblOperation;
    QGroupBox* fmTable;
    QTreeWidget* tvwTables;
    QGroupBox* fmCartelli;
    QListWidget* lvwCartelli;
    QGroupBox* fmCustom;
    QListWidget* lvwCustom;
    QGroupBox* fmPerform;
    QLabel* lblTasks;
    QComboBox* cboTasks;
    QLabel* lblPerform;
    QRadioButton* optDaily;
    QRadioButton* optWeekly;
    QRadioButton* optMonthly;
    QRadioButton* optOneTime;
    QRadioButton* optWhenStart;
    QGroupBox* fmDaily;
    QLineEdit* txtStart;
    QRadioButton* optEveryDay;
    QRadioButton* optWeek;
    QRadioButton* optEvery;
    QLineEdit* txtEvery;
    QDateEdit* DTPicker1;
    QGroupBox* fmWeek;
    QLineEdit* txtStartW;
    QLineEdit* txtEveryW;
    std::vector<QCheckBox*> dayBoxes_;  // chkSun ... chkSat
    QGroupBox* fmMonthly;
    QLineEdit* txtDayM;
    QLineEdit* txtStartM;
    std::vector<QCheckBox*> monthBoxes_;  // chkJan ... chkDec
    QPushButton* cmdUncheck;
    QGroupBox* fmOneTimeOnly;
    QLineEdit* txtStartO;
    QDateEdit* DTPicker2;
    QLabel* lblMesaj;
    // Without the companion program: the cron and systemd lines of the chosen task.
    QLabel* lblJobLines;
    QPlainTextEdit* txtJobLines;
    QPushButton* cmdNew;
    QPushButton* cmdSave;
    QPushButton* cmdDelete;
    QPushButton* cmdRefresh;
    QPushButton* cmdClose;
    QPushButton* cmdActivate;
    QCheckBox* chkActivate;
    QCheckBox* chkLogs;
    QLabel* lblLogs;
    QPushButton* cmdviewlog;
    QMenu* mnuMenu;
    // Labels captioned from the translation rows.
    std::vector<std::pair<QLabel*, const char*>> captionedLabels_;
};
