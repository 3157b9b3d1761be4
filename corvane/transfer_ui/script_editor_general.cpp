/*
 * Fills and stores the pane that transforms one field with ready-made scripts. Filling copies the
 * table and field names from the host and lists the general scripts with their ids. Saving reads
 * the scripts again, generates the text for each chosen direction and stores it through the host
 * as a new or rewritten transformation. The resulting id is kept on the field's node in the script
 * tree and in its relation row, so the tree must be built before saving, or nothing is stored.
 */
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

#include "corvane/shared/ui.h"
#include "corvane/transfer_ui/general_scripts.h"
#include "corvane/transfer_ui/script_editor.h"
#include "corvane/transfer_ui/script_naming.h"

namespace {

// Data kept in column 0 of the tree's nodes: the key a node is found by, and the id of its stored
// transformation as text, empty while there is none.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kTagRole = Qt::UserRole + 1;

// Ignores case and takes the first match. An unknown or empty name gives an empty type, which
// blanks the label.
QString typeOf(const QList<ProfileGridField>& fields, const QString& name) {
    for (const ProfileGridField& field : fields) {
        if (field.name.compare(name, Qt::CaseInsensitive) == 0) {
            return field.genType;
        }
    }
    return {};
}

QTreeWidgetItem* nodeWithKey(QTreeWidget* tree, const QString& key) {
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
        if ((*it)->data(0, kKeyRole).toString() == key) {
            return *it;
        }
    }
    return nullptr;
}

}  // namespace

bool ScriptEditorWindow::FillGeneralFrame() {
    cboSourceTable_->clear();
    cboSourceTable_->addItems(host_.sourceTables());
    // The table can be chosen only when the profile has several source tables. One-table mode
    // shows its table locked, and a query has no table to show.
    switch (host_.sourceMode()) {
        case ProfileSourceMode::OneTable:
            cboSourceTable_->setCurrentIndex(
                cboSourceTable_->findText(host_.sourceTable(), Qt::MatchFixedString));
            cboSourceTable_->setEnabled(false);
            break;
        case ProfileSourceMode::Query:
            cboSourceTable_->setCurrentIndex(-1);
            cboSourceTable_->setEnabled(false);
            break;
        case ProfileSourceMode::SeveralTables:
            break;
    }
    cboSourceField_->clear();
    for (const ProfileGridField& field : host_.sourceFields()) {
        cboSourceField_->addItem(field.name);
    }
    if (cboSourceField_->count() > 0) {
        cboSourceField_->setCurrentIndex(0);
    }
    lblDestToSource_->setVisible(host_.carriesDataBack());
    cboGenScriptsToSource_->setVisible(host_.carriesDataBack());
    lblDestTable_->setText(host_.destinationTable());
    const QList<ProfileRelationRow>& relations = host_.relations();
    // A current row outside the list leaves the field and its type blank instead of indexing past
    // the end.
    const int current = host_.currentRelation();
    const QString field =
        current >= 0 && current < relations.size() ? relations[current].dest : QString();
    lblDestField_->setText(field);
    lblDType_->setText(typeOf(host_.destinationFields(), field));

    QString error;
    const auto scripts = ReadGeneralScripts(error);
    if (!scripts) {
        ShowMessage(QStringLiteral("Corvane - FillGeneralFrame:\n") + error, 16);
        return false;
    }
    // Emptied only after the scripts were read, so a failed read leaves both lists as they were.
    cboGenScripts_->clear();
    cboGenScriptsToSource_->clear();
    for (const GeneralScript& script : *scripts) {
        cboGenScriptsToSource_->addItem(script.name, script.id);
        cboGenScripts_->addItem(script.name, script.id);
    }
    // A combo box selects the first item added to it. Resetting to -1 matters because SaveGeneral
    // takes any selected entry as the operator's choice.
    cboGenScripts_->setCurrentIndex(-1);
    cboGenScriptsToSource_->setCurrentIndex(-1);
    return true;
}

void ScriptEditorWindow::showSourceFieldType() {
    lblSType_->setText(typeOf(host_.sourceFields(), cboSourceField_->currentText()));
}

bool ScriptEditorWindow::SaveGeneral() {
    QString error;
    const auto scripts = ReadGeneralScripts(error);
    if (!scripts) {
        ShowMessage(QStringLiteral("Corvane - SaveGeneral:\n") + error, 16);
        return false;
    }
    const QString field = lblDestField_->text();
    const QString sourceField = cboSourceField_->currentText();
    // A direction without a chosen script keeps what it has.
    const auto store = [&](QComboBox* list, bool forward) {
        if (list->currentIndex() < 0) {
            return;
        }
        const qint32 id = list->currentData().toInt();
        const GeneralScript* script = nullptr;
        for (const GeneralScript& each : *scripts) {
            if (each.id == id) {
                script = &each;
            }
        }
        // For a destination field "Price" the forward node has the key "Price" and the one back to
        // the source "1_Price".
        QTreeWidgetItem* node =
            nodeWithKey(tvwScripts_, forward ? field : QStringLiteral("1_") + field);
        if (script == nullptr || node == nullptr) {
            return;
        }
        const QString text = GenerateGeneralScript(*script, field, sourceField, forward);
        if (text.isEmpty()) {
            return;
        }
        TransformationValues values;
        values.script = text;
        values.forDest = forward;
        values.function = ScriptFunctionName(field, forward);
        values.kind = 0;
        if (forward) {
            values.table = lblDestTable_->text();
            values.field = node->text(0);
        }
        values.generalFunction = list->currentText();
        // An empty tag means nothing is stored yet. If the host then returns 57, the tag becomes
        // "57" and the next save rewrites that transformation instead of adding another. On 0 the
        // node and the relation row stay untouched.
        const QString tag = node->data(0, kTagRole).toString();
        qint32 stored = tag.toInt();
        if (tag.isEmpty()) {
            stored = host_.newTransformation(values);
            if (stored == 0) {
                return;
            }
            node->setData(0, kTagRole, QString::number(stored));
        } else {
            host_.updateTransformation(stored, values);
        }
        // Writing the id into the row lets the wizard see the new transformation without reading
        // the database again.
        for (ProfileRelationRow& row : host_.relations()) {
            if (row.dest.compare(node->text(0), Qt::CaseInsensitive) == 0) {
                (forward ? row.idTransfDest : row.idTransf) = stored;
                row.transf = true;
                break;
            }
        }
    };
    store(cboGenScripts_, true);
    if (host_.carriesDataBack()) {
        store(cboGenScriptsToSource_, false);
    }
    return true;
}
