/*
 * Keeps one process-wide editor function, which registering exchanges for a new one and opening
 * calls, answering false while it is empty.
 */
#include "corvane/editors/sync_editor_entry.h"

namespace {

SyncEditorOpener& registered() {
    static SyncEditorOpener editor;
    return editor;
}

}  // namespace

SyncEditorOpener RegisterSyncEditor(SyncEditorOpener editor) {
    SyncEditorOpener previous = std::move(registered());
    registered() = std::move(editor);
    return previous;
}

bool OpenRegisteredSyncEditor(QWidget* parent, const QString& syncName, bool newSync) {
    return registered() ? registered()(parent, syncName, newSync) : false;
}
