#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>

namespace platform::instances {
class Entry;
}

// The caption of an unattended run's hidden main window, the record other instances read:
// the instance key followed by the run slot (a folder run, which holds none: the key, two
// blanks and "20"), TAB, the run type as written, TAB, the profile.
QString SilentCaption(const QString& instanceKey, int slot, const QString& runType,
                      const QString& profile);

// The caption of the interactive main window: "Corvane " and the version.
QString InteractiveCaption();

// The interactive main window, as far as the program has it: caption, the closing question
// and the unload path.
class MainWindow : public QMainWindow {
  public:
    explicit MainWindow(QWidget* parent = nullptr);

  protected:
    void closeEvent(QCloseEvent* event) override;
};

// What the main window's unload does in both instances: the log saved when configured (in
// unattended runs always, to the dated log file), the language kept in the settings, the
// after-sync program of an "s" job, the configuration database closed.
void UnloadMainWindow(bool silentInstance);
