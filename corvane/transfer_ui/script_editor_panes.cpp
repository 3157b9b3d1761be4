/*
 * Builds the window's controls: three options at the top and, below them, one frame per option,
 * all in the same place, with showPane called for the chosen one. Each build method creates its
 * widgets under Qt parents, which delete them, keeps the pointers in the window's members and
 * connects the signals to the handlers of the window. The Italian texts set here are the starting
 * captions. TranslateCaptions replaces them afterwards and reaches into all three panes, so it
 * must run after every build method.
 */
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/editors/editor_widgets.h"
#include "corvane/editors/form_captions.h"
#include "corvane/shared/text_colouring.h"
#include "corvane/shared/translation.h"
#include "corvane/transfer_ui/query_window.h"
#include "corvane/transfer_ui/script_editor.h"

namespace {

template <typename Widget>
Widget* Named(QWidget* parent, const char* name) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* Caption(QWidget* parent, const char* name, const QString& text) {
    return NamedLabel(parent, QString::fromLatin1(name), text);
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    return NamedButton(parent, QString::fromLatin1(name), text);
}

// The options start at 20 and take three rows of 17 pixels, so they end at 71; the panes begin
// just below. Another option would need this value raised.
constexpr int kPaneTop = 74;

}  // namespace

void ScriptEditorWindow::buildOptions() {
    lblExpl_ = Caption(this, "lblExpl", QStringLiteral("Scegli la trasformazione:"));
    lblExpl_->setGeometry(8, 4, 300, 16);
    optUserScript_ = Named<QRadioButton>(this, "optUserScript");
    optUserScript_->setText(
        QStringLiteral("Scrivi un nuovo script o cambia uno esistente (solo esperti)"));
    optUseExistingScripts_ = Named<QRadioButton>(this, "optUseExistingScripts");
    optUseExistingScripts_->setText(
        QStringLiteral("Trasforma i dati utilizzando uno script generale"));
    optDefaultvalue_ = Named<QRadioButton>(this, "optDefaultvalue");
    optDefaultvalue_->setText(QStringLiteral("Inserisci un valore predefinito"));
    int top = 20;
    for (QRadioButton* option : {optUserScript_, optUseExistingScripts_, optDefaultvalue_}) {
        option->setGeometry(24, top, 760, 17);
        top += 17;
    }
    // clicked is emitted when the operator clicks, not on setChecked, so code that checks an
    // option has to show the pane itself.
    connect(optUserScript_, &QRadioButton::clicked, this, [this] { showPane(fmUserScript_); });
    connect(optUseExistingScripts_, &QRadioButton::clicked, this,
            [this] { showPane(fmGeneralScript_); });
    // This option goes through its own handler because the pane needs its first-time arrangement
    // and a fresh reading of the stored values.
    connect(optDefaultvalue_, &QRadioButton::clicked, this, [this] { optDefaultvalueClick(); });
}

// The columns of this pane get their places from applyPaneGeometry instead of a Qt layout, since
// the operator can drag the bars between them. Only the two buttons at the bottom have fixed
// places.
void ScriptEditorWindow::buildUserScriptPane() {
    fmUserScript_ = Named<QFrame>(this, "fmUserScript");
    fmUserScript_->setGeometry(0, kPaneTop, 800, 445);
    QFrame* pane = fmUserScript_;
    lblExisting_ = Caption(pane, "lblExisting", QStringLiteral("Script esistenti"));
    tvwScripts_ = Named<QTreeWidget>(pane, "tvwScripts");
    tvwScripts_->setHeaderHidden(true);
    // Stops the operator from folding nodes; code can still expand and collapse them.
    tvwScripts_->setItemsExpandable(false);
    tvwScripts_->setRootIsDecorated(false);
    tvwScripts_->setIndentation(12);
    fmleft_ = Named<QFrame>(pane, "fmleft");
    fmRight_ = Named<QFrame>(pane, "fmRight");
    // A plain frame does not fill its background. Without this the colours that paintBar sets
    // during a drag would not show.
    for (QFrame* bar : {fmleft_, fmRight_}) {
        bar->setAutoFillBackground(true);
        bar->setBackgroundRole(QPalette::Window);
    }
    fmTools_ = Named<QFrame>(pane, "fmTools");
    // Each entry holds the address of a member, so the loop both creates the button and stores it
    // in the window. Buttons are 30 wide: those at 1 and 31 touch, then 10 pixels are left free
    // before 71 and again before 141, which forms three groups.
    const struct {
        QPushButton** button;
        const char* name;
        QStyle::StandardPixmap picture;
        const char* tip;
        int left;
    } tools[] = {
        {&cmdSSave_, "cmdSSave", QStyle::SP_DialogSaveButton, "Salva script in un file testo", 1},
        {&cmdRLoad_, "cmdRLoad", QStyle::SP_DialogOpenButton, "Carica script da un file testo", 31},
        {&cmdIndent_, "cmdIndent", QStyle::SP_ArrowForward, "Aumenta rientro", 71},
        {&cmdOutdent_, "cmdOutdent", QStyle::SP_ArrowBack, "Riduci rientro", 101},
        {&cmdQuery_, "cmdQuery", QStyle::SP_FileDialogContentsView, "Esegui una query", 141},
    };
    for (const auto& tool : tools) {
        *tool.button = Named<QPushButton>(fmTools_, tool.name);
        (*tool.button)->setIcon(style()->standardIcon(tool.picture));
        (*tool.button)->setToolTip(QString::fromUtf8(tool.tip));
        (*tool.button)->setGeometry(tool.left, 0, 30, 25);
    }
    rtbScript_ = Named<QPlainTextEdit>(pane, "rtbScript");
    rtbScript_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Makes a tab as wide as four blanks in the box's present font; a later change of font would
    // need it computed again.
    rtbScript_->setTabStopDistance(4 * rtbScript_->fontMetrics().horizontalAdvance(u' '));
    highlighter_ = new ScriptHighlighter(rtbScript_->document());
    cmdCheck_ = Button(pane, "cmdCheck", QStringLiteral("&Verifica sintassi"));
    label11_ = Caption(pane, "Label11", QStringLiteral("VBScript funzioni"));
    label12_ = Caption(pane, "Label12", QStringLiteral("Destinazione campi"));
    label12_->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    label13_ = Caption(pane, "Label13", QStringLiteral("Sorgente campi"));
    label13_->setStyleSheet(QStringLiteral("color: rgb(0, 0, 192)"));
    lvwFunctions_ = Named<QListWidget>(pane, "lvwFunctions");
    lvwDestTransf_ = Named<QListWidget>(pane, "lvwDestTransf");
    lvwSourceTransf_ = Named<QListWidget>(pane, "lvwSourceTransf");
    const QString paper = QStringLiteral("background-color: rgb(255, 255, 244)");
    // Naming the widget class limits the colour to the box itself, so that it does not pass down
    // to children such as the scroll bars.
    rtbScript_->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(paper));
    for (QListWidget* list : {lvwFunctions_, lvwDestTransf_, lvwSourceTransf_}) {
        list->setStyleSheet(QStringLiteral("QListWidget { %1 }").arg(paper));
        // Key presses reach the list itself, whereas mouse events go to its viewport, which is
        // watched separately below.
        list->installEventFilter(this);
    }
    for (QLabel* heading : {label11_, label12_, label13_}) {
        QFont font = heading->font();
        font.setPointSizeF(7.5);
        heading->setFont(font);
    }
    cmdAnnullas_ = Button(pane, "cmdAnnullas", QStringLiteral("&Annulla"));
    cmdSaveScript_ = Button(pane, "cmdSaveScript", QStringLiteral("&Salva script"));
    cmdAnnullas_->setGeometry(4, 418, 132, 23);
    cmdSaveScript_->setGeometry(661, 418, 132, 23);
    // Has to follow the creation of all the controls of the columns, because it sets the geometry
    // of each without checking for null.
    applyPaneGeometry();

    // The pointer follows the mouse over the bars and the controls around them.
    for (QWidget* watched : std::initializer_list<QWidget*>{
             fmleft_, fmRight_, fmUserScript_, tvwScripts_->viewport(), rtbScript_->viewport(),
             lvwFunctions_->viewport(), lvwDestTransf_->viewport(), lvwSourceTransf_->viewport(),
             label11_, label12_, label13_}) {
        // Without tracking, Qt reports moves only while a button is held, and the sizing pointer
        // would not appear on merely pointing at a bar. The surrounding controls are watched so
        // that the pointer is reset when the mouse leaves a bar.
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }
    tvwScripts_->viewport()->installEventFilter(this);
    // The box itself is watched as well, since it receives the key presses and its viewport only
    // the mouse.
    rtbScript_->installEventFilter(this);

    connect(tvwScripts_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // While switching_ is set, code can move the selection without a script being loaded. The
        // second test leaves the node already shown alone, so its text is not loaded over the
        // operator's edits.
        if (!switching_ && current != nodCurrent_) {
            NodeClick(current);
        }
    });
    connect(cmdSaveScript_, &QPushButton::clicked, this, [this] { cmdSaveScriptClick(); });
    connect(cmdCheck_, &QPushButton::clicked, this, [this] { cmdCheckClick(); });
    connect(cmdAnnullas_, &QPushButton::clicked, this, [this] {
        // Set before reject() so that the closing code finds it; the buttons of the other panes
        // that save or leave call reject() without it.
        dropOnClose_ = true;
        reject();
    });
    connect(cmdSSave_, &QPushButton::clicked, this, [this] { saveToFile(); });
    connect(cmdRLoad_, &QPushButton::clicked, this, [this] { loadFromFile(); });
    connect(cmdIndent_, &QPushButton::clicked, this, [this] { indent(); });
    connect(cmdOutdent_, &QPushButton::clicked, this, [this] { outdent(); });
    connect(cmdQuery_, &QPushButton::clicked, this, [this] {
        // exec() returns only once the query window is closed, so it can live on the stack, and
        // each click starts with a new one.
        QueryWindow query(this);
        query.exec();
    });
    // Ties a double click in a list to inserting text at the script box. Each list brings its own
    // function for turning an item into that text, copied into the connection so that it outlives
    // this method.
    const auto inserting = [this](QListWidget* list, auto textOf) {
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this, textOf](QListWidgetItem* item) { insertText(textOf(item)); });
    };
    // The text to insert is kept apart from the visible one, under Qt::UserRole, so the list can
    // show something other than what it inserts.
    inserting(lvwFunctions_,
              [](QListWidgetItem* item) { return item->data(Qt::UserRole).toString(); });
    // Double-clicking the field Price inserts DestinationField("Price"); the source list does the
    // same with SourceField.
    inserting(lvwDestTransf_, [](QListWidgetItem* item) {
        return QStringLiteral("DestinationField(\"") + item->text() + QStringLiteral("\")");
    });
    inserting(lvwSourceTransf_, [](QListWidgetItem* item) {
        return QStringLiteral("SourceField(\"") + item->text() + QStringLiteral("\")");
    });
}

// Unlike the script pane, this one is arranged by Qt layouts. The labels and lists stay empty here
// until FillGeneralFrame fills them from the host.
void ScriptEditorWindow::buildGeneralPane() {
    fmGeneralScript_ = Named<QFrame>(this, "fmGeneralScript");
    fmGeneralScript_->setGeometry(0, kPaneTop, 800, 445);
    QFrame* pane = fmGeneralScript_;
    auto* grid = new QGridLayout();
    label15_ = Caption(pane, "Label15", QStringLiteral("DESTINAZIONE"));
    label14_ = Caption(pane, "Label14", QStringLiteral("SORGENTE"));
    for (QLabel* heading : {label14_, label15_}) {
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
    }
    lblDes_ = Caption(pane, "lblDes", QStringLiteral("Tabella destinazione"));
    lblDestTable_ = Named<QLabel>(pane, "lblDestTable");
    label1_ = Caption(pane, "Label1", QStringLiteral("Campo destinazione"));
    lblDestField_ = Named<QLabel>(pane, "lblDestField");
    label6_ = Caption(pane, "Label6", QStringLiteral("Tipo campo destinazione"));
    lblDType_ = Named<QLabel>(pane, "lblDType");
    label3_ = Caption(pane, "Label3", QStringLiteral("Tabella sorgente"));
    cboSourceTable_ = Named<QComboBox>(pane, "cboSourceTable");
    label4_ = Caption(pane, "Label4", QStringLiteral("Campo sorgente"));
    cboSourceField_ = Named<QComboBox>(pane, "cboSourceField");
    lblSourceType_ = Caption(pane, "lblSourceType", QStringLiteral("Tipo campo sorgente"));
    lblSType_ = Named<QLabel>(pane, "lblSType");
    label2_ = Caption(pane, "Label2", QStringLiteral("Utilizza lo script generale"));
    cboGenScripts_ = Named<QComboBox>(pane, "cboGenScripts");
    // This caption and the list beside it serve the way back to the source; FillGeneralFrame hides
    // both when the profile carries no data back.
    lblDestToSource_ = Caption(pane, "lblDestToSource",
                               QStringLiteral("Quando arrivano dei dati dalla tabella "
                                              "destinazione alla tabella sorgente utilizza la "
                                              "seguente trasformazione"));
    lblDestToSource_->setWordWrap(true);
    cboGenScriptsToSource_ = Named<QComboBox>(pane, "cboGenScriptsToSource");
    // These labels show values, not captions. The minimum width keeps their frames from shrinking
    // while they are empty.
    for (QLabel* value : {lblDestTable_, lblDestField_, lblDType_, lblSType_}) {
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setMinimumWidth(220);
    }
    // Columns 0 and 1 describe the destination, columns 2 and 3 the source, each as caption and
    // value. The headings span two columns, and the value columns share the spare width.
    grid->addWidget(label15_, 0, 0, 1, 2);
    grid->addWidget(lblDes_, 1, 0);
    grid->addWidget(lblDestTable_, 1, 1);
    grid->addWidget(label1_, 2, 0);
    grid->addWidget(lblDestField_, 2, 1);
    grid->addWidget(label6_, 3, 0);
    grid->addWidget(lblDType_, 3, 1);
    grid->addWidget(label14_, 0, 2, 1, 2);
    grid->addWidget(label3_, 1, 2);
    grid->addWidget(cboSourceTable_, 1, 3);
    grid->addWidget(label4_, 2, 2);
    grid->addWidget(cboSourceField_, 2, 3);
    grid->addWidget(lblSourceType_, 3, 2);
    grid->addWidget(lblSType_, 3, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto* scripts = new QGridLayout();
    scripts->addWidget(label2_, 0, 0);
    scripts->addWidget(cboGenScripts_, 0, 1);
    scripts->addWidget(lblDestToSource_, 1, 0);
    scripts->addWidget(cboGenScriptsToSource_, 1, 1);
    scripts->setColumnStretch(0, 1);
    scripts->setColumnStretch(1, 1);
    cmdAnnulla_ = Button(pane, "cmdAnnulla", QStringLiteral("&Cancella"));
    cmdSave_ = Button(pane, "cmdSave", QStringLiteral("&Salva / Esci"));
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(cmdAnnulla_);
    buttons->addStretch();
    buttons->addWidget(cmdSave_);
    // Given the pane as parent, this becomes its layout. The grids and the button row were created
    // without a parent and are owned by it once added.
    auto* layout = new QVBoxLayout(pane);
    layout->addLayout(grid);
    layout->addSpacing(24);
    layout->addLayout(scripts);
    layout->addStretch();
    layout->addLayout(buttons);

    // Filling or clearing the list also changes the index, so the type label follows
    // FillGeneralFrame without a call of its own. With nothing selected the name is empty and the
    // label goes blank.
    connect(cboSourceField_, &QComboBox::currentIndexChanged, this,
            [this] { showSourceFieldType(); });
    connect(cmdAnnulla_, &QPushButton::clicked, this, [this] {
        dropOnClose_ = true;
        reject();
    });
    // Storing happens only while this pane is the visible one. The window is then closed through
    // reject(), the same way the cancel buttons take.
    connect(cmdSave_, &QPushButton::clicked, this, [this] {
        if (fmGeneralScript_->isVisible()) {
            SaveGeneral();
        }
        reject();
    });
}

void ScriptEditorWindow::buildDefaultPane() {
    fmDefaultValue_ = Named<QFrame>(this, "fmDefaultValue");
    fmDefaultValue_->setGeometry(0, kPaneTop, 800, 445);
    QFrame* pane = fmDefaultValue_;
    // Builds one half of the pane. The widget pointers are passed by reference, so the same code
    // fills the members of the destination and of the source.
    const auto side = [this, pane](const char* frame, QTreeWidget*& list, const char* listName,
                                   QLabel*& label, const char* labelName, QLineEdit*& text,
                                   const char* textName, QPushButton*& save, const char* saveName,
                                   QPushButton*& remove, const char* removeName) {
        auto* box = Named<QFrame>(pane, frame);
        box->setFrameShape(QFrame::StyledPanel);
        list = Named<QTreeWidget>(box, listName);
        // Name, type and size, in the order FillTheListsWithDefaValues writes them. The widths add
        // up to 338, which fits the frame of 390 and leaves room for margins and a scroll bar.
        list->setColumnCount(3);
        list->setRootIsDecorated(false);
        list->setColumnWidth(0, 170);
        list->setColumnWidth(1, 90);
        list->setColumnWidth(2, 78);
        label = Caption(box, labelName, QStringLiteral("Valore predefinita"));
        text = Named<QLineEdit>(box, textName);
        save = Button(box, saveName, QStringLiteral("&Salva"));
        remove = Button(box, removeName, QStringLiteral("&Cancella"));
        auto* buttons = new QHBoxLayout();
        buttons->addWidget(remove);
        buttons->addStretch();
        buttons->addWidget(save);
        auto* layout = new QVBoxLayout(box);
        // The stretch of 1 gives all spare height to the list; the label, text box and buttons
        // keep their own.
        layout->addWidget(list, 1);
        layout->addWidget(label);
        layout->addWidget(text);
        layout->addLayout(buttons);
        box->setGeometry(0, 0, 390, 400);
        return box;
    };
    fmDest_ = side("fmDest_1", lvwDest_, "lvwDest", label9_, "Label9", txtDDef_, "txtDDef",
                   cmdSaveDest_, "cmdSaveDest", cmdDelDest_, "cmdDelDest");
    fmSource_ = side("fmSource_1", lvwSource_, "lvwSource", label10_, "Label10", txtSDef_,
                     "txtSDef", cmdSaveSource_, "cmdSaveSource", cmdDelSource_, "cmdDelSource");
    // The halves cover 6 to 396 and 404 to 794 of a pane 800 wide. optDefaultvalueClick later
    // centres the first one when the second is hidden.
    fmDest_->move(6, 6);
    fmSource_->move(404, 6);
    cmdSaveDefault_ = Button(pane, "cmdSaveDefault", QStringLiteral("&Esci"));
    // Sits below the two frames, which end at 406.
    cmdSaveDefault_->setGeometry(661, 418, 132, 23);

    // Each change of the current row loads that field's stored default, replacing whatever was
    // typed in the box but not saved.
    connect(lvwDest_, &QTreeWidget::currentItemChanged, this, [this] { showDefaultOf(true); });
    connect(lvwSource_, &QTreeWidget::currentItemChanged, this, [this] { showDefaultOf(false); });
    connect(cmdSaveDest_, &QPushButton::clicked, this, [this] { saveDefault(true); });
    connect(cmdSaveSource_, &QPushButton::clicked, this, [this] { saveDefault(false); });
    connect(cmdDelDest_, &QPushButton::clicked, this, [this] { deleteDefault(true); });
    connect(cmdDelSource_, &QPushButton::clicked, this, [this] { deleteDefault(false); });
    // Despite its name this button only closes: the buttons of each half have stored or deleted
    // their values at once.
    connect(cmdSaveDefault_, &QPushButton::clicked, this, [this] { reject(); });
}

// Pairs each caption key with a setter and hands the list to the free function of the same name,
// which needs the leading :: because this method would otherwise hide it. The keys do not always
// match the member names: label7 captions label12_ and label8 captions label13_.
void ScriptEditorWindow::TranslateCaptions() {
    const auto text = [](QWidget* widget) {
        // Labels, push buttons and radio buttons share no base class with setText, but all have a
        // Qt property called text, so one helper serves them all. It holds the pointer as it is
        // now, so the widget must already exist.
        return [widget](const QString& caption) { widget->setProperty("text", caption); };
    };
    const auto tip = [](QWidget* widget) {
        return [widget](const QString& caption) { widget->setToolTip(caption); };
    };
    CaptionTargets targets;
    targets.add(QStringLiteral("frmscript"), [this](const QString& c) { setWindowTitle(c); })
        .add(QStringLiteral("cmdannullas"),
             [this](const QString& c) {
                 // One key captions the cancel buttons of both the script pane and the
                 // general-script pane.
                 cmdAnnullas_->setText(c);
                 cmdAnnulla_->setText(c);
             })
        .add(QStringLiteral("cmdcheck"), text(cmdCheck_))
        .add(QStringLiteral("cmddelsource"),
             [this](const QString& c) {
                 // The two halves of the default-value pane share their captions: this key,
                 // cmdsavesource and label10 each set the source widget and its destination twin.
                 cmdDelSource_->setText(c);
                 cmdDelDest_->setText(c);
             })
        .add(QStringLiteral("cmdsavedefault"), text(cmdSaveDefault_))
        .add(QStringLiteral("cmdsave"), text(cmdSave_))
        .add(QStringLiteral("cmdsavescript"), text(cmdSaveScript_))
        .add(QStringLiteral("cmdsavesource"),
             [this](const QString& c) {
                 cmdSaveSource_->setText(c);
                 cmdSaveDest_->setText(c);
             })
        .add(QStringLiteral("label1"), text(label1_))
        .add(QStringLiteral("label10"),
             [this](const QString& c) {
                 label10_->setText(c);
                 label9_->setText(c);
             })
        .add(QStringLiteral("label11"), text(label11_))
        .add(QStringLiteral("label2"), text(label2_))
        .add(QStringLiteral("label3"), text(label3_))
        .add(QStringLiteral("label4"), text(label4_))
        .add(QStringLiteral("label6"), text(label6_))
        .add(QStringLiteral("label7"), text(label12_))
        .add(QStringLiteral("label8"), text(label13_))
        .add(QStringLiteral("lbldes"), text(lblDes_))
        .add(QStringLiteral("lbldesttosource"), text(lblDestToSource_))
        .add(QStringLiteral("lblexisting"), text(lblExisting_))
        .add(QStringLiteral("lblexpl"), text(lblExpl_))
        .add(QStringLiteral("lblsourcetype"), text(lblSourceType_))
        .add(QStringLiteral("optdefaultvalue"), text(optDefaultvalue_))
        .add(QStringLiteral("optuseexistingscripts"), text(optUseExistingScripts_))
        .add(QStringLiteral("optuserscript"), text(optUserScript_))
        .add(QStringLiteral("cmdssave"), tip(cmdSSave_))
        .add(QStringLiteral("cmdrload"), tip(cmdRLoad_))
        .add(QStringLiteral("cmdindent"), tip(cmdIndent_))
        .add(QStringLiteral("cmdoutdent"), tip(cmdOutdent_))
        .add(QStringLiteral("cmdquery"), tip(cmdQuery_))
        .add(QStringLiteral("label14"), text(label14_))
        .add(QStringLiteral("label15"), text(label15_));
    ::TranslateCaptions(QStringLiteral("frmscript"), CaptionOrder::ByObjectKey, targets);

    // The column headings of the default-value lists.
    const QString type = TranslateString(QStringLiteral("frmESpecifica"), QStringLiteral("vars"),
                                         QStringLiteral("strcol3"), QStringLiteral("Tipo"));
    // The headings for type and size are taken from the captions of another form, frmESpecifica,
    // with the Italian words as fallback.
    const QString size = TranslateString(QStringLiteral("frmESpecifica"), QStringLiteral("vars"),
                                         QStringLiteral("strcol4"), QStringLiteral("Dimensione"));
    // The first heading of each list reuses the key of the matching field list in the script pane,
    // label7 here and label8 for the source, so both places read the same. The three labels follow
    // the column order set in buildDefaultPane.
    lvwDest_->setHeaderLabels(
        {TranslateString(QStringLiteral("frmscript"), QStringLiteral("label7"), QStringLiteral("1"),
                         QStringLiteral("Destinazione campi")),
         type, size});
    lvwSource_->setHeaderLabels(
        {TranslateString(QStringLiteral("frmscript"), QStringLiteral("label8"), QStringLiteral("1"),
                         QStringLiteral("Sorgente campi")),
         type, size});
}
