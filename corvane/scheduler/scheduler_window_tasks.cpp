// The scheduler window's handlers: what is scheduled, the task chooser and the task
// commands.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>

#include "corvane/scheduler/companion.h"
#include "corvane/scheduler/deleted_tasks.h"
#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/schedule_items.h"
#include "corvane/scheduler/schedule_table.h"
#include "corvane/scheduler/schedule_time.h"
#include "corvane/scheduler/scheduler_window.h"
#include "corvane/scheduler/task_changes.h"
#include "corvane/scheduler/task_description.h"
#include "corvane/scheduler/task_form.h"
#include "corvane/scheduler/task_inputs.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"

namespace {

// What a node of the sync tree stands for, by its picture's key.
constexpr int kPictureRole = Qt::UserRole;
// A custom group's value behind its list entry.
constexpr int kGroupRole = Qt::UserRole;

// Icons come from the running style, so nothing is loaded from resources. A key not tested here,
// "table" among them, falls through to the plain file icon, so a new key works without a branch of
// its own.
QIcon picture(const QString& key) {
    QStyle* style = QApplication::style();
    if (key == QLatin1String("fld")) {
        return style->standardIcon(QStyle::SP_DirClosedIcon);
    }
    if (key == QLatin1String("fldopen")) {
        return style->standardIcon(QStyle::SP_DirOpenIcon);
    }
    if (key == QLatin1String("fonti")) {
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    }
    if (key == QLatin1String("ziduru")) {
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    }
    return style->standardIcon(QStyle::SP_FileIcon);
}

// Only the leaves of the tree carry the keys "table" or "ziduru"; group and source nodes carry
// "fld", "fldopen" or "fonti" and give false. A null node also gives false, so callers may pass
// currentItem() unchecked.
bool isSyncNode(const QTreeWidgetItem* node) {
    if (node == nullptr) {
        return false;
    }
    const QString key = node->data(0, kPictureRole).toString();
    return key == QLatin1String("table") || key == QLatin1String("ziduru");
}

// Key and icon are set together because the key under kPictureRole is what isSyncNode and the
// expand and collapse handlers read back. Setting the icon alone would leave the node classified
// as before.
void setPicture(QTreeWidgetItem* node, const QString& key) {
    node->setData(0, kPictureRole, key);
    node->setIcon(0, picture(key));
}

// Copies ticks to boxes by position and stops at the shorter of the two, so a box list that is
// short or still empty is never overrun. setChecked does not emit clicked.
template <size_t N>
void showTicks(const std::vector<QCheckBox*>& boxes, const std::array<bool, N>& ticks) {
    for (size_t i = 0; i < N && i < boxes.size(); ++i) {
        boxes[i]->setChecked(ticks[i]);
    }
}

// The reverse of showTicks. The array starts all false, so a position without a box reads as
// unticked. N cannot be deduced from the arguments, so callers spell it out: ticksOf<7> for days,
// ticksOf<12> for months.
template <size_t N>
std::array<bool, N> ticksOf(const std::vector<QCheckBox*>& boxes) {
    std::array<bool, N> ticks{};
    for (size_t i = 0; i < N && i < boxes.size(); ++i) {
        ticks[i] = boxes[i]->isChecked();
    }
    return ticks;
}

// The key is read as Latin-1, but the Italian text as UTF-8, so that accented letters in a caption
// survive the conversion.
QString lblOperationCaption(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmscheduler"), QString::fromLatin1(key),
                           QStringLiteral("1"), QString::fromUtf8(italian));
}

// A change of the current item the operator made from the keyboard: the view has the focus
// and no mouse button is held.
bool chosenByKeyboard(const QWidget* view) {
    return view->hasFocus() && QGuiApplication::mouseButtons() == Qt::NoButton;
}

}  // namespace

// Connects the controls to their handlers. The options, check boxes and chooser use signals that
// Qt emits for the operator's actions and not for setChecked or setCurrentIndex. Code that sets
// those controls itself must therefore also call the matching handler, as listTasks and showTask
// do with chooseTask. The controls and the menu's first action must exist before this runs.
void frmScheduler::wire() {
    for (QRadioButton* option : {optTables, optFolders, optCustom}) {
        connect(option, &QRadioButton::clicked, this, &frmScheduler::chooseItemKind);
    }
    for (QRadioButton* option : {optDaily, optWeekly, optMonthly, optOneTime}) {
        connect(option, &QRadioButton::clicked, this, &frmScheduler::ShowFrame);
    }
    // A start-up task has no frame of its own, so this option hides all four instead of going
    // through ShowFrame. inputs() relies on that: it reaches the start-up kind only when no frame
    // is shown.
    connect(optWhenStart, &QRadioButton::clicked, this, [this] {
        hideTaskFrames();
        lblMesaj->hide();
    });
    connect(optEveryDay, &QRadioButton::clicked, txtEvery, [this] { txtEvery->setEnabled(false); });
    connect(optWeek, &QRadioButton::clicked, txtEvery, [this] { txtEvery->setEnabled(false); });
    // The interval box is usable only with this option. An empty box is given 1 to start from,
    // while an interval already typed is kept.
    connect(optEvery, &QRadioButton::clicked, this, [this] {
        txtEvery->setEnabled(true);
        if (txtEvery->text().isEmpty()) {
            txtEvery->setText(QStringLiteral("1"));
        }
        txtEvery->setFocus();
    });
    connect(tvwTables, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { nodeClick(node); });
    // The arrow keys choose as a click does. A click is left to itemClicked (its press moves
    // the current item with a button held), and the window's own set-up happens without focus.
    connect(tvwTables, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (node != nullptr && chosenByKeyboard(tvwTables)) {
            nodeClick(node);
        }
    });
    // Only "fld" nodes change picture. A source node also expands, but its key is "fonti" and must
    // stay so; the collapse handler below tests for "fldopen" in the same way.
    connect(tvwTables, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* node) {
        if (node->data(0, kPictureRole).toString() == QLatin1String("fld")) {
            setPicture(node, QStringLiteral("fldopen"));
        }
    });
    connect(tvwTables, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* node) {
        if (node->data(0, kPictureRole).toString() == QLatin1String("fldopen")) {
            setPicture(node, QStringLiteral("fld"));
        }
    });
    // The menu acts on the selected item; it opens only over a selected sync or folder sync.
    connect(tvwTables, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (isSyncNode(tvwTables->currentItem())) {
            mnuMenu->popup(tvwTables->viewport()->mapToGlobal(at));
        }
    });
    // A list can have a current item that is not selected, so both are tested. selectedItem()
    // applies the same pair of tests, which keeps the menu from opening where its command would
    // find no item.
    connect(lvwCartelli, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (lvwCartelli->currentItem() != nullptr && lvwCartelli->currentItem()->isSelected()) {
            mnuMenu->popup(lvwCartelli->viewport()->mapToGlobal(at));
        }
    });
    // constFirst needs a non-empty list, so the menu must already hold its action here.
    connect(mnuMenu->actions().constFirst(), &QAction::triggered, this,
            &frmScheduler::deleteAllTasks);
    for (QListWidget* list : {lvwCartelli, lvwCustom}) {
        const bool custom = list == lvwCustom;
        // The reset comes first because OpenTasks ends by filling the boxes from the item's first
        // task; resetting afterwards would act on the values just shown. The lambda keeps its own
        // copy of `custom`, so each list opens its own kind.
        const auto open = [this, custom] {
            resetInputs();
            OpenTasks(custom);
        };
        connect(list, &QListWidget::itemClicked, this, open);
        connect(list, &QListWidget::currentItemChanged, this, [list, open] {
            if (chosenByKeyboard(list)) {
                open();
            }
        });
    }
    // activated is emitted only when the operator picks an entry. Filling or clearing the chooser
    // in listTasks therefore does not load a task halfway through the rebuild.
    connect(cboTasks, &QComboBox::activated, this, &frmScheduler::chooseTask);
    connect(cmdNew, &QPushButton::clicked, this, &frmScheduler::newTask);
    connect(cmdSave, &QPushButton::clicked, this, &frmScheduler::saveTask);
    connect(cmdDelete, &QPushButton::clicked, this, &frmScheduler::deleteTask);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmScheduler::refreshItems);
    connect(cmdUncheck, &QPushButton::clicked, this, &frmScheduler::toggleMonths);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdActivate, &QPushButton::clicked, this, &frmScheduler::activate);
    connect(chkLogs, &QCheckBox::clicked, this, [](bool checked) { setSaveAllLogs(checked); });
    connect(cmdviewlog, &QPushButton::clicked, this, &frmScheduler::viewLog);
    // editingFinished comes on Return or when the box loses focus, not on each keystroke, so a
    // half-typed time is not refused. setText does not emit it, so validate can write to a box
    // without calling itself again.
    for (QLineEdit* edit :
         {txtStart, txtStartW, txtStartO, txtStartM, txtEvery, txtEveryW, txtDayM}) {
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { validate(edit); });
    }
}

// ---------------------------------------------------------------------------------------
// What is scheduled

void frmScheduler::chooseItemKind() {
    // The lines of the view left belong to a task no longer shown: the item chosen in the
    // new view brings its own.
    showJobLines(0);
    fmTable->setVisible(optTables->isChecked());
    fmCartelli->setVisible(optFolders->isChecked());
    fmCustom->setVisible(optCustom->isChecked());
    if (optTables->isChecked()) {
        lblOperation->setText(
            lblOperationCaption("lbloperation", "Selezziona la sync per sincronizzazione:"));
        fmPerform->hide();
        hideTaskFrames();
        // The tree keeps its current node while another view is shown, so coming back to it lists
        // that node's tasks again. The two list views get the same effect from OpenTasks, which
        // checks for a selected item itself.
        if (tvwTables->currentItem() != nullptr) {
            nodeClick(tvwTables->currentItem());
        }
    } else if (optFolders->isChecked()) {
        lblOperation->setText(
            lblOperationCaption("lbloperation2", "Selezziona la cartella per sincronizzazione:"));
        OpenTasks(false);
    } else if (optCustom->isChecked()) {
        lblOperation->setText(lblOperationCaption(
            "lbloperation3", "Selezziona la sync personalizzata per sincronizzazione:"));
        OpenTasks(true);
    }
}

// Builds three levels: group, source, sync. Only the third gets a key that isSyncNode accepts, so
// only there can tasks be listed. The tree is cleared before the connection is tested, so without
// a connection it ends up empty and not stale. Each node belongs to the parent given to its
// constructor.
void frmScheduler::FillTablesTree() {
    tvwTables->clear();
    if (!gcnnLocale) {
        return;
    }
    for (const SchedulableGroup& group : SchedulableSyncs(*gcnnLocale)) {
        auto* groupNode = new QTreeWidgetItem(tvwTables, {group.name});
        setPicture(groupNode, QStringLiteral("fld"));
        for (const SchedulableSource& source : group.sources) {
            auto* sourceNode = new QTreeWidgetItem(groupNode, {source.name});
            setPicture(sourceNode, QStringLiteral("fonti"));
            for (const SchedulableSync& sync : source.syncs) {
                auto* syncNode = new QTreeWidgetItem(sourceNode, {sync.name});
                setPicture(syncNode,
                           sync.webProduct ? QStringLiteral("ziduru") : QStringLiteral("table"));
            }
        }
    }
}

void frmScheduler::FillCartelliList() {
    lvwCartelli->clear();
    if (gcnnLocale) {
        lvwCartelli->addItems(SchedulableFolders(*gcnnLocale));
    }
}

// The entry shows the caption, but tasks are looked up by the group number stored under
// kGroupRole. OpenTasks and selectedItem() must both read that role; using the text would search
// for tasks under the wrong name.
void frmScheduler::FillCustomList() {
    lvwCustom->clear();
    if (!gcnnLocale) {
        return;
    }
    for (const CustomGroup& group : CustomGroups(*gcnnLocale)) {
        auto* item = new QListWidgetItem(group.caption, lvwCustom);
        item->setData(kGroupRole, group.groupNr);
    }
}

void frmScheduler::hideTaskFrames() {
    for (QGroupBox* frame : {fmDaily, fmWeek, fmOneTimeOnly, fmMonthly}) {
        frame->hide();
    }
}

// Sets New, Save and Delete together. Callers that need a mixed state adjust single buttons
// afterwards, as listTasks does for an item without tasks.
void frmScheduler::setTaskButtons(bool enabled) {
    for (QPushButton* button : {cmdNew, cmdSave, cmdDelete}) {
        button->setEnabled(enabled);
    }
}

void frmScheduler::clearKindOptions() {
    for (QRadioButton* option : {optDaily, optMonthly, optOneTime, optWeekly, optWhenStart}) {
        // An exclusive option cannot be cleared while it stays exclusive.
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
}

// Leaves new-task mode and clears the kind before anything is listed, so no choice made for the
// previous node carries over to this one. A group or source node has no tasks, so the task area is
// hidden, the three buttons are disabled and the message is shown.
void frmScheduler::nodeClick(QTreeWidgetItem* node) {
    resetInputs();
    newTaskMode_ = false;
    clearKindOptions();
    if (!isSyncNode(node)) {
        hideTaskFrames();
        fmPerform->hide();
        setTaskButtons(false);
        lblMesaj->show();
        return;
    }
    listTasks(node->text(0), item_way::sync);
}

// The list counterpart of nodeClick. It does not reset the input boxes itself, so callers that
// need them reset call resetInputs first. With no selected item it hides the task area and
// disables the three buttons.
void frmScheduler::OpenTasks(bool custom) {
    newTaskMode_ = false;
    clearKindOptions();
    QListWidget* list = custom ? lvwCustom : lvwCartelli;
    const QListWidgetItem* item = list->currentItem();
    if (item == nullptr || !item->isSelected()) {
        hideTaskFrames();
        fmPerform->hide();
        setTaskButtons(false);
        return;
    }
    // A folder is identified by its text, a custom group by the number behind its entry.
    listTasks(custom ? item->data(kGroupRole).toString() : item->text(),
              custom ? item_way::custom : item_way::folder);
}

// Rebuilds the chooser and mlngTaskIds together, then shows the first task. The two must stay in
// step, with the ids one position ahead: for tasks 12, 15 and 20 the ids become {0, 12, 15, 20}
// and the entries Task1, Task2 and Task3, so entry 0 stands for id 12.
void frmScheduler::listTasks(const QString& name, const QString& way) {
    hideTaskFrames();
    setTaskButtons(true);
    mlngTaskIds = {0};
    cboTasks->clear();
    // No connection and an unsuccessful lookup both arrive as nullopt and are treated like an item
    // without tasks. Only New then stays enabled from the call above.
    const auto tasks =
        gcnnLocale ? schedule_table::tasksOfItem(*gcnnLocale, name, way) : std::nullopt;
    if (!tasks || tasks->empty()) {
        // Nothing to save or delete before "Nuova attività".
        cmdSave->setEnabled(false);
        cmdDelete->setEnabled(false);
        fmPerform->hide();
        lblMesaj->show();
        showJobLines(0);
        return;
    }
    fmPerform->show();
    for (const ScheduleTask& task : *tasks) {
        mlngTaskIds.push_back(task.id);
        // The id has already been pushed, so size() - 1 is the task's number counted from 1: after
        // the first push the size is 2 and the entry reads Task1.
        cboTasks->addItem(QStringLiteral("Task") + QString::number(mlngTaskIds.size() - 1));
    }
    // setCurrentIndex does not emit activated, so the task has to be loaded by an explicit call.
    cboTasks->setCurrentIndex(0);
    chooseTask(0);
}

// ---------------------------------------------------------------------------------------
// Tasks

void frmScheduler::ShowFrame() {
    const std::pair<QRadioButton*, QGroupBox*> frames[] = {{optDaily, fmDaily},
                                                           {optWeekly, fmWeek},
                                                           {optMonthly, fmMonthly},
                                                           {optOneTime, fmOneTimeOnly}};
    if (!optWhenStart->isChecked() &&
        std::none_of(std::begin(frames), std::end(frames),
                     [](const auto& frame) { return frame.first->isChecked(); })) {
        return;
    }
    for (const auto& [option, frame] : frames) {
        frame->setVisible(option->isChecked());
    }
}

void frmScheduler::ClearAllControls() {
    for (QLineEdit* edit : {txtStart, txtEvery, txtStartW, txtStartM, txtStartO}) {
        edit->clear();
    }
    for (QCheckBox* check : dayBoxes_) {
        check->setChecked(false);
    }
    for (QCheckBox* check : monthBoxes_) {
        check->setChecked(false);
    }
}

// Loads a stored task into the controls. A task that cannot be read returns false before anything
// is touched. The kind decides which option, boxes and frame are used; the three daily kinds share
// one frame and differ in the sub-option.
bool frmScheduler::FillDataForTask(qint32 id) {
    const auto task = gcnnLocale ? schedule_table::readTask(*gcnnLocale, id) : std::nullopt;
    if (!task) {
        return false;
    }
    ClearAllControls();
    const TaskInputs shown = InputsOfTask(*task);
    const QString& kind = shown.kind;
    if (kind == schedule_kind::daily || kind == schedule_kind::weekdays ||
        kind == schedule_kind::every) {
        optDaily->setChecked(true);
        (kind == schedule_kind::daily      ? optEveryDay
         : kind == schedule_kind::weekdays ? optWeek
                                           : optEvery)
            ->setChecked(true);
        // setChecked does not emit clicked, so the handlers that enable or disable this box do not
        // run here and its state must be set by hand.
        txtEvery->setEnabled(kind == schedule_kind::every);
        txtStart->setText(shown.startTime);
        txtEvery->setText(shown.interval);
        DTPicker1->setDate(shown.startDate);
    } else if (kind == schedule_kind::weekly) {
        optWeekly->setChecked(true);
        txtStartW->setText(shown.startTime);
        txtEveryW->setText(shown.weeks);
        showTicks(dayBoxes_, shown.days);
    } else if (kind == schedule_kind::monthly) {
        optMonthly->setChecked(true);
        txtStartM->setText(shown.startTime);
        txtDayM->setText(shown.day);
        showTicks(monthBoxes_, shown.months);
    } else if (kind == schedule_kind::onetime) {
        optOneTime->setChecked(true);
        txtStartO->setText(shown.startTime);
        DTPicker2->setDate(shown.startDate);
    } else if (kind == schedule_kind::onstart) {
        optWhenStart->setChecked(true);
    }
    if (kind == schedule_kind::onstart) {
        hideTaskFrames();
        lblMesaj->hide();
    } else {
        ShowFrame();
    }
    // A copy of a custom group's task changes only with its group's task.
    mblnFromCustom = false;
    // The check applies only in the sync view, where copies made from a custom group's task are
    // listed beside the item's own tasks. A positive fatherId marks such a copy, and the father's
    // sync name is kept for the message with which saveTask and deleteTask refuse it.
    if (optTables->isChecked() && task->fatherId && *task->fatherId > 0) {
        mblnFromCustom = true;
        if (const auto group = schedule_table::readTask(*gcnnLocale, *task->fatherId)) {
            mstrCustomGroup = group->sync;
        }
    }
    return true;
}

// Turns a chooser entry into an id and shows that task. A negative index, which an empty chooser
// gives, is ruled out before the cast, since it would wrap to a huge value. With ids {0, 12, 15},
// index 1 gives 15 and index 2 is refused. Choosing a stored task also ends new-task mode, so the
// next Save replaces that task instead of adding one.
void frmScheduler::chooseTask(int index) {
    if (index < 0 || static_cast<size_t>(index) + 1 >= mlngTaskIds.size()) {
        return;
    }
    const qint32 id = mlngTaskIds[static_cast<size_t>(index) + 1];
    FillDataForTask(id);
    showJobLines(id);
    newTaskMode_ = false;
}

// Prepares the form for a task that is not stored yet; nothing is written until Save. The chooser
// still shows the previous entry, and newTaskMode_ is what keeps saveTask from replacing it and
// deleteTask from deleting it. No kind is checked and no frame is shown, so inputs() returns an
// empty kind, which saveTask declines, until the operator picks one.
void frmScheduler::newTask() {
    newTaskMode_ = true;
    mblnFromCustom = false;
    resetInputs();
    // The date boxes still show the task chosen before, whose next run may be days ahead: a
    // new task starts from today unless the operator says otherwise.
    DTPicker1->setDate(scheduleNow().today);
    DTPicker2->setDate(scheduleNow().today);
    fmPerform->show();
    hideTaskFrames();
    clearKindOptions();
    // Save may have been disabled by listTasks because the item had no tasks. Delete is disabled
    // because there is no stored task behind the form.
    cmdSave->setEnabled(true);
    cmdDelete->setEnabled(false);
    lblMesaj->hide();
    showJobLines(0);
}

// Only the view whose option is checked is consulted, since the hidden views keep their own
// current items. The result holds copies of the strings, not item pointers, so it stays valid when
// the lists are refilled.
std::optional<std::pair<QString, QString>> frmScheduler::selectedItem() const {
    if (optFolders->isChecked()) {
        const QListWidgetItem* item = lvwCartelli->currentItem();
        if (item != nullptr && item->isSelected()) {
            return std::pair{item->text(), item_way::folder};
        }
    } else if (optTables->isChecked()) {
        const QTreeWidgetItem* node = tvwTables->currentItem();
        if (isSyncNode(node)) {
            return std::pair{node->text(0), item_way::sync};
        }
    } else if (optCustom->isChecked()) {
        const QListWidgetItem* item = lvwCustom->currentItem();
        if (item != nullptr && item->isSelected()) {
            return std::pair{item->data(kGroupRole).toString(), item_way::custom};
        }
    }
    return std::nullopt;
}

// The frame on show decides the kind, not the option buttons, so code that shows or hides frames
// must keep at most one of them shown. Fields that do not belong to the kind keep the defaults of
// TaskInputs.
TaskInputs frmScheduler::inputs() const {
    TaskInputs values;
    // isHidden tells whether this frame itself was hidden. isVisible would also be false whenever
    // a parent is not on screen, and the values would then be skipped.
    if (!fmDaily->isHidden()) {
        values.kind = optEveryDay->isChecked() ? schedule_kind::daily
                      : optWeek->isChecked()   ? schedule_kind::weekdays
                      : optEvery->isChecked()  ? schedule_kind::every
                                               : QString();
        values.startTime = txtStart->text();
        values.interval = txtEvery->text();
        values.startDate = DTPicker1->date();
    } else if (!fmWeek->isHidden()) {
        values.kind = schedule_kind::weekly;
        values.startTime = txtStartW->text();
        values.weeks = txtEveryW->text();
        values.days = ticksOf<7>(dayBoxes_);
    } else if (!fmMonthly->isHidden()) {
        values.kind = schedule_kind::monthly;
        values.startTime = txtStartM->text();
        values.day = txtDayM->text();
        values.months = ticksOf<12>(monthBoxes_);
    } else if (!fmOneTimeOnly->isHidden()) {
        values.kind = schedule_kind::onetime;
        values.startTime = txtStartO->text();
        values.startDate = DTPicker2->date();
    } else if (optWhenStart->isChecked()) {
        values.kind = schedule_kind::onstart;
    }
    return values;
}

// Adds a task in new-task mode, otherwise replaces the one chosen. A copy of a custom group's task
// is refused first, before any input is read. After a successful save the order matters: the
// item's list is rebuilt, then the saved task is chosen in it, and only then is the operator told.
void frmScheduler::saveTask() {
    if (mblnFromCustom) {
        ShowMessage(QStringLiteral("This task can not be save because was created from 'Custom "
                                   "sync'! You can change if you want from 'Custom sync' - ") +
                        mstrCustomGroup,
                    64);
        return;
    }
    const auto item = selectedItem();
    if (!item || !gcnnLocale) {
        return;
    }
    const TaskInputs values = inputs();
    if (values.kind.isEmpty()) {
        return;  // no kind chosen, or the daily frame without its sub-option
    }
    // Empty means a new task. It stays empty in new-task mode even though the chooser still has a
    // current entry.
    std::optional<qint32> replaced;
    const int index = cboTasks->currentIndex();
    if (!newTaskMode_ && index >= 0 && static_cast<size_t>(index) + 1 < mlngTaskIds.size()) {
        replaced = mlngTaskIds[static_cast<size_t>(index) + 1];
    }
    // Read before SaveTask, because the stored tasks it describes are replaced by the save and the
    // closing message needs them as they were.
    const std::vector<ScheduleTask> touched =
        replaced ? TasksTouchedBy(*gcnnLocale, *replaced) : std::vector<ScheduleTask>{};
    const SaveResult result =
        SaveTask(*gcnnLocale, values, item->first, item->second, replaced, scheduleNow());
    // An unsaved result without a refusal text ends quietly; either way the form keeps what the
    // operator typed.
    if (!result.saved) {
        if (!result.refusal.isEmpty()) {
            ShowMessage(result.refusal, 64);
        }
        return;
    }
    // A replaced task has a new id, so mlngTaskIds must be rebuilt before showTask can find it.
    refreshSelectedItem();
    // The window goes on showing the task just saved, and the lines that run it: not the
    // item's first task, whose lines an operator would copy in its place.
    showTask(result.id);
    // listTasks shows the message and hides fmPerform when an item has no tasks, so the message
    // goes only if the refreshed list has some.
    if (!fmPerform->isHidden()) {
        lblMesaj->hide();
    }
    // The changed task is saved under a new number, and its lines with it (a custom group's
    // task, its copies).
    TellTouchedTasks(
        SchedulerText(QStringLiteral("strmess7"), QStringLiteral("Operazione riuscita!")),
        TaskChange::Replaced, *gcnnLocale, touched);
}

// The search skips element 0, which stands for no entry. With ids {0, 12, 15}, id 15 is found at
// position 2 and gives entry 1. An id that is not listed leaves the current choice alone.
void frmScheduler::showTask(qint32 id) {
    const auto found = std::find(mlngTaskIds.begin() + 1, mlngTaskIds.end(), id);
    if (found == mlngTaskIds.end()) {
        return;
    }
    const int index = static_cast<int>(found - mlngTaskIds.begin()) - 1;
    cboTasks->setCurrentIndex(index);
    chooseTask(index);
}

// Lists the tasks of the chosen item again, without refilling the list of items itself. nodeClick
// resets the inputs on its own; OpenTasks does not, hence the calls here.
void frmScheduler::refreshSelectedItem() {
    if (optFolders->isChecked()) {
        resetInputs();
        OpenTasks(false);
    } else if (optCustom->isChecked()) {
        resetInputs();
        OpenTasks(true);
    } else if (tvwTables->currentItem() != nullptr) {
        nodeClick(tvwTables->currentItem());
    }
}

// Deletes the chosen stored task after a confirmation whose default answer is No. The guards run
// from cheap to costly: window state first, then the tasks touched, the question, and last the
// check for a running task.
void frmScheduler::deleteTask() {
    if (newTaskMode_) {
        return;
    }
    if (mblnFromCustom) {
        ShowMessage(QStringLiteral("This task can not be deleted because was created from "
                                   "'Custom sync'! You can delete if you want from 'Custom sync' "
                                   "- ") +
                        mstrCustomGroup,
                    64);
        return;
    }
    const int index = cboTasks->currentIndex();
    if (fmPerform->isHidden() || !gcnnLocale || index < 0 ||
        static_cast<size_t>(index) + 1 >= mlngTaskIds.size()) {
        return;
    }
    const qint32 id = mlngTaskIds[static_cast<size_t>(index) + 1];
    // Read now, while they are there to be told of.
    const std::vector<ScheduleTask> touched = TasksTouchedBy(*gcnnLocale, id);
    if (!AskYesNo(DeletionQuestion(SchedulerText(QStringLiteral("strmess4"),
                                                 QStringLiteral("Cancella questa attività?")),
                                   touched),
                  kQuestionNoByDefault)) {
        return;
    }
    // A task the companion is running is left to it, as Save leaves it.
    if (schedule_table::IsTaskInExec(*gcnnLocale, id)) {
        ShowMessage(SchedulerText(QStringLiteral("strmess6"),
                                  QStringLiteral("Questa attività non può essere aggiornata "
                                                 "perché adesso è in esecuzione!")),
                    64);
        return;
    }
    // On failure the list is not refreshed, and the database's last error is added to the message
    // before another query can replace it.
    if (!schedule_table::deleteTask(*gcnnLocale, id)) {
        ShowMessage(SchedulerText(QStringLiteral("strmess24"),
                                  QStringLiteral("L'attività non è stata cancellata: ")) +
                        gcnnLocale->Database().lastError().text(),
                    16);
        return;
    }
    refreshSelectedItem();
    TellTouchedTasks(
        SchedulerText(QStringLiteral("strmess5"), QStringLiteral("L'attività è stata cancellata!")),
        TaskChange::Deleted, *gcnnLocale, touched);
}

// Reads only the list of the checked view again from the database. The other two keep their
// entries until they are refreshed themselves.
void frmScheduler::refreshItems() {
    if (optTables->isChecked()) {
        FillTablesTree();
    } else if (optFolders->isChecked()) {
        FillCartelliList();
    } else if (optCustom->isChecked()) {
        FillCustomList();
    }
}

// One button alternates between clearing and ticking all months. The next action is kept in the
// "nextAction" property and not read from the caption, which is translated. Before the first press
// the property is unset and reads as an empty string, so the first press unchecks.
void frmScheduler::toggleMonths() {
    const bool uncheck = cmdUncheck->property("nextAction").toString() != QLatin1String("check");
    for (QCheckBox* check : monthBoxes_) {
        check->setChecked(!uncheck);
    }
    cmdUncheck->setText(
        uncheck ? TranslateString(QStringLiteral("frmscheduler"), QStringLiteral("cmduncheck2"),
                                  QStringLiteral("1"), QStringLiteral("Check all"))
                : TranslateString(QStringLiteral("frmscheduler"), QStringLiteral("cmduncheck"),
                                  QStringLiteral("1"), QStringLiteral("Uncheck all")));
    cmdUncheck->setProperty("nextAction",
                            uncheck ? QStringLiteral("check") : QStringLiteral("uncheck"));
}

// The context menu's command, for syncs and folder syncs only; a custom group is turned away here.
// The list gathered before the deletion serves twice: it names the tasks in the question and later
// supplies the removal lines, when the rows can no longer be read.
void frmScheduler::deleteAllTasks() {
    const auto item = selectedItem();
    if (!item || !gcnnLocale || item->second == item_way::custom) {
        return;
    }
    // The tasks deleted are the item's own: copies of a custom group's tasks stay.
    std::vector<ScheduleTask> deleted;
    if (const auto tasks = schedule_table::tasksOfItem(*gcnnLocale, item->first, item->second)) {
        std::copy_if(tasks->begin(), tasks->end(), std::back_inserter(deleted),
                     [](const ScheduleTask& task) { return !task.fatherId; });
    }
    if (deleted.empty()) {
        return;
    }
    QStringList named;
    for (const ScheduleTask& task : deleted) {
        named.append(QStringLiteral("- ") + TaskDescription(task));
    }
    // arg() is applied to the question before the task list is appended, so a percent sign
    // followed by a digit in a task's description is not taken for a placeholder.
    if (!AskYesNo(SchedulerText(QStringLiteral("strmess22"),
                                QStringLiteral("Cancellare tutte le attività di '%1'?"))
                          .arg(item->first) +
                      QStringLiteral("\r\n\r\n") + named.join(QStringLiteral("\r\n")),
                  kQuestionNoByDefault)) {
        return;
    }
    if (!schedule_table::DeleteTasksForSync(*gcnnLocale, item->first, item->second)) {
        return;
    }
    // The item's tasks are listed again before the message opens, so the window behind it already
    // shows what remains.
    if (item->second == item_way::sync) {
        nodeClick(tvwTables->currentItem());
    } else {
        resetInputs();
        OpenTasks(false);
    }
    ShowWithRemovalLinesOf(
        SchedulerText(QStringLiteral("strmess21"), QStringLiteral("Le attività sono state "
                                                                  "cancellate!")),
        *gcnnLocale, deleted,
        SchedulerText(QStringLiteral("strmess20"),
                      QStringLiteral("Se le loro righe erano state aggiunte a cron o a "
                                     "systemd, queste righe le tolgono:")));
}

// Checks one box when its editing ends and picks the check by the box. Boxes not named here hold
// start times. The checked text is written back, so a change the check makes to it becomes
// visible.
void frmScheduler::validate(QLineEdit* edit) {
    QString text = edit->text();
    bool accepted = true;
    if (edit == txtEvery) {
        accepted = checkIntervalBox(text);
    } else if (edit == txtEveryW) {
        accepted = checkWeeksBox(text);
    } else if (edit == txtDayM || edit == txtStartM) {
        // Day and months are checked together, and an accepted check may change both, so the ticks
        // are written back too. Leaving the monthly start time runs this check as well, but there
        // a refused day is only not written back: the focus then depends on the time alone.
        QString day = txtDayM->text();
        std::array<bool, 12> months = ticksOf<12>(monthBoxes_);
        const bool dayAccepted = checkDayBox(day, months);
        if (dayAccepted) {
            txtDayM->setText(day);
            showTicks(monthBoxes_, months);
        }
        if (edit == txtDayM) {
            // Focus is set from a zero timer because editingFinished can arrive while the focus is
            // still moving to another widget, and setting it at once could be undone by that move.
            // Passing the box as context drops the call if the box is destroyed first.
            return dayAccepted ? void() : QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
        }
        accepted = checkTimeBox(text);
    } else {
        accepted = checkTimeBox(text);
    }
    if (edit != txtDayM) {
        edit->setText(text);
    }
    if (!accepted) {
        // A refused value keeps the focus in its box until it is corrected.
        QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    }
}
