/*
 * Carries messages, status texts and the wait window from the shared code to whichever ShellUi is
 * installed, with an in-memory default until there is one. The free functions look the interface
 * up at each call through shellUi(), so an installation takes effect at once. gblnSilentMode is
 * tested before the interface is touched, which keeps unattended runs free of boxes. The rest
 * reads the configuration tree and helps with list and text controls.
 */
#include "corvane/shared/ui.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidgetItem>

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/lines_box.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "platform/appfolder/appfolder.h"

namespace {

// Stands in for the main window until it installs itself: the log lives in memory (an
// unattended run's log is saved to a file from it), and the only thing ever shown is a
// message box in an interactive run (ShowMessage never calls it in unattended runs).
class DefaultShellUi final : public ShellUi {
  public:
    QString logText() const override { return log_; }
    void setLogText(const QString& text) override { log_ = text; }
    void prependLogText(const QString& text) override { log_.prepend(text); }
    void appendLogText(const QString& text) override { log_.append(text); }
    void setStatusPicture(int) override {}
    void setStatusText(const QString&) override {}
    void showMessage(const QString& prompt, int style, const QString& title) override {
        // Without a screen (offscreen runs) nobody could close the box: the text goes to
        // the standard error instead of blocking.
        if (!canShowBoxes()) {
            qWarning().noquote() << title << ":" << prompt;
            return;
        }
        QMessageBox box(style == 64 ? QMessageBox::Information : QMessageBox::Critical, title,
                        prompt, QMessageBox::Ok);
        box.exec();
    }
    void showMessageWithLines(const QString& prompt, const QStringList& lines, int style,
                              const QString& title) override {
        if (!canShowBoxes()) {
            // The base version joins the lines below the message and calls showMessage, which
            // writes to the standard error here, so the lines are not lost without a screen.
            ShellUi::showMessageWithLines(prompt, lines, style, title);
            return;
        }
        frmLines box(prompt, lines, style, title);
        box.exec();
    }
    void showWait() override {}
    void hideWait() override {}
    void processEvents() override {
        // A tool may run without an application object; there are no events to handle then.
        if (QCoreApplication::instance() != nullptr) {
            // Repaint only: a click must not start a second command in the middle of this one.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }

  private:
    // Boxes are widgets and need a QApplication; the cast gives null for a plain QCoreApplication
    // and for no application at all. The platform name is only asked for once that test has
    // passed.
    static bool canShowBoxes() {
        return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
               QGuiApplication::platformName() != QLatin1String("offscreen");
    }

    QString log_;
};

// Created at the first call, so its log text can be used without depending on the order in which
// static objects are built.
DefaultShellUi& defaultUi() {
    static DefaultShellUi ui;
    return ui;
}

// Returns a reference to the pointer itself, so shellUi reads and installShellUi writes the same
// variable. Null means that the default is in use.
ShellUi*& installedUi() {
    static ShellUi* ui = nullptr;
    return ui;
}

// Picture numbers of the status codes 0 to 4.
constexpr int kStatusPictures[] = {2, 3, 1, 4, 5};

}  // namespace

ShellUi& shellUi() {
    ShellUi* ui = installedUi();
    return ui != nullptr ? *ui : static_cast<ShellUi&>(defaultUi());
}

// The previous pointer goes back to the caller so that installations can nest; they must be undone
// in reverse order, as ScopedShellUi objects in nested scopes do.
ShellUi* installShellUi(ShellUi* ui) {
    ShellUi* previous = installedUi();
    installedUi() = ui;
    return previous;
}

QString AppTitle() {
    return QStringLiteral("Corvane");
}

namespace {
quint64 statusBarWrites = 0;
}  // namespace

quint64 StatusBarWrites() {
    return statusBarWrites;
}

void SetStatusBar(const QString& strMessage, long lngStatus) {
    if (gblnSilentMode) {
        return;
    }
    // Counted after the silent test, so calls in unattended runs do not show up in
    // StatusBarWrites. Writing the same text again counts as a new write.
    ++statusBarWrites;
    ShellUi& ui = shellUi();
    // Keeps the index inside the picture table; a code such as -1 changes the text alone.
    if (lngStatus >= 0 && lngStatus < static_cast<long>(std::size(kStatusPictures))) {
        ui.setStatusPicture(kStatusPictures[lngStatus]);
    }
    ui.setStatusText(strMessage.isEmpty()
                         ? TranslateString("modsupporto", "vars", "strmsg0", "Programma Pronto")
                         : strMessage);
    // The caller is often in the middle of a long operation, and the new text would not be painted
    // until it returned to the event loop.
    ui.processEvents();
}

// The name is put in after the translation, so a translated text needs its own %1 to show it.
// Status code 0 sets picture 2.
void SayRunStoppedByOperator(const QString& syncName) {
    const QString stopped =
        TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                        QStringLiteral("strfermata"),
                        QStringLiteral("Sincronizzazione %1 interrotta come scelto "
                                       "dall'operatore."))
            .arg(syncName);
    SetStatusBar(stopped, 0);
    WriteLog(stopped);
}

bool ShowMessage(const QString& strPrompt, int intButtons, QString& strTitle) {
    // Done before the silent test, so the caller's variable gets the title in unattended runs too.
    if (strTitle.isEmpty()) {
        strTitle = AppTitle();
    }
    if (gblnSilentMode) {
        return false;
    }
    shellUi().showMessage(strPrompt, intButtons == 0 ? 16 : intButtons, strTitle);
    return false;
}

bool ShowMessage(const QString& strPrompt, int intButtons, const QString& strTitle) {
    QString title = strTitle;
    // The local copy is not const, so this picks the overload with the reference instead of
    // calling itself; the filled-in title is dropped with the copy.
    return ShowMessage(strPrompt, intButtons, title);
}

bool ShowMessageWithLines(const QString& strPrompt, const QStringList& lines, int intButtons,
                          const QString& strTitle) {
    if (lines.isEmpty()) {
        return ShowMessage(strPrompt, intButtons, strTitle);
    }
    if (!gblnSilentMode) {
        shellUi().showMessageWithLines(strPrompt, lines, intButtons == 0 ? 16 : intButtons,
                                       strTitle.isEmpty() ? AppTitle() : strTitle);
    }
    return false;
}

bool ShowWait() {
    if (!gblnSilentMode) {
        shellUi().showWait();
    }
    return false;
}

bool HideWait() {
    if (!gblnSilentMode) {
        shellUi().hideWait();
    }
    return false;
}

QString GetAppPath() {
    return platform::appFolder();
}

namespace {

const QTreeWidgetItem* requiredParent(const QTreeWidgetItem* node) {
    const QTreeWidgetItem* parent = node->parent();
    if (parent == nullptr) {
        throw CorvaneError(QStringLiteral("GetTreeNodeKey"),
                           QStringLiteral("The node \"%1\" has no parent.").arg(node->text(0)));
    }
    return parent;
}

}  // namespace

QString GetTreeNodeKey(bool blnFonte, const QTreeWidgetItem* nodItem) {
    if (nodItem == nullptr) {
        return {};
    }
    // An item without picture data reads as 0 and is treated like the root: the result is "".
    const int picture = nodItem->data(0, kTreeNodePictureRole).toInt();
    if (picture < 2) {
        return {};
    }
    if (picture <= 3) {  // a group
        if (!blnFonte) {
            return nodItem->text(0);
        }
        // A group has no single data source, so its first child stands for it; an empty group
        // gives "".
        return nodItem->childCount() > 0 ? nodItem->child(0)->text(0) : QString();
    }
    if (picture == 4) {  // a data source
        return blnFonte ? nodItem->text(0) : requiredParent(nodItem)->text(0);
    }
    // a sync
    const QTreeWidgetItem* source = requiredParent(nodItem);
    // Picture 5 and above: the node's parent is the data source and the parent above that is the
    // group. The second parent is only required when the group is asked for.
    return blnFonte ? source->text(0) : requiredParent(source)->text(0);
}

QString FindListItem(QAbstractItemView* lvwList, const QString& strItem) {
    if (lvwList == nullptr || lvwList->model() == nullptr) {
        return {};
    }
    const QAbstractItemModel* model = lvwList->model();
    QItemSelectionModel* selection = lvwList->selectionModel();
    const int count = model->rowCount(lvwList->rootIndex());
    // A blank text switches the function from searching to reading the selection, so an item with
    // a blank text cannot be searched for.
    const bool wantSelected = strItem.trimmed().isEmpty();
    for (int row = 0; row < count; ++row) {
        const QModelIndex index = model->index(row, 0, lvwList->rootIndex());
        if (wantSelected) {
            if (selection != nullptr && selection->isSelected(index)) {
                return index.data().toString();
            }
        } else if (index.data().toString() == strItem) {
            if (selection != nullptr) {
                // In a single-selection list the new row replaces the old one; in the other modes
                // it is added to what is already selected.
                const auto mode = lvwList->selectionMode() == QAbstractItemView::SingleSelection
                                      ? QItemSelectionModel::ClearAndSelect
                                      : QItemSelectionModel::Select;
                selection->select(index, mode | QItemSelectionModel::Rows);
            }
            // Stops at the first match, so of several items with equal texts the topmost is
            // selected.
            return {};
        }
    }
    return {};
}

void SelectAllText(QWidget* txtControl) {
    if (txtControl == nullptr) {
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(txtControl)) {
        line->setSelection(0, line->text().length());
    } else if (auto* combo = qobject_cast<QComboBox*>(txtControl)) {
        // Only an editable combo box has a line edit; for the others there is no text to select.
        if (combo->lineEdit() != nullptr) {
            combo->lineEdit()->selectAll();
        }
    } else if (auto* text = qobject_cast<QTextEdit*>(txtControl)) {
        text->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(txtControl)) {
        plain->selectAll();
    }
    // The selection is made even on a hidden or disabled control, but the focus is only moved to
    // one that can take it. Other kinds of widget just get the focus.
    if (txtControl->isVisible() && txtControl->isEnabled()) {
        txtControl->setFocus();
    }
}
