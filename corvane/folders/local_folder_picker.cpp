/*
 * Shows a dialog with a list of volume roots above a tree of folders, and hands back the chosen
 * path in Dir. Both a pick in the list and a path set from code go through chooseDrive, which
 * points the tree at the volume or disables it. OK relies on that enabled state and clears
 * WasCancel, while Cancel touches neither field.
 */
#include "corvane/folders/local_folder_picker.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"

namespace {

QString pickerText(const QString& object, const QString& key, const QString& italian) {
    return TranslateString(QStringLiteral("frmselectdir"), object, key, italian);
}

}  // namespace

frmSelectDir::frmSelectDir(QWidget* parent)
    : QDialog(parent),
      Drive1(new QComboBox(this)),
      Dir1(new QTreeView(this)),
      model_(new QFileSystemModel(this)),
      btnOK(new QPushButton(QStringLiteral("OK"), this)),
      btnCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("frmSelectDir"));
    setWindowTitle(pickerText(QStringLiteral("frmselectdir"), QStringLiteral("1"),
                              QStringLiteral("Selezione cartella")));
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Dir1->setObjectName(QStringLiteral("Dir1"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // In a dialog push buttons are auto-default and take Enter as a click, which would defeat
    // keyPressEvent below.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QStringLiteral("/"));
    Dir1->setModel(model_);
    // Column 0 holds the name; the model's other columns are hidden.
    for (int column = 1; column < model_->columnCount(); ++column) {
        Dir1->hideColumn(column);
    }
    Dir1->header()->hide();
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        roots.append(volume.rootPath());
    }
    roots.sort();
    // Several volumes can be mounted at one path, which is then offered once.
    roots.removeDuplicates();
    Drive1->addItems(roots);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Drive1);
    layout->addWidget(Dir1, 1);
    layout->addLayout(buttons);
    resize(380, 420);

    connect(Drive1, &QComboBox::textActivated, this, &frmSelectDir::chooseDrive);
    connect(btnOK, &QPushButton::clicked, this, &frmSelectDir::takeChoice);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it needs the model attached and the list of roots filled.
    setDirectory(QDir::currentPath());
}

// A blank path, or one that is not an existing folder, leaves the selection as it was.
void frmSelectDir::setDirectory(const QString& path) {
    const QFileInfo info(path.trimmed());
    if (path.trimmed().isEmpty() || !info.isDir()) {
        return;
    }
    const QString folder = info.absoluteFilePath();
    const QString root = QStorageInfo(folder).rootPath();
    // Setting the text from code does not emit textActivated, so chooseDrive is called directly.
    // It also selects the root, so the folder itself has to be selected after it.
    Drive1->setCurrentText(root);
    chooseDrive(root);
    const QModelIndex index = model_->index(folder);
    if (index.isValid()) {
        Dir1->setCurrentIndex(index);
        Dir1->scrollTo(index);
    }
}

void frmSelectDir::chooseDrive(const QString& root) {
    const QFileInfo info(root);
    // When the volume cannot be read, the tree keeps its earlier selection, and only its disabled
    // state stops takeChoice from accepting that.
    const bool readable = info.isDir() && info.isReadable() && QDir(root).isReadable();
    Dir1->setEnabled(readable);
    Dir1->setVisible(readable);
    if (readable) {
        // The view does not draw its root index as a row, so the parent is used to make the
        // volume's root visible and selectable. For "/home" the tree starts at "/" and shows the
        // sibling folders too; for "/" the parent is the invalid index, the model's top level.
        Dir1->setRootIndex(model_->index(root).parent());
        Dir1->setCurrentIndex(model_->index(root));
        Dir1->expand(model_->index(root));
    }
}

QString frmSelectDir::currentDirectory() const {
    // With nothing selected the path is empty, which takeChoice checks for.
    return model_->filePath(Dir1->currentIndex());
}

void frmSelectDir::takeChoice() {
    if (!Dir1->isEnabled() || currentDirectory().isEmpty()) {
        ShowMessage(pickerText(QStringLiteral("vars"), QStringLiteral("strmsg"),
                               QStringLiteral("Seleziona prima una cartella")),
                    64);
        return;
    }
    // Both fields are set before accept() so that whoever is told of the dialog's end finds them
    // ready.
    WasCancel = false;
    Dir = currentDirectory();
    accept();
}

void frmSelectDir::keyPressEvent(QKeyEvent* event) {
    // Enter moves on to the next control, as Tab does; it never closes the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    // Other keys keep their usual meaning, such as Escape to cancel.
    QDialog::keyPressEvent(event);
}
