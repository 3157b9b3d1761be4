#include "corvane/ecommerce/frm_ecommerce.h"
#include "corvane/ecommerce/form_controls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/ecommerce/ecommerce_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/text_colouring.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/help_window.h"

namespace {

QString caption(const QString& key, const QString& italian) {
    return ecommerce_form::formCaption(QStringLiteral("frmecommerce"), key, italian);
}

using ecommerce_form::named;

const char kTagProperty[] = "tag";

QString helpDefault() {
    return QStringLiteral(
        "La modifica delle query utilizzate nella sincronizzazione E-commerce puo' essere eseguita "
        "solo se si "
        "rispettano le seguente regole:\r\n\t1)  non si deve aggiungere un nuovo campo nella query "
        "\r\n\t2)  non si "
        "deve cancellare un campo esistente \r\n\t3)  non si devono cambiare gli alias utilizzati "
        "\r\n\t4)  non si "
        "deve cambiare l'ordine attuale dei campi nella query \r\nSe una di queste regole non "
        "viene rispettata, la "
        "sincronizzazione non sarà eseguita con successo. Si possono solo aggiungere/modificare le "
        "clausole 'where' "
        "o aggiungere/modificare l'ordinamento dei dati.");
}

}  // namespace

frmECommerce::frmECommerce(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmECommerce"));
    auto* lblSYnc = named(new QLabel(QStringLiteral("E-commerce sync")), "lblSYnc");
    lvwSpec2_ = named(new QTreeWidget, "lvwSpec2");
    lvwSpec2_->setHeaderHidden(true);
    lvwSpec2_->setRootIsDecorated(false);
    auto* lblDescr =
        named(new QLabel(caption(QStringLiteral("lbldescr"),
                                 QStringLiteral("Query utilizzata nella sincronizzazione"))),
              "lblDescr");
    rtbSQL_ = named(new QPlainTextEdit, "rtbSQL");
    highlighter_ = new SqlHighlighter(rtbSQL_->document());
    auto* lblRead = named(
        new QLabel(caption(QStringLiteral("lblread"),
                           QStringLiteral("Before modifying the query used for synchronization, "
                                          "read the help"))),
        "lblRead");
    lblRead->setWordWrap(true);
    auto* cmdSave = named(
        new QPushButton(caption(QStringLiteral("cmdsave"), QStringLiteral("&Salva"))), "cmdSave");
    auto* cmdHelp = named(
        new QPushButton(caption(QStringLiteral("cmdhelp"), QStringLiteral("&Aiuto"))), "cmdHelp");
    auto* cmdExit = named(
        new QPushButton(caption(QStringLiteral("cmdexit"), QStringLiteral("&Esci"))), "cmdExit");

    auto* grid = new QGridLayout;
    grid->addWidget(lblSYnc, 0, 0);
    grid->addWidget(lblDescr, 0, 1);
    grid->addWidget(lvwSpec2_, 1, 0);
    grid->addWidget(rtbSQL_, 1, 1);
    grid->setColumnStretch(1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblRead, 1);
    buttons->addWidget(cmdHelp);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(760, 420);

    connect(lvwSpec2_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { showSync(item->text(0)); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);

    for (const QString& name : ECommerceSyncNames()) {
        new QTreeWidgetItem(lvwSpec2_, {name});
    }
    if (lvwSpec2_->topLevelItemCount() > 0) {
        lvwSpec2_->setCurrentItem(lvwSpec2_->topLevelItem(0));
        showSync(lvwSpec2_->topLevelItem(0)->text(0));
    }
    setWindowTitle(TranslateString(QStringLiteral("frmmain"), QStringLiteral("menu"),
                                   QStringLiteral("kFilter"),
                                   QStringLiteral("Aggiungi un filtro a un sync e-commerce")));
}

QString frmECommerce::shownSync() const {
    return rtbSQL_->property(kTagProperty).toString();
}

void frmECommerce::showSync(const QString& name) {
    try {
        if (const auto query = ECommerceSyncQuery(name)) {
            rtbSQL_->setPlainText(*query);
            rtbSQL_->setProperty(kTagProperty, name);
        }
    } catch (const CorvaneError& error) {
        ShowMessage(QStringLiteral("lvwSpec2_ItemClick:\r\n") + error.description, 16);
    }
}

void frmECommerce::cmdSave_Click() {
    const QuerySave outcome = SaveECommerceQuery(shownSync(), rtbSQL_->toPlainText());
    if (!outcome.message.isEmpty()) {
        ShowMessage(outcome.message, 64);
    }
    // A plain box, as the operator knows it: no icon, just the outcome.
    shellUi().showMessage(outcome.saved ? QStringLiteral("Salvataggio riuscito!")
                                        : QStringLiteral("Salvataggio non riuscito!"),
                          0, AppTitle());
}

void frmECommerce::cmdHelp_Click() {
    const QPushButton* cmdHelp = findChild<QPushButton*>(QStringLiteral("cmdHelp"));
    ShowHelp(this,
             TranslateString(QStringLiteral("frmECommerce"), QStringLiteral("vars"),
                             QStringLiteral("strhelp"), helpDefault()),
             cmdHelp->text());
}
