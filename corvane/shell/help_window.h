#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

class QPlainTextEdit;

// The help window of the editors that have a help button: a text box with the help text,
// and the caption the caller gives it.
class frmHelp : public QDialog {
  public:
    explicit frmHelp(QWidget* parent = nullptr);

    // The caption the window is to bear: the help button's caption without its "&".
    QString strCaption;

    QPlainTextEdit* rtbHelp = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void fitHelpText();
};

// The size of the help text box in a window whose outer size is `outer`: 100 twips narrower
// and 400 twips lower (at `dotsPerInch`); a dimension that would be negative keeps its
// `current` value.
QSize HelpTextSize(QSize outer, QSize current, double dotsPerInch);

// A button caption as a window caption: without the "&" that marks the access key ("&&"
// stands for one "&").
QString CaptionWithoutAccessKey(const QString& buttonCaption);

// Shows `text` in a help window in front of `parent`, captioned with `buttonCaption`
// without its "&", and returns when the operator closes it.
void ShowHelp(QWidget* parent, const QString& text, const QString& buttonCaption);
