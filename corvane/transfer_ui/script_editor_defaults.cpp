/*
 * Runs the default-value pane: two field lists, one per side of the transfer, each with a text box
 * and buttons that store or delete the default of the selected field. The handlers take a flag,
 * true for the destination, which picks the widgets as well as the connection and table the value
 * belongs to. Selecting a field loads its stored value. Saving refuses a field that a relation
 * already feeds, and otherwise stores the typed text as a literal built with the delimiters of
 * that side's connection.
 */
#include <QFrame>
#include <QLineEdit>
#include <QTreeWidget>

#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer_ui/default_values.h"
#include "corvane/transfer_ui/script_editor.h"

namespace {

QString defaultsVars(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("frmscript"), QStringLiteral("vars"),
                           QString::fromLatin1(key), italian);
}

// The delimiters of texts and dates of a stored connection; a single quote for both when it
// cannot be read.
struct Delimiters {
    QString text = QStringLiteral("'");
    QString date = QStringLiteral("'");
};

Delimiters delimitersOf(qint32 connection) {
    Delimiters delimiters;
    clsConnections stored;
    if (LoadStoredConnection(connection, stored)) {
        delimiters.text = stored.strSepString;
        delimiters.date = stored.strSepDate;
    }
    return delimiters;
}

}  // namespace

DefaultValueSide ScriptEditorWindow::defaultSide(bool destination) const {
    return {host_.profileId(),
            destination ? host_.destinationConnectionId() : host_.sourceConnectionId(),
            destination ? host_.destinationTable() : host_.sourceTable(), destination};
}

// Column 0 holds the field name and column 1 its type. showDefaultOf, saveDefault and
// deleteDefault read them back by these positions, so the order must stay.
void ScriptEditorWindow::FillTheListsWithDefaValues() {
    lvwDest_->clear();
    lvwSource_->clear();
    const auto fill = [this](QTreeWidget* list, const QList<ProfileGridField>& fields,
                             QStyle::StandardPixmap picture) {
        for (const ProfileGridField& field : fields) {
            auto* item = new QTreeWidgetItem(list, {field.name, field.genType, field.size});
            item->setIcon(0, style()->standardIcon(picture));
        }
    };
    fill(lvwDest_, host_.destinationFields(), QStyle::SP_ArrowRight);
    fill(lvwSource_, host_.sourceFields(), QStyle::SP_ArrowLeft);
}

void ScriptEditorWindow::optDefaultvalueClick() {
    // Done at the first showing only. For a one-way profile the source half is hidden and the
    // destination half centred: with a pane 800 wide and a frame 390 wide, it moves to x = 205.
    if (!defaultPaneShown_) {
        defaultPaneShown_ = true;
        if (!host_.carriesDataBack()) {
            fmSource_->hide();
            fmDest_->move((fmDefaultValue_->width() - fmDest_->width()) / 2, fmDest_->y());
        }
    }
    showPane(fmDefaultValue_);
    showDefaultOf(true);
    showDefaultOf(false);
}

void ScriptEditorWindow::showDefaultOf(bool destination) {
    QTreeWidget* list = destination ? lvwDest_ : lvwSource_;
    QLineEdit* text = destination ? txtDDef_ : txtSDef_;
    QTreeWidgetItem* item = list->currentItem();
    // With no field selected the text box keeps what it holds, which also lets
    // optDefaultvalueClick call this for both sides without checking the selection.
    if (item == nullptr) {
        return;
    }
    const DefaultValueSide side = defaultSide(destination);
    text->setText(
        OpenDefaultValue(side, item->text(0), item->text(1), delimitersOf(side.connection).text));
}

// True only when the value was stored. The connection's delimiters are read anew at each save,
// because the literal is written in that connection's syntax.
bool ScriptEditorWindow::saveDefault(bool destination) {
    QTreeWidget* list = destination ? lvwDest_ : lvwSource_;
    QLineEdit* text = destination ? txtDDef_ : txtSDef_;
    QTreeWidgetItem* item = list->currentItem();
    if (item == nullptr) {
        return false;
    }
    const QString field = item->text(0);
    const QString type = item->text(1);
    const DefaultValueSide side = defaultSide(destination);
    const Delimiters delimiters = delimitersOf(side.connection);
    text->setFocus();
    const bool fed = destination ? DestinationFieldIsFed(host_.relations(), field)
                                 : SourceFieldIsFed(host_.profileId(), host_.relations(), field);
    if (fed) {
        ShowMessage(
            defaultsVars("str9", QStringLiteral("Hai già impostato la sincronizzazione di questo "
                                                "campo. Prima cancellare/cambiare le "
                                                "impostazioni esistenti!")),
            64);
    }
    const auto literal = DefaultValueLiteral(type, text->text(), delimiters.text, delimiters.date);
    // A fed source field gets only the first message, even when its text is invalid too; a fed
    // destination field with invalid text gets both.
    if (!literal && (destination || !fed)) {
        ShowMessage(defaultsVars("str10", QStringLiteral("Dati invalidi !")), 64);
    }
    // Either refusal empties the box and stores nothing. Past this point the literal has a value,
    // so dereferencing it below is valid.
    if (fed || !literal) {
        text->clear();
        return false;
    }
    QString error;
    if (!SaveDefaultValue(side, field, *literal, error)) {
        ShowMessage(QStringLiteral("Corvane - ") +
                        (destination ? QStringLiteral("SaveDestDefaultValues:\n")
                                     : QStringLiteral("SaveSourceDefaultValues:\n")) +
                        error,
                    16);
        return false;
    }
    return true;
}

void ScriptEditorWindow::deleteDefault(bool destination) {
    QTreeWidget* list = destination ? lvwDest_ : lvwSource_;
    QTreeWidgetItem* item = list->currentItem();
    if (item == nullptr) {
        return;
    }
    const DefaultValueSide side = defaultSide(destination);
    QString error;
    if (!DeleteDefaultValue(side, item->text(0), error)) {
        ShowMessage(QStringLiteral("Corvane - ") +
                        (destination ? QStringLiteral("cmdDelDest_Click:\n")
                                     : QStringLiteral("cmdDelSource_Click:\n")) +
                        error,
                    16);
    }
    // Loaded again whether or not the deletion succeeded, so that the box shows what is stored
    // now.
    showDefaultOf(destination);
}
