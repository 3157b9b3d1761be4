/*
 * The scheduler dialog: it builds its controls in code, captions them, and shows ready-made cron
 * and systemd lines for a task when the companion program is not installed. The constructor
 * creates the widgets first, then connects and captions them, recomputes the next runs, fills the
 * three item lists and sets the starting state. Captions are kept apart from construction: labels
 * and check boxes are remembered in member lists while they are built, and one later pass gives
 * them their text. The job lines shown in the window are also what is handed over when the
 * scheduler is switched on or off.
 */
#include "corvane/scheduler/scheduler_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/scheduler/companion.h"
#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/next_run.h"
#include "corvane/scheduler/schedule_items.h"
#include "corvane/scheduler/schedule_table.h"
#include "corvane/scheduler/schedule_time.h"
#include "corvane/scheduler/task_changes.h"
#include "corvane/scheduler/task_form.h"
#include "corvane/scheduler/typed_date_edit.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"

namespace {

// Looks up a text of this window; the Italian wording travels along as the last argument, so each
// call site shows what the control says.
QString caption(const QString& key, const QString& italian) {
    return TranslateString(QStringLiteral("frmscheduler"), key, QStringLiteral("1"), italian);
}

// Returns the same pointer with its own type, so that a widget can be created, named and assigned
// in one expression. The object names make the controls reachable through findChild.
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The box has no parent yet; the layout it is added to gives it one. The width is an upper limit
// in pixels, so the layout may still make it narrower.
QLineEdit* box(const char* name, int width = 60) {
    auto* edit = named(new QLineEdit, name);
    edit->setMaximumWidth(width);
    return edit;
}

// The format is fixed to day/month/year, whatever the locale of the machine, and callers see only
// the plain QDateEdit interface.
QDateEdit* datePicker(const char* name) {
    auto* picker = named(new TypedDateEdit, name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return picker;
}

// One check box of the week or the year: its object name, its caption key and its Italian text.
// The Italian is UTF-8, as "Lunedì" needs, while the other two are plain ASCII.
struct CheckName {
    const char* object;
    const char* key;
    const char* italian;
};
// Sunday first, as the weekday numbers of the schedule.
const CheckName kDays[] = {{"chkSun", "chksun", "Domenica"}, {"chkMon", "chkmon", "Lunedì"},
                           {"chkTue", "chktue", "Martedì"},  {"chkWed", "chkwed", "Mercoledì"},
                           {"chkThu", "chkthu", "Giovedì"},  {"chkFri", "chkfri", "Venerdì"},
                           {"chkSat", "chksat", "Sabato"}};
// January first, so a month's number is its index plus one. monthBoxes_ is filled in this same
// order, and TranslateCaptions pairs the two by index.
const CheckName kMonths[] = {{"chkJan", "chkjan", "Gennaio"},   {"chkFeb", "chkfeb", "Febbraio"},
                             {"chkMar", "chkmar", "Marzo"},     {"chkApr", "chkapr", "Aprile"},
                             {"chkMay", "chkmay", "Maggio"},    {"chkJun", "chkjun", "Giugno"},
                             {"chkJul", "chkjul", "Luglio"},    {"chkAug", "chkaug", "Agosto"},
                             {"chkSep", "chksep", "Settembre"}, {"chkOct", "chkoct", "Ottobre"},
                             {"chkNov", "chknov", "Novembre"},  {"chkDec", "chkdec", "Dicembre"}};

}  // namespace

frmScheduler::frmScheduler(bool customOffered, QWidget* parent)
    : QDialog(parent), customOffered_(customOffered) {
    setObjectName(QStringLiteral("frmScheduler"));
    // Must run first: the steps that follow use the widgets it creates.
    buildControls();
    wire();
    optCustom->setVisible(customOffered_);
    chkActivate->setChecked(isSchedulerAtStartup());
    chkLogs->setChecked(saveAllLogs());
    TranslateCaptions();
    // This comes after TranslateCaptions, which always gives cmdActivate its switch-on wording. In
    // the other order the caption for a running scheduler would be overwritten.
    mblnStarted = schedulerStarted();
    if (mblnStarted) {
        cmdActivate->setText(caption(QStringLiteral("cmdactivate2"),
                                     QStringLiteral("&Disattivazione schedulatore")));
    }
    // Next runs are brought up to date before the lists are filled and before the operator can
    // open a task. Without an open configuration database the step is skipped.
    if (gcnnLocale) {
        schedule_table::SetNextRunForAllTasks(*gcnnLocale);
    }
    FillTablesTree();
    FillCartelliList();
    FillCustomList();
    resetInputs();
    // resetInputs leaves the two date pickers alone, so they get today's date here, from the
    // scheduler's own idea of the current day.
    DTPicker1->setDate(scheduleNow().today);
    DTPicker2->setDate(scheduleNow().today);
    hideTaskFrames();
    fmPerform->hide();
    // The window opens on the tree of syncs, and its option says so: a task made there
    // without first choosing the option again is saved, not dropped without a word.
    optTables->setChecked(true);
    // With these two hidden, the tree of syncs is the only one of the three lists left, in step
    // with the option checked above.
    fmCartelli->hide();
    fmCustom->hide();
    setTaskButtons(false);
    // No task is chosen yet. An id of 0 makes showJobLines empty the text and hide it together
    // with its label.
    showJobLines(0);
}

// Widgets are created without a parent and get one when their layout is installed on a group box
// or on the dialog, which then owns and deletes them. A widget left out of every layout would have
// no owner and would not appear in the window. No captions are set here, apart from the "..." of
// the log button.
void frmScheduler::buildControls() {
    optTables = named(new QRadioButton, "optTables");
    optFolders = named(new QRadioButton, "optFolders");
    optCustom = named(new QRadioButton, "optCustom");
    lblOperation = named(new QLabel, "lblOperation");
    fmTable = named(new QGroupBox, "fmTable");
    tvwTables = named(new QTreeWidget, "tvwTables");
    tvwTables->header()->hide();
    // Lets a right click arrive as a signal, which the list needs to offer a menu of its own;
    // lvwCartelli is set up alike.
    tvwTables->setContextMenuPolicy(Qt::CustomContextMenu);
    (new QVBoxLayout(fmTable))->addWidget(tvwTables);
    fmCartelli = named(new QGroupBox, "fmCartelli");
    lvwCartelli = named(new QListWidget, "lvwCartelli");
    lvwCartelli->setContextMenuPolicy(Qt::CustomContextMenu);
    (new QVBoxLayout(fmCartelli))->addWidget(lvwCartelli);
    fmCustom = named(new QGroupBox, "fmCustom");
    lvwCustom = named(new QListWidget, "lvwCustom");
    (new QVBoxLayout(fmCustom))->addWidget(lvwCustom);
    auto* items = new QVBoxLayout;
    items->addWidget(optTables);
    items->addWidget(optFolders);
    items->addWidget(optCustom);
    items->addWidget(lblOperation);
    // The three lists share one place; one of them shows at a time.
    items->addWidget(fmTable, 1);
    items->addWidget(fmCartelli, 1);
    items->addWidget(fmCustom, 1);
    // The group makes the three item kinds exclude each other wherever they sit in the window. The
    // radio buttons inside fmPerform and fmDaily have no such group and rely on Qt's rule that
    // those with the same parent are exclusive, so moving one to another box would break its set.
    auto* itemKinds = new QButtonGroup(this);
    for (QRadioButton* option : {optTables, optFolders, optCustom}) {
        itemKinds->addButton(option);
    }

    fmPerform = named(new QGroupBox, "fmPerform");
    lblTasks = named(new QLabel, "lblTasks");
    cboTasks = named(new QComboBox, "cboTasks");
    lblPerform = named(new QLabel, "lblPerform");
    optDaily = named(new QRadioButton, "optDaily");
    optWeekly = named(new QRadioButton, "optWeekly");
    optMonthly = named(new QRadioButton, "optMonthly");
    optOneTime = named(new QRadioButton, "optOneTime");
    optWhenStart = named(new QRadioButton, "optWhenStart");
    auto* perform = new QGridLayout(fmPerform);
    perform->addWidget(lblTasks, 0, 0);
    perform->addWidget(cboTasks, 0, 1, 1, 2);
    perform->addWidget(lblPerform, 1, 0, 1, 3);
    perform->addWidget(optDaily, 2, 0);
    perform->addWidget(optWeekly, 2, 1);
    perform->addWidget(optMonthly, 2, 2);
    perform->addWidget(optOneTime, 3, 0);
    perform->addWidget(optWhenStart, 3, 1, 1, 2);

    // Creates a label and remembers it with its caption key for TranslateCaptions. Several labels
    // may share one key, as the four start-time labels do with "lblstart". The keys are string
    // literals, so the stored pointers stay valid for the life of the window.
    const auto label = [this](const char* name, const char* key) {
        auto* text = named(new QLabel, name);
        captionedLabels_.push_back({text, key});
        return text;
    };

    fmDaily = named(new QGroupBox, "fmDaily");
    txtStart = box("txtStart");
    optEveryDay = named(new QRadioButton, "optEveryDay");
    optWeek = named(new QRadioButton, "optWeek");
    optEvery = named(new QRadioButton, "optEvery");
    txtEvery = box("txtEvery");
    DTPicker1 = datePicker("DTPicker1");
    auto* daily = new QGridLayout(fmDaily);
    daily->addWidget(label("lblSelect", "lblselect"), 0, 0, 1, 4);
    daily->addWidget(label("lblStarttime", "lblstart"), 1, 0);
    daily->addWidget(txtStart, 1, 1);
    daily->addWidget(label("Label5", "lblhhmm(2)"), 1, 2);
    daily->addWidget(optEveryDay, 2, 0);
    daily->addWidget(optWeek, 2, 1);
    daily->addWidget(optEvery, 3, 0);
    daily->addWidget(txtEvery, 3, 1);
    daily->addWidget(label("lblhhmm", "lblhhmm(2)"), 3, 2);
    daily->addWidget(label("lblStartDate", "lblstartdate"), 4, 0);
    daily->addWidget(DTPicker1, 4, 1, 1, 2);

    fmWeek = named(new QGroupBox, "fmWeek");
    txtStartW = box("txtStartW");
    txtEveryW = box("txtEveryW", 40);
    auto* week = new QGridLayout(fmWeek);
    week->addWidget(label("lblStart", "lblstart"), 0, 0);
    week->addWidget(txtStartW, 0, 1);
    week->addWidget(label("lblEvery", "lblevery(1)"), 1, 0);
    week->addWidget(txtEveryW, 1, 1);
    week->addWidget(label("lblweeks", "lblweeks"), 1, 2);
    week->addWidget(label("lblDays", "lbldays(1)"), 2, 0, 1, 4);
    for (size_t i = 0; i < std::size(kDays); ++i) {
        auto* check = named(new QCheckBox, kDays[i].object);
        // Stored in the order of kDays, Sunday first, whatever the place on the screen;
        // TranslateCaptions depends on the matching index.
        dayBoxes_.push_back(check);
        // Monday first on the screen, as calendars here show the week.
        const int place = static_cast<int>((i + 6) % 7);
        // Four boxes to a row, starting at row 3. Monday (i = 1) gets place 0 and so row 3, column
        // 0; Sunday (i = 0) gets place 6 and so row 4, column 2.
        week->addWidget(check, 3 + place / 4, place % 4);
    }

    fmMonthly = named(new QGroupBox, "fmMonthly");
    txtDayM = box("txtDayM", 40);
    txtStartM = box("txtStartM");
    cmdUncheck = named(new QPushButton, "cmdUncheck");
    auto* monthly = new QGridLayout(fmMonthly);
    monthly->addWidget(label("lblDa", "lblda"), 0, 0);
    monthly->addWidget(txtDayM, 0, 1);
    monthly->addWidget(label("Label2", "lblstart"), 0, 2);
    monthly->addWidget(txtStartM, 0, 3);
    monthly->addWidget(label("lblOfMonths", "lblofmonths"), 1, 0, 1, 4);
    for (size_t i = 0; i < std::size(kMonths); ++i) {
        auto* check = named(new QCheckBox, kMonths[i].object);
        monthBoxes_.push_back(check);
        // Four months to a row from row 2 on: December (i = 11) lands in row 4, column 3. That
        // leaves row 5 free for the button that clears the checks.
        monthly->addWidget(check, 2 + static_cast<int>(i) / 4, static_cast<int>(i) % 4);
    }
    monthly->addWidget(cmdUncheck, 5, 0, 1, 2);

    fmOneTimeOnly = named(new QGroupBox, "fmOneTimeOnly");
    txtStartO = box("txtStartO");
    DTPicker2 = datePicker("DTPicker2");
    auto* once = new QGridLayout(fmOneTimeOnly);
    once->addWidget(label("lblSelTime", "lblseltime"), 0, 0, 1, 3);
    once->addWidget(label("lblStartTime2", "lblstart"), 1, 0);
    once->addWidget(txtStartO, 1, 1);
    once->addWidget(label("lblStartDate1", "lblstartdate"), 2, 0);
    once->addWidget(DTPicker2, 2, 1);

    lblMesaj = named(new QLabel, "lblMesaj");
    lblMesaj->setWordWrap(true);
    lblJobLines = named(new QLabel, "lblJobLines");
    lblJobLines->setWordWrap(true);
    txtJobLines = named(new QPlainTextEdit, "txtJobLines");
    txtJobLines->setReadOnly(true);
    // Cron and systemd lines are long and their line breaks matter, so each one stays on a single
    // line with a scroll bar instead of being folded.
    txtJobLines->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtJobLines->setMaximumHeight(90);
    cmdNew = named(new QPushButton, "cmdNew");
    cmdSave = named(new QPushButton, "cmdSave");
    cmdDelete = named(new QPushButton, "cmdDelete");
    cmdRefresh = named(new QPushButton, "cmdRefresh");
    cmdClose = named(new QPushButton, "cmdClose");
    cmdActivate = named(new QPushButton, "cmdActivate");
    chkActivate = named(new QCheckBox, "chkActivate");
    chkLogs = named(new QCheckBox, "chkLogs");
    lblLogs = named(new QLabel, "lblLogs");
    lblLogs->setWordWrap(true);
    cmdviewlog = named(new QPushButton(QStringLiteral("...")), "cmdviewlog");
    mnuMenu = named(new QMenu(this), "mnuMenu");
    // This has to stay the menu's first action, because TranslateCaptions finds it by position to
    // set its text.
    named(mnuMenu->addAction(QString()), "mnuDelete");
    for (QPushButton* button :
         {cmdNew, cmdSave, cmdDelete, cmdRefresh, cmdClose, cmdActivate, cmdviewlog, cmdUncheck}) {
        // Push buttons in a dialog are auto-default, so Enter in a time box would press one of
        // them, perhaps the one that saves or deletes. With this off, Enter triggers none of these
        // buttons.
        button->setAutoDefault(false);
    }

    // The frames for the kinds of schedule share one column. Hidden ones take no room, and the
    // stretch at the end keeps the visible one at the top.
    auto* tasks = new QVBoxLayout;
    tasks->addWidget(fmPerform);
    tasks->addWidget(fmDaily);
    tasks->addWidget(fmWeek);
    tasks->addWidget(fmMonthly);
    tasks->addWidget(fmOneTimeOnly);
    tasks->addWidget(lblMesaj);
    tasks->addWidget(lblJobLines);
    tasks->addWidget(txtJobLines);
    tasks->addStretch();
    auto* taskButtons = new QHBoxLayout;
    for (QPushButton* button : {cmdNew, cmdSave, cmdDelete, cmdRefresh}) {
        taskButtons->addWidget(button);
    }
    tasks->addLayout(taskButtons);

    auto* top = new QHBoxLayout;
    top->addLayout(items, 1);
    top->addLayout(tasks, 2);
    auto* companion = new QGridLayout;
    companion->addWidget(cmdActivate, 0, 0);
    companion->addWidget(chkActivate, 0, 1);
    companion->addWidget(cmdClose, 0, 3);
    companion->addWidget(chkLogs, 1, 0);
    companion->addWidget(lblLogs, 1, 1, 1, 2);
    companion->addWidget(cmdviewlog, 1, 3);
    // The empty width goes to column 2, which keeps the close and log buttons at the right edge
    // when the window is widened.
    companion->setColumnStretch(2, 1);
    // Installing this layout on the dialog gives the widgets of the nested layouts their parent as
    // those layouts are added.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(companion);
    resize(820, 600);
}

// Sets every caption from scratch and knows nothing of the scheduler's state: cmdActivate gets its
// switch-on wording, and a caller must correct it when the scheduler is running.
void frmScheduler::TranslateCaptions() {
    setWindowTitle(caption(QStringLiteral("frmscheduler"), QStringLiteral("Schedulatore Sync")));
    const std::pair<QAbstractButton*, std::pair<const char*, const char*>> buttons[] = {
        {cmdActivate, {"cmdactivate", "&Attivazione / Verifica"}},
        {cmdClose, {"cmdclose", "&Chiudi"}},
        {cmdDelete, {"cmddelete", "&Cancella attività"}},
        {cmdNew, {"cmdnew", "&Nuova attività"}},
        {cmdRefresh, {"cmdrefresh", "&Aggiorna"}},
        {cmdSave, {"cmdsave", "&Salva attività"}},
        {cmdUncheck, {"cmduncheck", "Rimuovi spunta tutti"}},
        {optDaily, {"optdaily", "Tutti i giorni"}},
        {optEvery, {"optevery", "Ogni"}},
        {optEveryDay, {"opteveryday", "Ogni giorno"}},
        {optFolders, {"optfolders", "Sincronizza cartelle"}},
        {optMonthly, {"optmonthly", "Tutti i mesi"}},
        {optOneTime, {"optonetime", "Solo una volta"}},
        {optTables, {"opttables", "Sincronizza sync"}},
        {optWeek, {"optweek", "Giorni lavorativi"}},
        {optWeekly, {"optweekly", "Tutte le settimane"}},
        {optWhenStart, {"optwhenstart", "All'avvio della macchina"}},
        {chkActivate, {"chkactivate", "Attivare all'avvio della macchina"}},
        {optCustom, {"optcustom", "Sincronizza la sync personalizzata"}},
        {chkLogs, {"chklogs", "Salva tutti i file log"}},
    };
    for (const auto& [button, text] : buttons) {
        // The Italian texts hold accented letters, such as those in "attività", and must be read
        // as UTF-8; as Latin-1 they would come out garbled.
        button->setText(caption(QString::fromLatin1(text.first), QString::fromUtf8(text.second)));
    }
    for (size_t i = 0; i < dayBoxes_.size(); ++i) {
        dayBoxes_[i]->setText(
            caption(QString::fromLatin1(kDays[i].key), QString::fromUtf8(kDays[i].italian)));
    }
    for (size_t i = 0; i < monthBoxes_.size(); ++i) {
        monthBoxes_[i]->setText(
            caption(QString::fromLatin1(kMonths[i].key), QString::fromUtf8(kMonths[i].italian)));
    }
    const std::pair<const char*, const char*> labels[] = {
        {"lblselect", "Seleziona l'ora e il giorno per l'inizio di questa attività."},
        {"lblseltime", "Seleziona l'ora e il giorno per l'inizio di questa attività."},
        {"lblstart", "Ora inizio:"},
        {"lblstartdate", "Data inizio:"},
        {"lblhhmm(2)", "oo.mm"},
        {"lblevery(1)", "Ogni"},
        {"lblweeks", "Settimane"},
        {"lbldays(1)", "Seleziona i giorni della settimana qui sotto:"},
        {"lblda", "Giorno:"},
        {"lblofmonths", "Dei mesi:"},
    };
    // Each remembered label takes the text of its key, so labels with a common key read the same.
    // A label whose key is not in the table above stays blank, so a new key in buildControls needs
    // an entry there.
    for (const auto& [text, key] : captionedLabels_) {
        for (const auto& [labelKey, italian] : labels) {
            if (qstrcmp(key, labelKey) == 0) {
                text->setText(caption(QString::fromLatin1(key), QString::fromUtf8(italian)));
            }
        }
    }
    lblTasks->setText(caption(QStringLiteral("lbltasks"), QStringLiteral("Attività esistenti")));
    lblPerform->setText(
        caption(QStringLiteral("lblperform"), QStringLiteral("Eseguire questa attività:")));
    lblOperation->setText(caption(QStringLiteral("lbloperation"),
                                  QStringLiteral("Selezziona la sync per sincronizzazione:")));
    lblMesaj->setText(caption(QStringLiteral("lblmesaj"),
                              QStringLiteral("Per aprire od aggiungere nuove attività, seleziona "
                                             "una tabella oppure una cartella.")));
    // The log folder is appended after the translated text, so the translation itself holds no
    // path.
    lblLogs->setText(caption(QStringLiteral("lbllogs"), QString()) + u' ' + logFolder());
    lblJobLines->setText(
        caption(QStringLiteral("lbljoblines"),
                QStringLiteral("Il programma dello schedulatore non è installato. Queste righe "
                               "eseguono l'attività alle sue ore da cron (crontab -e) o da "
                               "systemd:")));
    cmdviewlog->setToolTip(caption(QStringLiteral("cmdviewlog"), QString()));
    mnuMenu->actions().constFirst()->setText(
        caption(QStringLiteral("mnudelete"), QStringLiteral("Cancella tutte le attività")));
}

// Puts the entry boxes back to their starting values for a new task. The date pickers, the box for
// weeks and the check boxes keep what they hold.
void frmScheduler::resetInputs() {
    // Read once, so that the four start boxes agree even if the minute changes in between.
    const QString now = GetCurrentTimeHHMM(0);
    for (QLineEdit* start : {txtStart, txtStartO, txtStartM, txtStartW}) {
        start->setText(now);
    }
    // An interval in hh.mm, that is one hour.
    txtEvery->setText(QStringLiteral("1.00"));
    txtDayM->setText(QString::number(scheduleNow().today.day()));
}

void frmScheduler::done(int result) {
    // The start-up entry follows the check box only now, whichever way the window closes.
    SetSchedulerAtStartup(!chkActivate->isChecked());
    QDialog::done(result);
}

namespace {

// What the lines cannot keep, said in the window's language as comments of the shell and of
// cron, so that the text still pastes as it is.
QStringList jobLinesNotes(const ScheduleTask& task, const JobLinesClock& clock) {
    // The list stays empty when the lines can express the whole schedule; both notes may also
    // apply to one task.
    const JobLinesLimits limits = JobLinesLimitsOf(task, clock);
    QStringList notes;
    if (limits.intervalOutOfDay) {
        // The leading "#" is part of the translated text and every translation must keep it: the
        // note is pasted with the lines, and without the mark cron or the shell would take it for
        // a command.
        notes.append(SchedulerText(
            QStringLiteral("strjobinterval"),
            QStringLiteral("# L'intervallo di questa attività non divide il giorno in parti "
                           "uguali: le sue ore cambiano da un giorno all'altro, e né cron né "
                           "systemd possono ripeterle. Serve il programma dello schedulatore.")));
    }
    // A value of 0 means there is no such limit to report. Otherwise it takes the place of %1 in
    // the note.
    if (limits.timerClockChangesUntil > 0) {
        notes.append(SchedulerText(QStringLiteral("strjobtimerchanges"),
                                   QStringLiteral("# Il timer di systemd recupera le ore saltate "
                                                  "dal cambio dell'ora fino al %1: dopo, "
                                                  "riscrivere il timer da questa finestra."))
                         .arg(limits.timerClockChangesUntil));
    }
    return notes;
}

}  // namespace

void frmScheduler::showJobLines(qint32 id) {
    // A custom group's task runs through its copies, one in each sync of the group: their
    // lines are the task's.
    std::vector<ScheduleTask> running;
    // Lines are offered only for a saved task, with the database open and the companion program
    // absent. In the other cases the list stays empty, which clears the text and hides it at the
    // end.
    if (id > 0 && gcnnLocale && !schedulerProgramInstalled()) {
        for (const ScheduleTask& task : TasksTouchedBy(*gcnnLocale, id)) {
            // The group's own row is left out and its copies are kept, since the copies name the
            // syncs to run. The stored kind is trimmed and lowered first, so "K " still counts as
            // "k".
            if (task.sway.trimmed().toLower() != item_way::custom) {
                running.push_back(task);
            }
        }
    }
    const QString program = QCoreApplication::applicationFilePath();
    // The lines carry what the job needs to find this session's folder and settings.
    const JobEnvironment environment = CurrentJobEnvironment();
    // Taken once before the loop, so the lines of all copies are worked out against the same
    // clock.
    const JobLinesClock clock = CurrentJobLinesClock();
    QStringList lines;
    for (const ScheduleTask& task : running) {
        QStringList taskLines = CronLines(task, program, environment, clock);
        QStringList heading;
        // Without cron lines there are no systemd units and no heading either; any notes are still
        // added below and explain why nothing else is shown.
        if (!taskLines.isEmpty()) {
            taskLines += SystemdUnitLines(task, program, environment, clock);
            // The chooser numbers the item's tasks afresh each time; the lines and the units
            // they write keep the task's own name.
            const QString shown = task.id == id
                                      ? cboTasks->currentText()
                                      : cboTasks->currentText() + QStringLiteral(" - ") + task.sync;
            heading.append(
                SchedulerText(QStringLiteral("strjobunit"),
                              QStringLiteral("# %1: righe di cron e unità di systemd %2"))
                    .arg(shown, SystemdUnitName(task)));
        }
        // Heading and notes stand above the lines they belong to. Both are meant as "#" comments,
        // so the whole text can be copied in one piece.
        lines += heading + jobLinesNotes(task, clock) + taskLines;
    }
    txtJobLines->setPlainText(lines.join(u'\n'));
    // Label and text are shown or hidden together; jobLinesText relies on this to tell whether
    // there is anything to hand over.
    lblJobLines->setVisible(!lines.isEmpty());
    txtJobLines->setVisible(!lines.isEmpty());
}

QString frmScheduler::jobLinesText() const {
    // isHidden tells whether the box itself was hidden. isVisible would also be false while the
    // window is not on the screen, and the lines would then be lost.
    return txtJobLines->isHidden() ? QString() : txtJobLines->toPlainText();
}

// Hands the state flag and the lines on show to switchScheduler. The caption is chosen only after
// that call, from the flag as it then stands, with the same two wordings the constructor uses.
void frmScheduler::activate() {
    switchScheduler(mblnStarted, jobLinesText());
    cmdActivate->setText(mblnStarted ? caption(QStringLiteral("cmdactivate2"),
                                               QStringLiteral("&Disattivazione schedulatore"))
                                     : caption(QStringLiteral("cmdactivate"),
                                               QStringLiteral("&Attivazione / Verifica")));
}

void frmScheduler::viewLog() {
    // The dialog opens in the log folder. The pattern "(*.txt)" is added outside the translated
    // part, so a translation cannot break the filter.
    const QString file = QFileDialog::getOpenFileName(
        this, SchedulerText(QStringLiteral("strmsg1"), QStringLiteral("Seleziona il file ")),
        logFolder(),
        TranslateString(QStringLiteral("frmtxtsync"), QStringLiteral("vars"),
                        QStringLiteral("strmsg2"), QStringLiteral("File testo ")) +
            QStringLiteral("(*.txt)"));
    // Cancelling the dialog gives an empty name, which is passed on as it is.
    openLogFile(file);
}
