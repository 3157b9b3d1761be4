/*
 * Runs the window in which a profile's field transformations are written, checked and stored. Each
 * field node of the tree carries the id of its stored transformation, or none before the first
 * save. Choosing a node loads its script or a skeleton, and shownText_ remembers the text as
 * loaded, so that a difference means unsaved work. A save passes the rules, then a parse together
 * with the direction's other scripts, and then reaches the host, whose relation rows receive a new
 * id. The opener selects the pane, fills the tree and only then starts the dialog.
 */
#include "corvane/transfer_ui/script_editor.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextStream>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/text_colouring.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/transfer_ui/function_catalogue.h"
#include "corvane/transfer_ui/query_window.h"
#include "corvane/transfer_ui/script_blocks.h"
#include "corvane/transfer_ui/script_checks.h"
#include "corvane/transfer_ui/script_naming.h"
#include "corvane/transfer_ui/script_store.h"

namespace {

const QString kDestRoot = QStringLiteral("root_dest?");
const QString kSourceRoot = QStringLiteral("root_source?");
constexpr int kEditorKeyRole = Qt::UserRole;
// The tag is a transformation id kept as text. A node without one reads as an empty string, which
// the code below takes to mean that nothing is stored for it yet.
constexpr int kEditorTagRole = Qt::UserRole + 1;

QString editorVars(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("frmscript"), QStringLiteral("vars"),
                           QString::fromLatin1(key), italian);
}

QString tagOf(const QTreeWidgetItem* node) {
    return node->data(0, kEditorTagRole).toString();
}

}  // namespace

ScriptEditorWindow::ScriptEditorWindow(ScriptEditorHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("frmScript"));
    setWindowTitle(QStringLiteral("Trasformazioni"));
    buildOptions();
    buildUserScriptPane();
    buildGeneralPane();
    buildDefaultPane();
    // Enter belongs to the lists (it inserts their entry) and to the script box (a line
    // break); no button of the window takes it as the default.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
    }
    setFixedSize(800, 74 + 445);

    // The load: the general pane, the field lists, the catalogue, then the captions.
    FillGeneralFrame();
    FillTheListsWithDefaValues();
    FillFunctions();
    TranslateCaptions();
    QFont font = rtbScript_->font();
    font.setPointSizeF(9.75);
    rtbScript_->setFont(font);
    // Checking a button from code does not send its clicked signal, so the matching pane is shown
    // explicitly on the next line. ChooseStoredPane calls click() instead, which does send it.
    optUserScript_->setChecked(true);
    showPane(fmUserScript_);
}

ScriptEditorWindow::~ScriptEditorWindow() {
    setSizingPointer(false);
}

void ScriptEditorWindow::ChooseStoredPane() {
    const QList<ProfileRelationRow>& relations = host_.relations();
    const int current = host_.currentRelation();
    if (current < 0 || current >= relations.size()) {
        optUseExistingScripts_->click();
        return;
    }
    const ProfileRelationRow& row = relations.at(current);
    // The transformation back decides when the relation has one, otherwise the one towards the
    // destination: with idTransf 0 and idTransfDest 12, the kind of 12 is looked up. Kind 2 leads
    // to the script pane and 1 to the default value; anything else, including an unknown kind,
    // ends at the general scripts.
    const qint32 stored = row.idTransf != 0 ? row.idTransf : row.idTransfDest;
    const int kind = stored != 0 ? TransformationKind(host_.profileId(), stored).value_or(0) : 0;
    if (kind == 2) {
        optUserScript_->click();
        return;
    }
    if (kind == 1) {
        optDefaultvalue_->click();
        return;
    }
    optUseExistingScripts_->click();
    const auto preselect = [this](QComboBox* list, qint32 id) {
        const QString name = id != 0 ? GeneralScriptOf(host_.profileId(), id) : QString();
        // An empty name or "0" leaves the list as it is. Any other name is matched without regard
        // to letter case, and one that is not in the list gives index -1, which clears the choice.
        if (!name.isEmpty() && name != QLatin1String("0")) {
            list->setCurrentIndex(list->findText(name, Qt::MatchFixedString));
        }
    };
    preselect(cboGenScripts_, row.idTransfDest);
    preselect(cboGenScriptsToSource_, row.idTransf);
    if (!row.source.isEmpty()) {
        cboSourceField_->setCurrentIndex(
            cboSourceField_->findText(row.source, Qt::MatchFixedString));
    }
}

void ScriptEditorWindow::SetData() {
    const QList<ProfileRelationRow>& relations = host_.relations();
    const int current = host_.currentRelation();
    lblDestField_->setText(current >= 0 && current < relations.size() ? relations[current].dest
                                                                      : QString());
    // This label is also data: SaveScript stores its text as the table of a transformation towards
    // the destination, so it must be set before anything is saved.
    lblDestTable_->setText(host_.destinationTable());
    FillTree();
}

void ScriptEditorWindow::showPane(QFrame* pane) {
    for (QFrame* each : {fmUserScript_, fmGeneralScript_, fmDefaultValue_}) {
        each->setVisible(each == pane);
    }
}

// ---- The tree of scripts ----

// The tree's headings are long ("Trasformazioni per i destinazione campi"): the left bar
// moves right until every item shows whole, never left of where the operator put it.
void ScriptEditorWindow::widenTreeToItems() {
    const QFontMetrics metrics(tvwScripts_->font());
    int widest = 0;
    for (QTreeWidgetItemIterator it(tvwScripts_); *it != nullptr; ++it) {
        int depth = 0;
        for (const QTreeWidgetItem* up = (*it)->parent(); up != nullptr; up = up->parent()) {
            ++depth;
        }
        const int icon = (*it)->icon(0).isNull() ? 0 : tvwScripts_->iconSize().width() + 4;
        // An item needs its indentation, its icon and its text: at depth 1 with an indentation of
        // 20, an icon of 16 + 4 and a text of 100 pixels, that makes 140.
        widest = std::max(widest, depth * tvwScripts_->indentation() + icon +
                                      metrics.horizontalAdvance((*it)->text(0)));
    }
    // Frame, item margins and a vertical scroll bar.
    const int needed = widest + 2 * tvwScripts_->frameWidth() + 12 +
                       tvwScripts_->verticalScrollBar()->sizeHint().width();
    // The pane geometry is kept in twips, so the width in pixels is converted before it is added
    // to the tree's left edge.
    const int left = geometry_.tree.left() + needed * kTwipsPerPixel;
    if (left <= geometry_.leftBar.left()) {
        return;
    }
    DragLeftBar(geometry_, left);
    ReleaseLeftBar(geometry_);
    applyPaneGeometry();
}

void ScriptEditorWindow::FillTree() {
    const QSignalBlocker quiet(tvwScripts_);
    tvwScripts_->clear();
    // clear() has just deleted the node this points to. With shownText_ emptied as well,
    // scriptChanged() is false, and the first click after a rebuild does not ask about a script
    // whose node is gone.
    nodCurrent_ = nullptr;
    shownText_.clear();
    auto* destRoot = new QTreeWidgetItem(
        tvwScripts_,
        {editorVars("strnod1", QStringLiteral("Trasformazioni per i destinazione campi"))});
    destRoot->setData(0, kEditorKeyRole, kDestRoot);
    destRoot->setToolTip(0, destRoot->text(0));
    QTreeWidgetItem* sourceRoot = nullptr;
    if (host_.carriesDataBack()) {
        sourceRoot = new QTreeWidgetItem(
            tvwScripts_,
            {editorVars("strnod2", QStringLiteral("Trasformazioni per i sorgente campi"))});
        sourceRoot->setData(0, kEditorKeyRole, kSourceRoot);
        sourceRoot->setToolTip(0, sourceRoot->text(0));
    }
    const QList<ProfileRelationRow>& relations = host_.relations();
    const int current = host_.currentRelation();
    QTreeWidgetItem* shown = nullptr;
    QList<qint32> referenced;
    for (int i = 0; i < relations.size(); ++i) {
        const ProfileRelationRow& row = relations.at(i);
        auto* dest = new QTreeWidgetItem(destRoot, {row.dest});
        dest->setData(0, kEditorKeyRole, row.dest);
        dest->setIcon(0, style()->standardIcon(QStyle::SP_ArrowRight));
        // An id of 0 means that the relation has no transformation in this direction. Such a node
        // gets no tag, and its first save creates a record.
        if (row.idTransfDest != 0) {
            dest->setData(0, kEditorTagRole, QString::number(row.idTransfDest));
            referenced.append(row.idTransfDest);
        }
        if (sourceRoot != nullptr) {
            auto* back = new QTreeWidgetItem(sourceRoot, {row.dest});
            // The prefix keeps the two nodes of one field apart: the field Price has the key Price
            // under the first heading and 1_Price under the second.
            back->setData(0, kEditorKeyRole, QStringLiteral("1_") + row.dest);
            back->setIcon(0, style()->standardIcon(QStyle::SP_ArrowLeft));
            if (row.idTransf != 0) {
                back->setData(0, kEditorTagRole, QString::number(row.idTransf));
            }
        }
        // A transformation back that the profile keeps for now, while it carries data one way
        // only, is still the relation's: it is not an orphan.
        if (row.idTransf != 0) {
            referenced.append(row.idTransf);
        }
        if (i == current) {
            shown = dest;
        }
    }
    tvwScripts_->expandAll();
    widenTreeToItems();
    if (shown != nullptr) {
        NodeClick(shown);
        tvwScripts_->scrollToItem(shown);
    }
    QString error;
    // The list must be complete by now, with the ids of both directions, because a transformation
    // of the profile that is missing from it counts as an orphan.
    if (!DeleteOtherTransformations(host_.profileId(), referenced, error)) {
        ShowMessage(QStringLiteral("FillTree:\n") + error, 16);
    }
}

// The direction follows from the heading above the node. A heading itself has no parent and gives
// false, so callers rule headings out before they rely on the answer.
bool ScriptEditorWindow::isForward(const QTreeWidgetItem* node) const {
    return node->parent() != nullptr &&
           node->parent()->data(0, kEditorKeyRole).toString() == kDestRoot;
}

bool ScriptEditorWindow::scriptChanged() const {
    // An empty shownText_ means that no script is loaded, as on a heading, and then nothing typed
    // counts as a change. Letter case is ignored: "x = A" and "X = a" compare as equal.
    return !shownText_.isEmpty() && shownText_.toLower() != editorText().toLower();
}

void ScriptEditorWindow::NodeClick(QTreeWidgetItem* node) {
    // switching_ turns away a call that arrives while another is still at work, since the question
    // and the changes of the current item below may lead back here.
    if (node == nullptr || switching_) {
        return;
    }
    switching_ = true;
    if (nodCurrent_ != nullptr && scriptChanged()) {
        if (AskYesNo(editorVars("str4", QStringLiteral("Si desidera salvare il script?")), 32)) {
            // SaveCurrentScript works on the tree's current item, so the node that owns the text
            // has to be current before the save, not the one just clicked.
            tvwScripts_->setCurrentItem(nodCurrent_);
            bool ruleFailed = false;
            if (!SaveCurrentScript(ruleFailed)) {
                // The unsaved text stays, with its node.
                tvwScripts_->setCurrentItem(nodCurrent_);
                // Each way out after the flag was set has to clear it, or later clicks would be
                // ignored.
                switching_ = false;
                return;
            }
        }
    }
    nodCurrent_ = node;
    tvwScripts_->setCurrentItem(node);
    if (node->parent() == nullptr) {
        setEditorText({});
        shownText_.clear();
    } else {
        const bool forward = isForward(node);
        QString script;
        if (!tagOf(node).isEmpty()) {
            QString error;
            script = OpenScript(host_.profileId(), tagOf(node).toInt(), forward, error)
                         .value_or(QString());
            if (!error.isEmpty()) {
                ShowMessage(QStringLiteral("Corvane - OpenScript:\n") + error, 16);
            }
        }
        // A field without a script starts from a skeleton. It becomes shownText_ like a loaded
        // script, so leaving it untouched raises no question.
        setEditorText(script.isEmpty() ? ScriptSkeleton(node->text(0), forward) : script);
        // The text is read back from the box, not taken from the variable, because the box may
        // hold other line ends and the later comparison must be between like forms.
        shownText_ = editorText();
    }
    switching_ = false;
}

void ScriptEditorWindow::setEditorText(const QString& text) {
    // Setting the whole text also empties the undo history, so undo cannot bring the previous
    // node's script into this one.
    rtbScript_->setPlainText(BoxLineEnds(text));
}

QString ScriptEditorWindow::editorText() const {
    return rtbScript_->toPlainText();
}

// ---- Storing and checking the shown script ----

bool ScriptEditorWindow::SaveCurrentScript(bool& ruleFailed) {
    // Tells a refusal by the rules, which has already been explained to the operator, from other
    // failures, after which the callers show their general message.
    ruleFailed = false;
    QTreeWidgetItem* node = tvwScripts_->currentItem();
    // With no field node current there is nothing to store, which counts as success so that
    // callers can carry on.
    if (node == nullptr || node->parent() == nullptr) {
        return true;
    }
    const bool forward = isForward(node);
    if (const auto refusal = CheckScriptRules(editorText(), node->text(0), forward)) {
        ShowMessage(refusal->message, 64, refusal->windowTitle ? windowTitle() : QString());
        ruleFailed = true;
        return false;
    }
    // The scripts of one direction run together: the text is stored only when it makes a
    // valid whole with the others, so that no run of the profile meets a broken script.
    const auto together =
        ScriptsOfDirection(host_.profileId(), forward, tagOf(node).toInt(), editorText());
    // Without the other scripts the whole cannot be checked, so the save fails instead of storing
    // the text unchecked. For a node not stored yet, the empty tag converted to 0 above and
    // excluded nothing.
    if (!together) {
        return false;
    }
    if (const auto error = ScriptSyntaxError(*together)) {
        ShowMessage(*error, 64);
        return false;
    }
    return SaveScript();
}

bool ScriptEditorWindow::SaveScript() {
    QTreeWidgetItem* node = tvwScripts_->currentItem();
    if (node == nullptr || node->parent() == nullptr) {
        return false;
    }
    const bool forward = isForward(node);
    TransformationValues values;
    values.script = ToStoredNaming(StoredLineEnds(editorText()), forward);
    values.forDest = forward;
    values.function = ScriptFunctionName(node->text(0), forward);
    values.kind = 2;
    // Only a transformation towards the destination records a table and field; for the way back
    // both keep their defaults.
    if (forward) {
        values.table = lblDestTable_->text();
        values.field = node->text(0);
    }
    if (!tagOf(node).isEmpty()) {
        return host_.updateTransformation(tagOf(node).toInt(), values);
    }
    const qint32 id = host_.newTransformation(values);
    if (id == 0) {
        return false;
    }
    // From now on the node has an id, so the next save updates this record instead of creating a
    // second one.
    node->setData(0, kEditorTagRole, QString::number(id));
    // The relation row must learn the new id too. FillTree builds its list of referenced
    // transformations from these rows, and without the id the new script would count as an orphan
    // at the next rebuild.
    for (ProfileRelationRow& row : host_.relations()) {
        if (row.dest.compare(node->text(0), Qt::CaseInsensitive) == 0) {
            (forward ? row.idTransfDest : row.idTransf) = id;
            row.transf = true;
            break;
        }
    }
    return true;
}

void ScriptEditorWindow::cmdSaveScriptClick() {
    bool ruleFailed = false;
    if (SaveCurrentScript(ruleFailed)) {
        if (tvwScripts_->currentItem() != nullptr &&
            tvwScripts_->currentItem()->parent() != nullptr) {
            // The stored text becomes the new reference, so moving to another node or closing does
            // not ask about it again. A heading has no script, and its empty reference is kept.
            shownText_ = editorText();
        }
    } else if (!ruleFailed) {
        ShowMessage(editorVars("str3", QStringLiteral("Salvataggio falito")), 16);
    }
}

void ScriptEditorWindow::cmdCheckClick() {
    QTreeWidgetItem* node = tvwScripts_->currentItem();
    if (node == nullptr || node->parent() == nullptr) {
        return;
    }
    if (const auto refusal = CheckScriptRules(editorText(), node->text(0), isForward(node))) {
        ShowMessage(refusal->message, 64, refusal->windowTitle ? windowTitle() : QString());
        return;
    }
    // Only the shown text is parsed here, while a save parses it together with the direction's
    // other scripts. A script that passes this check can therefore still be refused when it is
    // saved.
    if (const auto error = ScriptSyntaxError(editorText())) {
        ShowMessage(*error, 64);
        return;
    }
    ShowMessage(editorVars("str1", QStringLiteral("Nessun errore trovato!")), 64);
}

// ---- The tools over the script box ----

ScriptSelection ScriptEditorWindow::boxSelection() const {
    const QTextCursor cursor = rtbScript_->textCursor();
    // Start and end come in text order whichever way the operator dragged, so the length is never
    // negative.
    return {editorText(), cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void ScriptEditorWindow::showSelection(const ScriptSelection& box) {
    // One edit of the whole text, so that a single undo takes it back.
    QTextCursor cursor = rtbScript_->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.insertText(box.text);
    // The first call sets both ends of the selection and the second moves only one, which leaves
    // box.length characters selected, or a bare caret when it is 0.
    cursor.setPosition(box.start);
    cursor.setPosition(box.start + box.length, QTextCursor::KeepAnchor);
    rtbScript_->setTextCursor(cursor);
    rtbScript_->setFocus();
}

void ScriptEditorWindow::indent() {
    showSelection(IndentLines(boxSelection()));
}

void ScriptEditorWindow::outdent() {
    showSelection(OutdentLines(boxSelection()));
}

void ScriptEditorWindow::insertText(const QString& text) {
    // Inserting an empty text would still replace the selection and so delete it.
    if (!text.isEmpty()) {
        showSelection(InsertAtCaret(boxSelection(), text));
    }
}

QString ScriptEditorWindow::chooseTextFile(bool save) {
    // A chooser that has been set takes the place of the file dialog. Either way an empty name
    // means that no file was chosen.
    if (textFileChooser_) {
        return textFileChooser_(save);
    }
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("commDialog"));
    dialog.setNameFilter(QStringLiteral("(*.txt)"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

void ScriptEditorWindow::saveToFile() {
    const QString name = chooseTextFile(true);
    if (name.isEmpty()) {
        return;
    }
    QFile file(name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The file is written as UTF-8, which is also how loadFromFile reads it.
        file.write(StoredLineEnds(editorText()).toUtf8());
    }
}

void ScriptEditorWindow::loadFromFile() {
    const QString name = chooseTextFile(false);
    QFile file(name);
    // The shown text is recoloured in any case; a loaded one counts as a change.
    setEditorText(!name.isEmpty() && file.open(QIODevice::ReadOnly)
                      ? QString::fromUtf8(file.readAll())
                      : editorText());
}

void ScriptEditorWindow::FillFunctions() {
    for (const CatalogueEntry& entry : FunctionCatalogue()) {
        auto* item = new QListWidgetItem(entry.name, lvwFunctions_);
        item->setData(Qt::UserRole, entry.text);
        item->setToolTip(entry.text);
    }
    for (const ProfileGridField& field : host_.destinationFields()) {
        new QListWidgetItem(field.name, lvwDestTransf_);
        // An item created with the list as its parent is appended to it, so the new entry is the
        // one at count() - 1.
        lvwDestTransf_->item(lvwDestTransf_->count() - 1)->setToolTip(field.name);
    }
    for (const ProfileGridField& field : host_.sourceFields()) {
        new QListWidgetItem(field.name, lvwSourceTransf_);
        lvwSourceTransf_->item(lvwSourceTransf_->count() - 1)->setToolTip(field.name);
    }
}

// ---- Closing ----

void ScriptEditorWindow::closeAsking() {
    if (scriptChanged() &&
        AskYesNo(editorVars("str4", QStringLiteral("Si desidera salvare il script?")), 32)) {
        bool ruleFailed = false;
        // A failed save keeps the window open with the text still in it. Answering no to the
        // question skips this block and closes without storing.
        if (!SaveCurrentScript(ruleFailed)) {
            if (!ruleFailed) {
                ShowMessage(editorVars("str3", QStringLiteral("Salvataggio falito")), 16);
            }
            return;
        }
    }
    // Once this is set, a further reject() passes straight through, so the operator is not asked a
    // second time.
    dropOnClose_ = true;
    QDialog::reject();
}

// Qt brings both the Escape key and the window's close button here, so neither gets past the
// question about unsaved text.
void ScriptEditorWindow::reject() {
    if (dropOnClose_) {
        QDialog::reject();
        return;
    }
    closeAsking();
}

bool ScriptEditorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == rtbScript_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool selected = rtbScript_->textCursor().hasSelection();
        const bool plain =
            (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
            Qt::NoModifier;
        // Without a selection both keys keep their usual effect in the box. With one, Tab would
        // replace the selected text and Backspace would delete it, so these presses are consumed
        // and shift the lines instead.
        if (selected && plain && key->key() == Qt::Key_Tab) {
            indent();
            return true;
        }
        if (selected && plain && key->key() == Qt::Key_Backspace) {
            outdent();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress &&
        (watched == lvwFunctions_ || watched == lvwDestTransf_ || watched == lvwSourceTransf_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) {
            return false;
        }
        // Enter does what a double click does, on the selected entry only.
        auto* list = static_cast<QListWidget*>(watched);
        const QList<QListWidgetItem*> selected = list->selectedItems();
        // The key is consumed even when no entry is selected, so that Enter does not travel on to
        // the dialog.
        if (!selected.isEmpty()) {
            emit list->itemDoubleClicked(selected.constFirst());
        }
        return true;
    }
    if (watched == tvwScripts_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The press is consumed so that the tree does not change its current item by itself.
        // NodeClick does that, after it has dealt with unsaved text, and may stay on the old node.
        // The position is relative to the viewport, as itemAt expects.
        if (QTreeWidgetItem* node = tvwScripts_->itemAt(mouse->position().toPoint())) {
            NodeClick(node);
            return true;
        }
        return false;
    }
    return layoutEvent(watched, event);
}

void InstallScriptEditor() {
    SetScriptEditorOpener([](QWidget* owner, ScriptEditorHost& host) {
        // The window lives on the stack and exec() returns only after it has closed, so the
        // reference to the host is needed no longer than this call.
        ScriptEditorWindow window(host, owner);
        window.ChooseStoredPane();
        window.SetData();
        window.exec();
        return true;
    });
}
