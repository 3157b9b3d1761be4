/*
 * A dialog that shows a sync's default values in a two-column grid and keeps grid and list in
 * step. The constructor loads the list, or builds an empty one from the source's columns, and
 * fills the grid; each edit then goes through setValue, which accepts it into values_ or puts the
 * old text back. Nothing reaches the configuration until the save button writes the whole list.
 * Row i of the grid stands for field i of values_, so the rows must not be sorted or moved.
 */
#include "corvane/zkeditor/default_values_editor.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"

namespace {

QString Text(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmsoloprelievo"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

QString Caption(const char* object, const char* italian) {
    return TranslateString(QStringLiteral("frmsoloprelievo"), QString::fromLatin1(object),
                           QStringLiteral("1"), QString::fromUtf8(italian));
}

}  // namespace

frmSoloPrelievo::frmSoloPrelievo(const QString& syncId, const QList<LocalColumnInfo>& localColumns,
                                 std::function<bool(const QString&)> isMapped,
                                 std::function<void(const QString&)> unmap, QWidget* parent)
    : QDialog(parent),
      localColumns_(localColumns),
      isMapped_(std::move(isMapped)),
      unmap_(std::move(unmap)) {
    setObjectName(QStringLiteral("frmSoloPrelievo"));
    setWindowTitle(
        Caption("frmsoloprelievo", "Valori predefiniti per i campi della tabella locale"));
    auto* layout = new QVBoxLayout(this);
    lblExpl = new QLabel(this);
    lblExpl->setObjectName(QStringLiteral("lblExpl"));
    lblExpl->setWordWrap(true);
    lblExpl->setText(Caption(
        "lblexpl",
        "I valori predefiniti per i campi di tipo data ora oppure testo devono essere inclusi fra "
        "apici (Esempio: 'Valore predefinito'). Ci sono delle situazioni in cui i valori "
        "predefiniti  devono essere inclusi tramite altri separatori (Esempio: per i campi di "
        "tipo data ora dalle tabelle Access verrà utilizzato #21/01/2003# )."));
    TDBcampi = new QTableWidget(this);
    TDBcampi->setObjectName(QStringLiteral("TDBcampi"));
    TDBcampi->setColumnCount(2);
    TDBcampi->setHorizontalHeaderLabels(
        {Text("strmsg4", "Nome campo"), Text("strmsg5", "Valore predefinito")});
    TDBcampi->horizontalHeader()->setStretchLastSection(true);
    TDBcampi->verticalHeader()->hide();
    cmdSave = new QPushButton(Caption("cmdsave", "&Salva / Esci"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    layout->addWidget(lblExpl);
    layout->addWidget(TDBcampi);
    layout->addWidget(cmdSave);
    resize(560, 420);
    connect(cmdSave, &QPushButton::clicked, this, [this] { save(); });

    // The stored list when there is one, else every column of the source without a value.
    values_.load(syncId);
    // The notice goes in front of the usual explanation, which stays readable below it.
    if (values_.awaitsReview()) {
        lblExpl->setText(Text("strrifatta",
                              "La tabella dei valori predefiniti è stata creata di nuovo, vuota: "
                              "la scrittura indietro di questa sincronizzazione è ferma finché "
                              "non rimetti i valori che servono e salvi.") +
                         QStringLiteral("\n\n") + lblExpl->text());
    }
    if (values_.fields().isEmpty()) {
        // Only the list in memory is filled; these empty fields become stored rows once the user
        // saves, and from then on the stored list is shown instead.
        for (const LocalColumnInfo& column : localColumns_) {
            values_.set(column.name, QString());
        }
    }
    settingUp_ = true;
    // Counted from values_, not from localColumns_: a stored list may name other columns than the
    // source has now, and set merges names that differ only in case.
    TDBcampi->setRowCount(static_cast<int>(values_.fields().size()));
    for (int i = 0; i < values_.fields().size(); ++i) {
        auto* name = new QTableWidgetItem(values_.fields()[i].name);
        // The name must stay as loaded, because setValue reads it back from the cell to find the
        // field.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        TDBcampi->setItem(i, 0, name);
        TDBcampi->setItem(i, 1, new QTableWidgetItem(values_.fields()[i].value));
    }
    settingUp_ = false;
    // Connected after the grid is filled, so that only later changes arrive here. settingUp_ holds
    // back the changes setValue makes itself.
    connect(TDBcampi, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!settingUp_ && item->column() == 1) {
            setValue(item->row(), item->text());
        }
    });
}

// Returns true when the value was taken, false when the cell went back to the old one. Also usable
// without an edit in the grid, since it writes the accepted text into the cell itself.
bool frmSoloPrelievo::setValue(int row, const QString& value) {
    const QString field = TDBcampi->item(row, 0)->text();
    const QString old = values_.fields().at(row).value;
    const auto refuse = [&] {
        // setText emits itemChanged; without the flag, putting the old text back would call
        // setValue again from within itself.
        settingUp_ = true;
        TDBcampi->item(row, 1)->setText(old);
        settingUp_ = false;
        return false;
    };
    // A column is either fed by the web or given a default, so the user must agree to drop the
    // pairing. Emptying a value asks nothing. A caller that passes isMapped must pass unmap as
    // well, since it is called without a test.
    if (!value.isEmpty() && isMapped_ && isMapped_(field)) {
        if (!AskYesNo(Text("strmsg6", "Il campo ") + QStringLiteral(" '") + field +
                          QStringLiteral("' ") +
                          Text("strmsg7",
                               " è già impostato per essere sincronizzato con un campo "
                               "della tabella Web. Vuoi eliminare questa relazione?"),
                      kQuestionNoByDefault)) {
            return refuse();
        }
        unmap_(field);
    }
    // A field that is no longer among the source's columns keeps the kind Other, so its value is
    // taken unchecked.
    DefaultValueKind kind = DefaultValueKind::Other;
    for (const LocalColumnInfo& column : localColumns_) {
        if (column.name.compare(field, Qt::CaseInsensitive) == 0) {
            kind = DefaultValueKindOfType(column.type);
        }
    }
    const QString problem = CheckDefaultValue(kind, value);
    if (!problem.isEmpty()) {
        ShowMessage(problem, 64);
        return refuse();
    }
    settingUp_ = true;
    TDBcampi->item(row, 1)->setText(value);
    settingUp_ = false;
    // The name is already in the list, so set changes the value in place and grid rows and fields
    // stay aligned.
    values_.set(field, value);
    return true;
}

bool frmSoloPrelievo::save() {
    // Passing true marks the values as reviewed, which ends the wait of a write-back held up until
    // the user had seen them.
    const bool saved = values_.save(true);
    if (!saved) {
        ShowMessage(QStringLiteral("Salvataggio falito!"), 16);
    }
    accept();
    return saved;
}
