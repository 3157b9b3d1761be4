#pragma once

#include <QDockWidget>
#include <QString>
#include <QStringList>

class MainWindow;
class QListWidget;
class QMenu;

// The docked list of the folder syncs (form frmDirs): one entry per folder sync by name, with
// its last run. It
// keeps the main window's folder-sync run menu in step with itself, opens the editor of the
// chosen entry, and offers the delete command over the list.
class frmDirs : public QDockWidget {
  public:
    explicit frmDirs(MainWindow& main);

    // Relists the folder syncs and rebuilds the run menu; a failure is shown, never raised.
    void refreshList();
    // The name of the selected entry, "" when none.
    QString selectedName() const;
    // The names of every selected entry, in list order.
    QStringList selectedNames() const;
    // Opens the editor of the selected entry (double-click or Enter); nothing while a sync
    // runs or when no entry is selected. False when no editor was opened.
    bool openSelected();

    QListWidget* list() const { return lstDirs; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void applyCaption();

    MainWindow& main_;
    QListWidget* lstDirs;
    QMenu* mnuDeleteCartella;
};
