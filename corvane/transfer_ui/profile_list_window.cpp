/*
 * Shows the stored sync profiles in a docked list where the operator can open or delete them.
 * FillList reads number and name from App_GeneralData and keeps the number on each item under
 * Qt::UserRole; openSelected and deleteSelected take it from there for the wizard and for
 * DeleteProfileRows, then refill the list. Double clicks arrive by signal, keys and other mouse
 * buttons through eventFilter. A single process-wide callback, set by SetProfileListRefresh, is
 * run by RefreshProfileList after a deletion.
 */
#include "corvane/transfer_ui/profile_list_window.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/transfer_ui/profile_store.h"
#include "corvane/transfer_ui/profile_wizard.h"
#include "platform/ado/recordset.h"

namespace {

// Holds the callback in a function-local static, so it is constructed at first use whatever the
// start-up order of other globals.
std::function<void()>& Refresh() {
    static std::function<void()> refresh;
    return refresh;
}

QString deleteItemText() {
    return TranslateString(QStringLiteral("frmnsync"), QStringLiteral("vars"),
                           QStringLiteral("mnudelnew"), QStringLiteral("Elimina sync"));
}

}  // namespace

// Replaces the earlier callback; an empty function switches the refresh off. Whatever it captures
// must live as long as it stays set.
void SetProfileListRefresh(std::function<void()> refresh) {
    Refresh() = std::move(refresh);
}

void RefreshProfileList() {
    if (Refresh()) {
        Refresh()();
    }
}

QString ProfileMenuCaption(const QString& name, const QVariant& lastDate) {
    if (lastDate.isNull() || lastDate.toString().trimmed().isEmpty()) {
        return name;
    }
    // A real date value converts directly; text that does not convert is read in the fixed format
    // below.
    QDateTime when = lastDate.toDateTime();
    if (!when.isValid()) {
        when = QDateTime::fromString(lastDate.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return name + QStringLiteral(" ( ") + MomentWithMonthName(when) + QStringLiteral(" )");
}

ProfileListWindow::ProfileListWindow(QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("frmNSync"));
    setWindowTitle(QStringLiteral("Normal sync"));
    lvwSyncs_ = new QListWidget(this);
    lvwSyncs_->setObjectName(QStringLiteral("lvwSyncs"));
    lvwSyncs_->setIconSize(QSize(16, 16));
    setWidget(lvwSyncs_);
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("mnuDelNewSync"));
    // Captioned in the session's language from the start, and again at each showing, after
    // which the language may have changed.
    QAction* remove = popup_->addAction(deleteItemText());
    remove->setObjectName(QStringLiteral("mnuDelNew"));
    connect(remove, &QAction::triggered, this, [this] { deleteSelected(); });
    connect(lvwSyncs_, &QListWidget::itemDoubleClicked, this, [this] { openSelected(); });
    // Qt delivers key events to the list itself but mouse presses to its viewport, so eventFilter
    // has to be installed on both.
    lvwSyncs_->installEventFilter(this);
    lvwSyncs_->viewport()->installEventFilter(this);
    FillList();
}

void ProfileListWindow::FillList() {
    if (gblnSilentMode) {
        return;
    }
    // Clearing comes before the connection check, so a closed database shows an empty list and not
    // stale profiles. It also destroys the items: no QListWidgetItem pointer may be used after
    // FillList.
    lvwSyncs_->clear();
    if (!gcnnSyncDB || !gcnnSyncDB->IsOpen()) {
        return;
    }
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral("Select gen_Id, gen_ProfileName from App_GeneralData"),
                 *gcnnSyncDB)) {
        ShowMessage(QStringLiteral("frmNSync:FillList:\r\n") + rs.LastError(), 0);
        return;
    }
    const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    for (; !rs.Eof(); rs.MoveNext()) {
        // Constructing the item with the list as parent appends it and hands over ownership.
        auto* item = new QListWidgetItem(icon, rs.Value(1).toString(), lvwSyncs_);
        item->setData(Qt::UserRole, rs.Value(0).toLongLong());
    }
}

void ProfileListWindow::openSelected() {
    QListWidgetItem* item = lvwSyncs_->currentItem();
    // The current item may be unselected, for example after a Ctrl+click, so both are tested.
    if (item == nullptr || !item->isSelected() || item->data(Qt::UserRole).isNull()) {
        return;
    }
    ProfileWizard wizard(this);
    wizard.OpenExistingData(static_cast<qint32>(item->data(Qt::UserRole).toLongLong()));
    wizard.exec();
    // Refills whatever exec() returned, since a rename has to show here.
    FillList();
}

bool ProfileListWindow::deleteSelected() {
    QListWidgetItem* item = lvwSyncs_->currentItem();
    if (item == nullptr || !item->isSelected()) {
        return true;
    }
    QString question =
        TranslateString(QStringLiteral("frmespecifica"), QStringLiteral("vars"),
                        QStringLiteral("strmsg3"), QStringLiteral("Eliminare la sync selezionata"));
    question.replace(QLatin1Char('?'), QStringLiteral(" '"));
    if (!AskYesNo(question + item->text() + QStringLiteral("'?"), kQuestionNoByDefault)) {
        return true;
    }
    QString error;
    const bool deleted =
        DeleteProfileRows(static_cast<qint32>(item->data(Qt::UserRole).toLongLong()), &error);
    if (!deleted) {
        ShowMessage(QStringLiteral("DeleteProfile:\r\n") + error, 16);
    }
    // Runs after a failure too, so that the list shows what the database really holds.
    FillList();
    RefreshProfileList();
    return deleted;
}

QMenu* ProfileListWindow::popup() {
    // Relies on the delete item being the first action of the menu.
    popup_->actions().first()->setText(deleteItemText());
    return popup_;
}

void ProfileListWindow::focusNextDockedWindow() {
    // The log, the data sources and the folder list, the first of them that is shown.
    QWidget* main = window();
    for (const char* name : {"eleLog", "eleFontiDati", "lstDirs"}) {
        auto* control = main->findChild<QWidget*>(QString::fromLatin1(name));
        if (control != nullptr && control->isVisibleTo(main)) {
            control->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

bool ProfileListWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvwSyncs_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            openSelected();
            return true;
        }
        if (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier) {
            QListWidgetItem* item = lvwSyncs_->currentItem();
            if (item != nullptr && item->isSelected()) {
                popup()->popup(lvwSyncs_->mapToGlobal(lvwSyncs_->visualItemRect(item).center()));
            }
            // The key is consumed even with nothing selected, so no other context menu opens.
            return true;
        }
    }
    if (watched == lvwSyncs_ && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            focusNextDockedWindow();
            return true;
        }
    }
    if (watched == lvwSyncs_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            // QMenu::popup returns at once and the press is not consumed, so the list still
            // handles it and can move the selection before an item is chosen.
            popup()->popup(mouse->globalPosition().toPoint());
        }
    }
    return QDockWidget::eventFilter(watched, event);
}
