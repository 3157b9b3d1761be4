#pragma once

#include <QString>
#include <functional>

class QWidget;

// The new-sync wizard ends by opening the database-sync editor on the sync it created. The
// editor registers itself here at program start; the wizard knows only this entry.
// `newSync` is true for a sync the wizard has just created. The editor returns true when
// the operator saved the sync, false when it was cancelled.
using SyncEditorOpener =
    std::function<bool(QWidget* parent, const QString& syncName, bool newSync)>;

// Registers the editor (an empty function: none) and returns the previous one.
SyncEditorOpener RegisterSyncEditor(SyncEditorOpener editor);

// Opens the registered editor; false when none is registered.
bool OpenRegisteredSyncEditor(QWidget* parent, const QString& syncName, bool newSync);
