#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The wait window: tells the operator that a long operation is running and, below the
// wait text, which one (the newest line the operation wrote to the log). It is not modal:
// the operation goes on while it is shown.
class frmWait : public QWidget {
  public:
    explicit frmWait(QWidget* parent = nullptr);

    // Shows what the operation is doing now.
    void setActivity(const QString& text);

    QLabel* Label1 = nullptr;
    QLabel* lblAttivita = nullptr;
};

// The wait text in the current language ("Attendere!" / "Please wait!").
QString WaitText();

// What the wait window shows of a piece written to the log: the text without the line
// breaks that join it to the lines before or after it.
QString WaitActivity(const QString& writtenToLog);
