#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// A message followed by lines the operator is to run in a shell (the lines that take a
// deleted task out of cron and systemd): the lines stand in a box of their own where the
// keyboard selects and copies them as the mouse does, and "Copia" puts them on the
// clipboard whole. Style 16 critical, 48 warning, 64 information.
class frmLines : public QDialog {
  public:
    frmLines(const QString& prompt, const QStringList& lines, int style, const QString& title,
             QWidget* parent = nullptr);

    QLabel* lblMessage = nullptr;
    QPlainTextEdit* txtLines = nullptr;
    QPushButton* cmdCopy = nullptr;
    QPushButton* cmdOk = nullptr;
};
