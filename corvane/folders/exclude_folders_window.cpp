/*
 * Lets the operator edit the list of subfolders one folder sync leaves out. Loading fills the left
 * list from the disk and the right one from the store; the buttons then change only the right list
 * widget, which is itself the working copy, with no second list kept beside it. Nothing reaches
 * the store until save, which reads the names back out of the widget, replaces the stored list
 * and, for an existing folder sync, then clears the work tables. Cancelling simply drops the
 * edits.
 */
#include "corvane/folders/exclude_folders_window.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "corvane/folders/excluded_subfolders.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"

using namespace corvane::folders;

namespace {

QString caption(const char* object, const QString& italian) {
    return TranslateString(QStringLiteral("frmexcludefolders"), QString::fromLatin1(object),
                           QStringLiteral("1"), italian);
}

QListWidgetItem* folderItem(const QString& name) {
    // The item is made without a list; the addItem call that receives it takes ownership, so
    // callers must not delete it.
    auto* item = new QListWidgetItem(QApplication::style()->standardIcon(QStyle::SP_DirIcon), name);
    return item;
}

}  // namespace

frmExcludeFolders::frmExcludeFolders(const QString& strNomeCartella, const QString& strParentFolder,
                                     bool blnNew, QWidget* parent)
    : QDialog(parent),
      strNomeCartella_(strNomeCartella),
      strParentFolder_(strParentFolder),
      blnNew_(blnNew),
      lbl1(new QLabel(this)),
      lvwSub(new QListWidget(this)),
      lbl2(new QLabel(this)),
      lvwExcluded(new QListWidget(this)),
      lblNuova(new QLabel(this)),
      txtAltri(new QLineEdit(this)),
      cmdTo(new QPushButton(QStringLiteral("- >"), this)),
      cmdAltri(new QPushButton(QStringLiteral("- >"), this)),
      cmdFrom(new QPushButton(QStringLiteral("< -"), this)),
      cmdRemTutti(new QPushButton(QStringLiteral("<< -"), this)),
      cmdSave(new QPushButton(this)),
      cmdEsci(new QPushButton(this)) {
    setObjectName(QStringLiteral("frmExcludeFolders"));
    // Object names repeat the member names, so a widget can be found by name or addressed in a
    // style sheet. A new widget needs its own entry here.
    const std::pair<QWidget*, const char*> names[] = {
        {lbl1, "lbl1"},         {lvwSub, "lvwSub"},
        {lbl2, "lbl2"},         {lvwExcluded, "lvwExcluded"},
        {lblNuova, "lblNuova"}, {txtAltri, "txtAltri"},
        {cmdTo, "cmdTo"},       {cmdAltri, "cmdAltri"},
        {cmdFrom, "cmdFrom"},   {cmdRemTutti, "cmdRemTutti"},
        {cmdSave, "cmdSave"},   {cmdEsci, "cmdEsci"}};
    for (const auto& [widget, name] : names) {
        widget->setObjectName(QString::fromLatin1(name));
    }
    setWindowTitle(caption("frmexcludefolders",
                           QStringLiteral("Escludi sottocartelle dalla sincronizzazione")));
    lbl1->setText(caption("lbl1", QStringLiteral("Sottocartelle esistenti")));
    lbl2->setText(caption("lbl2", QStringLiteral("Sottocartelle escluse")));
    lblNuova->setText(caption("lblnuova", QStringLiteral("Altre cartelle")));
    cmdSave->setText(caption("cmdsave", QStringLiteral("&Salva \\ Aggiorna")));
    cmdEsci->setText(caption("cmdesci", QStringLiteral("&Annulla \\ Esci")));

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(cmdTo);
    moves->addWidget(cmdFrom);
    moves->addWidget(cmdRemTutti);
    moves->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(lbl1, 0, 0);
    grid->addWidget(lbl2, 0, 2);
    grid->addWidget(lvwSub, 1, 0);
    grid->addLayout(moves, 1, 1);
    // Spans rows 1 to 3, so the excluded names stand beside both the candidates and the field for
    // other names.
    grid->addWidget(lvwExcluded, 1, 2, 3, 1);
    grid->addWidget(lblNuova, 2, 0);
    grid->addWidget(txtAltri, 3, 0);
    grid->addWidget(cmdAltri, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdEsci);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(560, 360);

    connect(cmdTo, &QPushButton::clicked, this, [this] {
        // currentItem is null while nothing is current, and the click then does nothing. The
        // candidate stays in the left list, as only its text is passed on.
        if (QListWidgetItem* candidate = lvwSub->currentItem()) {
            addExcluded(candidate->text());
        }
    });
    connect(cmdAltri, &QPushButton::clicked, this, [this] {
        // Trimming serves only to ignore a blank entry. The text goes on as typed, so spaces
        // around a name become part of it.
        if (!txtAltri->text().trimmed().isEmpty()) {
            addExcluded(txtAltri->text());
        }
    });
    // Deleting a QListWidgetItem also takes it out of its list, and deleting null does nothing, so
    // no test for a current item is needed.
    connect(cmdFrom, &QPushButton::clicked, this, [this] { delete lvwExcluded->currentItem(); });
    connect(cmdRemTutti, &QPushButton::clicked, lvwExcluded, &QListWidget::clear);
    connect(cmdSave, &QPushButton::clicked, this, &frmExcludeFolders::save);
    connect(cmdEsci, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it fills the two lists, which must already exist and be laid out.
    Form_Load();
}

void frmExcludeFolders::Form_Load() {
    try {
        for (const QString& name : DirectSubfolders(strParentFolder_)) {
            lvwSub->addItem(folderItem(name));
        }
    } catch (const CorvaneError& error) {
        ShowMessage(error.description, 16);
        return;
    }
    try {
        for (const QString& name : ExcludedSubfolders(strNomeCartella_)) {
            lvwExcluded->addItem(folderItem(name));
        }
    } catch (const CorvaneError& error) {
        ShowMessage(QStringLiteral("OpenExcluded:\r\n") + error.description, 0);
    }
}

QStringList frmExcludeFolders::excludedNames() const {
    QStringList names;
    for (int row = 0; row < lvwExcluded->count(); ++row) {
        names.append(lvwExcluded->item(row)->text());
    }
    return names;
}

void frmExcludeFolders::addExcluded(const QString& name) {
    // The stored list and the scans that read it match names without regard to letter case.
    if (!excludedNames().contains(name, Qt::CaseInsensitive)) {
        lvwExcluded->addItem(folderItem(name));
    }
}

void frmExcludeFolders::save() {
    QString error;
    // The list must be stored first, because ApplyExcludedSubfolders takes its names from the
    // store and not from this window.
    if (!SaveExcludedSubfolders(strNomeCartella_, excludedNames(), error)) {
        // Nothing was stored: the operator corrects the list here.
        ShowMessage(QStringLiteral("SaveUpdate:\r\n") + error, 16);
        return;
    }
    // A folder sync still being created has no work tables to clear, so this step is left out for
    // it. For an existing one the list is already committed here: a failure is reported, yet the
    // window still closes as accepted.
    if (!blnNew_ && !ApplyExcludedSubfolders(strNomeCartella_, error)) {
        ShowMessage(QStringLiteral("ApplyChanges:\r\n") + error, 16);
    }
    accept();
}
