#pragma once

#include <QDockWidget>
#include <QList>
#include <QPointer>
#include <QString>

class QPlainTextEdit;

// The operations log as the operator sees it: a dock widget of the main window whose only
// control, the text box eleLog, shows the whole log. The log text itself is kept here as
// written (CR LF between lines), so that what is mailed or saved is exactly what was
// written, whatever the text box makes of the line breaks.
class frmVisualizzaLog : public QDockWidget {
    Q_OBJECT

  public:
    explicit frmVisualizzaLog(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // Newest line on top (interactive runs) / at the end (unattended runs).
    void prependText(const QString& text);
    void appendText(const QString& text);

    // The caption of the current language.
    void applyCaption();

    // The windows Ctrl+Tab in the log moves on to, in this order: the first of them that is
    // visible takes the focus (the sync tree, the folder list, the transfer-profile list).
    void setFocusTargets(const QList<QWidget*>& targets);

    QPlainTextEdit* eleLog = nullptr;

  signals:
    // Delete pressed in the log: the main window runs its clear-log command, question
    // included.
    void clearRequested();
    // The operator closed the window: it is only hidden, its text stays; the main window
    // takes the check mark off its View Log command.
    void closedByUser();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void moveFocusOn();

    QString text_;
    QList<QPointer<QWidget>> focusTargets_;
};

// The caption of the log window before the language is applied.
inline constexpr char16_t kLogWindowDesignCaption[] = u" Log Operazioni";
