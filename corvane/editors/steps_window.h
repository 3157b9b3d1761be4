#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// A short manual: the four steps of defining a database sync, and one button that closes it.
class frmSpecifiche : public QDialog {
  public:
    // `buttonCaption`, when not blank, replaces the button's caption (blanks kept).
    explicit frmSpecifiche(const QString& buttonCaption = {}, QWidget* parent = nullptr);

    QLabel* lblSteps = nullptr;
    QLabel* stepNumbers[4] = {};  // Label1 to Label4
    QLabel* lblStep[4] = {};      // lblStep1 to lblStep4
    QPushButton* cmdAvanti = nullptr;
};

// The main window's "view the steps" command: the manual, its button reading "Close" in the
// language in use.
void ShowStepsWindow(QWidget* parent);
