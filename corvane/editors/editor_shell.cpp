/*
 * Holds one set of hooks for the whole program and turns the tree selection and errors into text
 * for the editors. The hooks start empty, and a call through an empty one gives null or does
 * nothing.
 */
#include "corvane/editors/editor_shell.h"

#include "corvane/shared/errors.h"
#include "corvane/shared/ui.h"

bool gblnDeleteWebTable = false;

namespace {

EditorShell& hooks() {
    static EditorShell shell;
    return shell;
}

}  // namespace

EditorShell InstallEditorShell(EditorShell shell) {
    EditorShell previous = std::move(hooks());
    hooks() = std::move(shell);
    return previous;
}

const QTreeWidgetItem* SelectedTreeNode() {
    return hooks().selectedNode ? hooks().selectedNode() : nullptr;
}

void RefreshConfiguration() {
    if (hooks().refreshConfiguration) {
        hooks().refreshConfiguration();
    }
}

QString SelectedTreeKey(bool source) {
    // A selection that cannot be resolved counts as no selection, since the key only serves to
    // preselect a group or source.
    try {
        return GetTreeNodeKey(source, SelectedTreeNode());
    } catch (...) {
        return {};
    }
}

QString ErrorBoxText(const std::exception& error) {
    if (const auto* corvane = dynamic_cast<const CorvaneError*>(&error)) {
        return corvane->source + QStringLiteral(" - ") + corvane->description +
               QStringLiteral(" (") + QString::number(corvane->number) + u')';
    }
    return QString::fromLocal8Bit(error.what());
}
