#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Asks the operator for the file to save into, proposing `proposedName` with the file-type
// `filter`: the chosen path, or nullopt when the operator cancelled or the dialog failed.
using SaveFileChooser =
    std::function<std::optional<QString>(const QString& proposedName, const QString& filter)>;

// The save-file dialog in front of `parent`; it adds no extension of its own, so the file
// gets the name exactly as entered.
SaveFileChooser LogFileDialog(QWidget* parent);

// The Save Log command: asks for a file (proposing "CorvaneLog", text files) and writes the
// whole log into it, replacing what it held, as UTF-8 text for people; then says it
// succeeded. Cancelling, or an empty name, writes nothing and shows nothing. True when it
// ran to its end or the operator cancelled; false, after saying why, when the file could
// not be written. The log itself never changes.
bool SaveLog(const SaveFileChooser& chooseFile);

// The Clear Log command: an empty log asks nothing; otherwise the operator is asked whether
// to clear it, and only Yes empties it. True when the log was cleared.
bool ClearLog();
