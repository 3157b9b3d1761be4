#include "corvane/editors/sync_editor_entry.h"

namespace {

OpenSyncEditor& registered() {
    static OpenSyncEditor editor;
    return editor;
}

}  // namespace

OpenSyncEditor RegisterSyncEditor(OpenSyncEditor editor) {
    OpenSyncEditor previous = std::move(registered());
    registered() = std::move(editor);
    return previous;
}

bool OpenRegisteredSyncEditor(QWidget* parent, const QString& syncName, bool newSync) {
    return registered() ? registered()(parent, syncName, newSync) : false;
}
