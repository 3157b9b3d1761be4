#pragma once

#include <QString>
#include <QStringList>

// The folder page of the text-file wizard: which of the module's tables have their text file
// (named like the table with ".txt", letter case ignored) in the folder the operator gave.
struct TextFolderCheck {
    QString message;    // why the folder cannot serve; "" when it can
    QStringList found;  // the tables whose file is there, in the module's order
};

// Checked afresh at every Next, so that a table whose file is not in the folder now is not
// laid out from an earlier folder.
TextFolderCheck CheckTextFolder(const QString& path, const QStringList& tables);

// The folder of a file chosen in the file dialog; `current` when the dialog was cancelled.
QString FolderOfChosenFile(const QString& chosenFile, const QString& current);
