/*
 * Lets the operator pick an ODBC data source or a database file and turns the choice into a
 * connection string. The optDsn/optFile pair decides which inputs are enabled, which one
 * connectionString() reads and whether Ok looks into the file. Ok is held back by an Access file
 * alone; an incomplete choice closes the window and comes out as "". PromptForConnectionString
 * runs the dialog and reads the string while the dialog object still exists.
 */
#include "corvane/editors/connection_builder.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "corvane/editors/data_source_rules.h"
#include "corvane/editors/form_captions.h"
#include "corvane/shared/registry.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/jet/database.h"

frmBuildConnection::frmBuildConnection(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBuildConnection"));
    setModal(true);
    setWindowTitle(QStringLiteral("Genera stringa di connessione"));
    optDsn = new QRadioButton(QStringLiteral("Origine dati ODBC"), this);
    optDsn->setObjectName(QStringLiteral("optDsn"));
    cboDsn = new QComboBox(this);
    cboDsn->setObjectName(QStringLiteral("cboDsn"));
    cboDsn->addItems(OdbcDataSourceNames());
    optFile = new QRadioButton(QStringLiteral("File di database"), this);
    optFile->setObjectName(QStringLiteral("optFile"));
    txtFile = new QLineEdit(this);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    cmdSfoglia = new QPushButton(QStringLiteral("&Sfoglia …"), this);
    cmdSfoglia->setObjectName(QStringLiteral("cmdSfoglia"));
    // A focused dialog button takes Enter unless autoDefault is off; with it off here and on
    // cmdAnnulla, Enter goes to cmdOk.
    cmdSfoglia->setAutoDefault(false);
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdAnnulla = new QPushButton(QStringLiteral("&Annulla"), this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(optDsn, 0, 0);
    grid->addWidget(cboDsn, 0, 1, 1, 2);
    grid->addWidget(optFile, 1, 0);
    grid->addWidget(txtFile, 1, 1);
    grid->addWidget(cmdSfoglia, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(480, 140);

    // Without a data source listed, the file is the only choice.
    (cboDsn->count() > 0 ? optDsn : optFile)->setChecked(true);
    optDsn->setEnabled(cboDsn->count() > 0);
    // The setChecked above ran before any signal was connected, so the first enabling is done by
    // hand.
    followChoice();
    // The two radio buttons share a parent and exclude each other, so optDsn toggles on either
    // choice and one connection is enough.
    connect(optDsn, &QRadioButton::toggled, this, [this] { followChoice(); });
    connect(cmdSfoglia, &QPushButton::clicked, this, [this] { browse(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        if (refuseAccessFile()) {
            return;
        }
        accept();
    });
    connect(cmdAnnulla, &QPushButton::clicked, this, [this] { reject(); });

    CaptionTargets targets;
    targets
        .add(QStringLiteral("frmbuildconnection"), [this](const QString& t) { setWindowTitle(t); })
        .add(QStringLiteral("optdsn"), [this](const QString& t) { optDsn->setText(t); })
        .add(QStringLiteral("optfile"), [this](const QString& t) { optFile->setText(t); })
        .add(QStringLiteral("cmdsfoglia"), [this](const QString& t) { cmdSfoglia->setText(t); })
        .add(QStringLiteral("cmdok"), [this](const QString& t) { cmdOk->setText(t); })
        .add(QStringLiteral("cmdannulla"), [this](const QString& t) { cmdAnnulla->setText(t); });
    TranslateCaptions(QStringLiteral("frmbuildconnection"), CaptionOrder::AsStored, targets);
}

void frmBuildConnection::followChoice() {
    cboDsn->setEnabled(optDsn->isChecked());
    txtFile->setEnabled(optFile->isChecked());
    cmdSfoglia->setEnabled(optFile->isChecked());
}

// Cancelling the file dialog gives an empty name, and the path already typed then stays.
void frmBuildConnection::browse() {
    const QString file = QFileDialog::getOpenFileName(
        this, optFile->text(), txtFile->text(),
        TranslateString(QStringLiteral("frmbuildconnection"), QStringLiteral("vars"),
                        QStringLiteral("strmsg0"),
                        QStringLiteral("File di database (*.db *.sqlite *.sqlite3 *.mdb)")));
    if (!file.isEmpty()) {
        txtFile->setText(file);
    }
}

bool frmBuildConnection::refuseAccessFile() {
    // Trimmed as in connectionString(), so the file examined is the one the string will name.
    const QString file = txtFile->text().trimmed();
    if (!optFile->isChecked() || file.isEmpty()) {
        return false;
    }
    // The file is only read here: opening it as a database would write into it (an empty
    // file gets a database's first page). A SQLite file, an empty one and one that is not
    // there are left to the connection, which tells what it finds.
    QFile read(file);
    // size() is 0 for a missing file as well as for an empty one. The literal is 16 bytes long,
    // the 15 characters of "SQLite format 3" and the NUL written after them, which is the mark a
    // SQLite 3 file starts with.
    if (read.size() == 0 || !read.open(QIODevice::ReadOnly) ||
        read.read(16) == QByteArrayLiteral("SQLite format 3\0")) {
        return false;
    }
    read.close();
    if (!platform::jet::isAccessDatabaseFile(file)) {
        return false;
    }
    // An Access file would only meet SQLite's "file is not a database" later on.
    ShowMessage(TranslateString(QStringLiteral("frmbuildconnection"), QStringLiteral("vars"),
                                QStringLiteral("straccess"),
                                QStringLiteral("Il file %1 è un database Access (.mdb/.accdb), "
                                               "che Corvane non legge: un file di database deve "
                                               "essere un file SQLite."))
                    .arg(file),
                64);
    return true;
}

// Reads the widgets as they stand, so it can be asked after the window has closed. A blank path
// counts as no choice: "  " trims to "" and no string is built.
QString frmBuildConnection::connectionString() const {
    if (optDsn->isChecked()) {
        return cboDsn->currentText().isEmpty() ? QString()
                                               : OdbcSourceConnectionString(cboDsn->currentText());
    }
    return txtFile->text().trimmed().isEmpty()
               ? QString()
               : DatabaseFileConnectionString(txtFile->text().trimmed());
}

// Cancelling and accepting an incomplete choice give the same "", so a caller can take "" as
// "leave everything as it is" but cannot tell the two apart.
QString PromptForConnectionString(QWidget* parent) {
    frmBuildConnection builder(parent);
    return builder.exec() == QDialog::Accepted ? builder.connectionString() : QString();
}
