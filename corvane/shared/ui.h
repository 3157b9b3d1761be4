#pragma once

#include <QString>
#include <QStringList>

class QAbstractItemView;
class QTreeWidgetItem;
class QWidget;

// How the shared services talk to the operator: the log window's text, the status bar, the
// message box and the wait window. The main window implements ShellUi and installs itself;
// until then (and in tools without a main window) a default stands in that keeps the log
// text in memory, shows nothing for the status bar and the wait window, and shows message
// boxes only in interactive runs with a screen (offscreen, their text goes to the standard
// error). Tests install a recording implementation.
class ShellUi {
  public:
    virtual ~ShellUi() = default;

    // The log window's whole text (CR LF between lines).
    virtual QString logText() const = 0;
    // Replaces the whole text ("" clears the log).
    virtual void setLogText(const QString& text) = 0;
    // Puts `text` before the current text (interactive runs: newest line on top).
    virtual void prependLogText(const QString& text) = 0;
    // Puts `text` after the current text (unattended runs: lines in the order written).
    virtual void appendLogText(const QString& text) = 0;

    // Status bar: the picture item "kStatusImmagine" (a picture number of the main
    // window's image list) and the text item "kStatusTesto".
    virtual void setStatusPicture(int picture) = 0;
    virtual void setStatusText(const QString& text) = 0;

    // A modal box with an OK button. `style`: 16 critical, 64 information.
    virtual void showMessage(const QString& prompt, int style, const QString& title) = 0;
    // A message followed by lines to run in a shell, which the operator selects and copies
    // from a box of their own (frmLines). Without a box of its own an interface shows them
    // below the message, after an empty line.
    virtual void showMessageWithLines(const QString& prompt, const QStringList& lines, int style,
                                      const QString& title) {
        showMessage(prompt + QStringLiteral("\n\n") + lines.join(u'\n'), style, title);
    }

    // The wait window ("Attendere!"): shown without being modal, then unloaded.
    virtual void showWait() = 0;
    virtual void hideWait() = 0;

    // Lets the interface handle pending events (repaints during long operations).
    virtual void processEvents() = 0;
};

// The interface in use: the installed one, else the default.
ShellUi& shellUi();
// Installs `ui` (not owned; it must outlive its installation) and returns the previous
// one (nullptr when it was the default). nullptr restores the default.
ShellUi* installShellUi(ShellUi* ui);

// Installs an interface for the lifetime of the object, then restores the previous one.
class ScopedShellUi {
  public:
    explicit ScopedShellUi(ShellUi& ui) : previous_(installShellUi(&ui)) {}
    ~ScopedShellUi() { installShellUi(previous_); }
    ScopedShellUi(const ScopedShellUi&) = delete;
    ScopedShellUi& operator=(const ScopedShellUi&) = delete;

  private:
    ShellUi* previous_;
};

// The program's title: the caption of message boxes without a title of their own, and the
// application name of the settings store.
QString AppTitle();

// Status bar: the picture of `lngStatus` (0 → 2, 1 → 3, 2 → 1, 3 → 4, 4 → 5; any other
// code leaves the picture) and the text, or "Programma Pronto" in the current language
// when `strMessage` is empty. Does nothing in unattended runs.
void SetStatusBar(const QString& strMessage, long lngStatus);
// How many times SetStatusBar has written the bar so far: a caller compares two readings to
// learn whether anything wrote it in between.
quint64 StatusBarWrites();

// A message with an OK button; style 16 (critical, also for 0) or 64 (information). An
// empty title becomes the program's title, in the caller's variable too. Shows nothing in
// unattended runs. Always returns false.
bool ShowMessage(const QString& strPrompt, int intButtons, QString& strTitle);
bool ShowMessage(const QString& strPrompt, int intButtons = 16, const QString& strTitle = {});

// A message followed by lines to run in a shell (see ShellUi::showMessageWithLines); with no
// lines, ShowMessage. Shows nothing in unattended runs. Always returns false.
bool ShowMessageWithLines(const QString& strPrompt, const QStringList& lines, int intButtons = 64,
                          const QString& strTitle = {});

// The end of a run the operator's answer stopped before it changed anything (a No to a guard's
// question): a choice, not a failure, so no box; the status bar and the log say that the sync
// `syncName` stopped as the operator chose.
void SayRunStoppedByOperator(const QString& syncName);

// The wait window, shown without being modal / unloaded. Nothing in unattended runs.
// Always return false.
bool ShowWait();
bool HideWait();

// The application folder, without a trailing separator ("" for the root folder).
QString GetAppPath();

// Role of the configuration tree's items that holds the node's picture number (1 the root,
// 2 and 3 groups, 4 data sources, 5 to 7 syncs).
inline constexpr int kTreeNodePictureRole = 0x0100 + 1;  // Qt::UserRole + 1

// The group (`blnFonte` false) or data source (`blnFonte` true) a node of the
// configuration tree belongs to, read from the node texts by the node's picture. "" for a
// null node and for the root. Throws CorvaneError when the node lacks the parent its
// picture calls for.
QString GetTreeNodeKey(bool blnFonte, const QTreeWidgetItem* nodItem);

// With a blank `strItem`: the text of the first selected item of the list (column 0),
// "" when none is selected. Otherwise selects the first item whose text equals `strItem`
// exactly and returns "" (nothing changes when none does).
QString FindListItem(QAbstractItemView* lvwList, const QString& strItem);

// Selects the whole text of a text control (line edit, text edit, editable combo box) and
// gives it the focus. Errors are ignored.
void SelectAllText(QWidget* txtControl);
