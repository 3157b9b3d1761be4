/*
 * Passes requests to open the script editor to an installed function, kept in a function-local
 * static so it exists before its first use.
 */
#include "corvane/transfer_ui/script_editor_host.h"

namespace {
ScriptEditorOpener& installedOpener() {
    static ScriptEditorOpener opener;
    return opener;
}
}  // namespace

void SetScriptEditorOpener(ScriptEditorOpener opener) {
    installedOpener() = std::move(opener);
}

bool OpenScriptEditor(QWidget* owner, ScriptEditorHost& host) {
    const ScriptEditorOpener& opener = installedOpener();
    return opener ? opener(owner, host) : false;
}
