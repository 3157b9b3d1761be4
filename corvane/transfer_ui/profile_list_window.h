#pragma once

#include <QDockWidget>
#include <QString>
#include <QVariant>
#include <functional>

class QListWidget;
class QMenu;

// The menu caption of a profile: its name, and the end of its last run when it has one
// (" ( dd-MMM-yyyy hh:mm )", the month as the program's locale abbreviates it).
QString ProfileMenuCaption(const QString& name, const QVariant& lastDate);

// The list of the data-transfer profiles (form frmNSync), docked in the main window: a
// double click or Enter opens a profile in the wizard, the pop-up deletes it. Its own close
// only hides it.
class ProfileListWindow : public QDockWidget {
  public:
    explicit ProfileListWindow(QWidget* parent = nullptr);

    // Lists every profile of SyncDB.mdb afresh (nothing in unattended runs).
    void FillList();
    // Opens the selected profile in the wizard (modal); nothing without a selection.
    void openSelected();
    // Asks, then deletes the selected profile with everything stored under its number and
    // refills the list. True when nothing was selected, the operator said No, or it was
    // deleted.
    bool deleteSelected();
    // The pop-up with the delete item, its caption in the current language.
    QMenu* popup();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Ctrl+Tab: the focus goes to the first docked window of the main window that is shown.
    void focusNextDockedWindow();

    QListWidget* lvwSyncs_;
    QMenu* popup_;
};

// What runs when a profile was saved or deleted: the list window refills itself.
void SetProfileListRefresh(std::function<void()> refresh);
void RefreshProfileList();
