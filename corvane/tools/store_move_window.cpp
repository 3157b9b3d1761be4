/*
 * Lets the operator tick syncs whose tables are still in the configuration database and moves them
 * to the SQL Server store one after another. The constructor builds the widgets, translates them
 * and fills the tree from ListMovableSyncs; from then on the check states of the tree's nodes are
 * the record of what is to be moved. importTicked hands each ticked name to StoreMove, which
 * reports back through the StoreMoveView overrides at the end. The move runs inside the click
 * handler, so labels and bar are repainted at once instead of waiting for the event loop.
 */
#include "corvane/tools/store_move_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/tools/form_captions.h"

using namespace corvane::tools;

namespace {

constexpr int kWindowInformation = 64;

// Names a widget and hands it back with its own type, so that it can be created and named in one
// expression, even in the member initialiser list.
template <typename Widget>
Widget* movedNamed(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString text(const char* object, const char* child, const char* italian) {
    return TranslateString(QStringLiteral("frmimportmdb_to_sql"), QString::fromLatin1(object),
                           QString::fromLatin1(child), QString::fromUtf8(italian));
}

// The colour and picture of a node by the sync's kind.
QColor kindColour(MovableSyncKind kind) {
    // There is no default branch, so a compiler can warn when a kind is added; Database leaves the
    // switch for the blue below.
    switch (kind) {
        case MovableSyncKind::ECommerce:
            return QColor(221, 48, 4);
        case MovableSyncKind::WebProduct:
            return QColor(0, 128, 0);
        case MovableSyncKind::Database:
            break;
    }
    return QColor(0, 0, 255);
}

QIcon kindIcon(const QWidget* owner, MovableSyncKind kind) {
    switch (kind) {
        case MovableSyncKind::ECommerce:
            return owner->style()->standardIcon(QStyle::SP_FileIcon);
        case MovableSyncKind::WebProduct:
            return owner->style()->standardIcon(QStyle::SP_DriveNetIcon);
        case MovableSyncKind::Database:
            break;
    }
    return owner->style()->standardIcon(QStyle::SP_FileDialogDetailedView);
}

bool ticked(const QTreeWidgetItem& node) {
    return node.checkState(0) == Qt::Checked;
}

}  // namespace

// move_ takes the window as its view while the window is still being built; that works because
// StoreMove's constructor just stores the reference. The widgets are made without a parent and get
// one when their layout is put on the window, which then owns them.
StoreMoveWindow::StoreMoveWindow(QWidget* parent)
    : QDialog(parent),
      move_(*this),
      tvwSpec_(movedNamed(new QTreeWidget, "tvwSpec")),
      lblSYnc_(movedNamed(new QLabel, "lblSYnc")),
      lblProgress_(movedNamed(new QLabel, "lblProgress")),
      PBar1_(movedNamed(new QProgressBar, "PBar1")) {
    setObjectName(QStringLiteral("frmImportMDB_To_SQL"));
    setWindowTitle(QStringLiteral("Importazione profili sync su fonte dati SQL Server"));
    tvwSpec_->setColumnCount(1);
    tvwSpec_->setHeaderHidden(true);
    tvwSpec_->setRootIsDecorated(false);
    auto* cmdAll = movedNamed(new QPushButton(QStringLiteral("Seleziona &tutti")), "cmdAll");
    auto* cmdClearall = movedNamed(new QPushButton(QStringLiteral("&Azzerra")), "cmdClearall");
    auto* cmdImport = movedNamed(new QPushButton(QStringLiteral("&Importa")), "cmdImport");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAll);
    buttons->addWidget(cmdClearall);
    buttons->addStretch();
    buttons->addWidget(cmdImport);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(movedNamed(new QLabel(QStringLiteral("Profili essistenti")), "lblExist"));
    layout->addWidget(tvwSpec_, 1);
    layout->addWidget(lblSYnc_);
    layout->addWidget(lblProgress_);
    layout->addWidget(PBar1_);
    layout->addLayout(buttons);
    lblSYnc_->hide();
    lblProgress_->hide();
    PBar1_->hide();
    resize(460, 420);

    connect(cmdAll, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(cmdClearall, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(cmdImport, &QPushButton::clicked, this, [this] { importTicked(); });
    translateCaptions();
    fillList();
}

void StoreMoveWindow::fillList() {
    for (const MovableSync& sync : ListMovableSyncs()) {
        // Giving the tree as parent appends the node to it and hands over ownership.
        auto* node = new QTreeWidgetItem(tvwSpec_, {sync.name});
        node->setIcon(0, kindIcon(this, sync.kind));
        node->setForeground(0, kindColour(sync.kind));
        // An item shows a check box once a check state has been set, so this call is also what
        // makes the node tickable.
        node->setCheckState(0, Qt::Unchecked);
    }
}

void StoreMoveWindow::tickAll(bool on) {
    for (int i = 0; i < tvwSpec_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tvwSpec_->topLevelItem(i);
        // importTicked takes the checkable flag from moved nodes, so selecting all cannot tick
        // them for a second move.
        if (node->flags().testFlag(Qt::ItemIsUserCheckable)) {
            node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void StoreMoveWindow::importTicked() {
    bool anyTicked = false;
    for (int i = 0; i < tvwSpec_->topLevelItemCount(); ++i) {
        anyTicked = anyTicked || ticked(*tvwSpec_->topLevelItem(i));
    }
    if (!anyTicked) {
        ShowMessage(QStringLiteral("Nessun profilo selezionato!"), kWindowInformation);
        return;
    }
    bool failed = false;
    {
        // The block ends the busy cursor's life before a message box waits for the operator.
        BusyCursor busy;
        for (int i = 0; i < tvwSpec_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* node = tvwSpec_->topLevelItem(i);
            if (!ticked(*node)) {
                continue;
            }
            const QString sync = node->text(0);
            lblSYnc_->setText(text("lblsync", "1", "Importazione di ") + u' ' + sync);
            lblSYnc_->show();
            lblSYnc_->repaint();
            // A failure does not stop the loop. With three syncs ticked and the second failing,
            // the first and third end unticked and disabled, the second stays ticked for another
            // try, and the failure report is shown instead of the success message.
            if (move_.ImportSpecifiche(sync)) {
                node->setCheckState(0, Qt::Unchecked);
                node->setFlags(node->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
            } else {
                failed = true;
            }
        }
        lblProgress_->hide();
        PBar1_->hide();
        lblSYnc_->hide();
    }
    if (failed) {
        ShowMessage(text("vars", "strmsg1",
                         "I profili selezionati rimasti non hanno potuto essere importati su "
                         "fonte dati SQL."),
                    kWindowInformation);
        return;
    }
    ShowMessage(TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                                QStringLiteral("strresp"), QStringLiteral("Operazione riuscita!")),
                kWindowInformation, AppTitle());
}

void StoreMoveWindow::translateCaptions() {
    const QHash<QString, QString> captions =
        ReadFormCaptions(QStringLiteral("frmimportmdb_to_sql"));
    // The form's own entry holds the window title; without one, this step leaves the title the
    // constructor set.
    if (const auto own = captions.find(QStringLiteral("frmimportmdb_to_sql"));
        own != captions.end()) {
        setWindowTitle(*own);
    }
    ApplyFormCaptions(*this, captions);
}

void StoreMoveWindow::showProgressText(const QString& text) {
    lblProgress_->setText(text);
    lblProgress_->show();
    lblProgress_->repaint();
}

void StoreMoveWindow::hideRowBar() {
    PBar1_->hide();
}

void StoreMoveWindow::showRowBar(int maximum) {
    // setRange keeps a current value that fits the new range: after a bar that ended at 200, a
    // maximum of 500 would start at 200 without the reset to 0. With a maximum of 0 Qt shows a
    // busy indicator instead of a percentage.
    PBar1_->setRange(0, maximum);
    PBar1_->setValue(0);
    PBar1_->show();
}

void StoreMoveWindow::setRowBarValue(int value) {
    PBar1_->setValue(value);
    PBar1_->repaint();
}
