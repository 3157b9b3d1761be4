/*
 * Lists the waiting orders of the local database in a dialog, shows the rows of the clicked one
 * and hands the ticked ones to ImportOrderIntoErp. The constructor builds the widgets and ends
 * with load(), which gets its query from GiveTheSqlForOrders; in mode 11 that call already enters
 * the confirmed orders, before the window can be shown. Order numbers travel as the text of column
 * 0, which FillGrid and cmdOk_Click turn back into numbers. Failures from both entry paths gather
 * in the shared importError flag, which the closing message reads.
 */
#include "util/orders_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "util/order_entry.h"
#include "util/util_state.h"

namespace util {
namespace {

// Compares names without regard to case, so "tbl_users" also finds a table the driver reports as
// tbl_Users.
bool tableExists(const QString& table) {
    return State().localConnection.tables().contains(table, Qt::CaseInsensitive);
}

QString caption(const char* object, const char* child, const char* italian) {
    return GetCaption(QStringLiteral("frmorders"), QString::fromLatin1(object),
                      QString::fromLatin1(child), QString::fromUtf8(italian));
}

// Opens with WHERE and closes with a blank, so further conditions can be appended as " AND ...". A
// row whose completed is NULL is left out, since in SQL a comparison with NULL is not true.
const QString kWaiting = QStringLiteral(
    " WHERE (tbl_orders_heads.SyncStatus='W') AND (tbl_orders_heads.completed<>'S') AND "
    "(tbl_orders_heads.numord=0) ");

// A minimal size the window springs back to (the design's 6000 by 4000 twips).
constexpr int kMinimumWidth = 400;
// At 15 twips a pixel, 6000 twips make 400 pixels and 4000 make 266.7, rounded up to 267.
constexpr int kMinimumHeight = 267;

}  // namespace

// Sets clientExists to true when the users table is found but does not reset it, so the caller
// must pass it in as false. The returned text is not run here, while the entering in mode 11 has
// finished by the time it comes back.
QString GiveTheSqlForOrders(bool& clientExists, const std::function<void(long)>& enter) {
    SharedState& state = State();
    QString q;
    if (tableExists(QStringLiteral("tbl_users"))) {
        clientExists = true;
        q = QStringLiteral(
                " SELECT tbl_orders_heads.Serie,tbl_orders_heads.tipork,tbl_orders_heads."
                "ordernumber, tbl_orders_heads.cust_code, tbl_orders_heads.order_Datetime,"
                "tbl_orders_heads.data_cons, tbl_Users.company  FROM tbl_orders_heads LEFT JOIN "
                "tbl_Users ON tbl_orders_heads.cust_code = tbl_Users.u_id ") +
            kWaiting;
    } else {
        // Without the users table the result has no company column, so load() consults
        // clientExists before asking for it.
        q = QStringLiteral(
                "select tbl_orders_heads.Serie,tbl_orders_heads.tipork,tbl_orders_heads."
                "ordernumber, tbl_orders_heads.cust_code, tbl_orders_heads.order_Datetime,"
                "tbl_orders_heads.data_cons from tbl_orders_heads") +
            kWaiting;
    }
    if (state.kindWriteBack == 11) {
        // Built from q before the next line narrows q; taken afterwards it would demand validate
        // '1' and '0' at once and match nothing. Rows with another value in validate are neither
        // entered here nor listed.
        const QString confirmed = q + QStringLiteral(" AND (tbl_orders_heads.validate = '1')");
        q += QStringLiteral(" AND (tbl_orders_heads.validate = '0')");
        // The confirmed orders are read whole before any is entered: entering one changes
        // the table the query reads.
        std::vector<long> orders;
        QSqlQuery query(state.localConnection);
        if (query.exec(confirmed)) {
            while (query.next()) {
                orders.push_back(
                    static_cast<long>(query.value(QStringLiteral("ordernumber")).toLongLong()));
            }
        }
        for (const long order : orders) {
            enter(order);
        }
    }
    return q;
}

// Both forms end with a blank and have no WHERE, so FillGrid can append its own. The LEFT JOIN
// keeps a row whose code has no match among the articles, with descr NULL.
QString GiveTheSqlForOrdersDetails(bool& articleExists) {
    if (tableExists(QStringLiteral("tbl_objects"))) {
        articleExists = true;
        return QStringLiteral(
            "SELECT tbl_orders_details.riga,tbl_orders_details.code,tbl_objects.Descr_short_obj "
            "as descr,tbl_orders_details.unit, tbl_orders_details.quantity, "
            "tbl_orders_details.price, tbl_orders_details.discount1, tbl_orders_details.discount2, "
            "tbl_orders_details.discount3, tbl_orders_details.discount4, "
            "tbl_orders_details.discount5 FROM tbl_orders_details  LEFT JOIN tbl_objects On "
            "tbl_orders_details.code = tbl_objects.code ");
    }
    return QStringLiteral(
        "SELECT tbl_orders_details.riga,tbl_orders_details.code, tbl_orders_details.unit,"
        "tbl_orders_details.quantity,tbl_orders_details.price,  tbl_orders_details.discount1, "
        "tbl_orders_details.discount2, tbl_orders_details.discount3, "
        "tbl_orders_details.discount4, tbl_orders_details.discount5 FROM tbl_orders_details ");
}

// The widgets start without a parent; the layouts installed on this dialog make them its children,
// which it then deletes. details_ sits in no layout, so it gets the dialog as parent directly.
// load() comes last because it fills the widgets and the model.
OrdersWindow::OrdersWindow(QWidget* parent)
    : QDialog(parent),
      lstOrders_(new QTreeWidget),
      lblDetails_(new QLabel(QStringLiteral("Order contain the following articles:"))),
      TDBDetails_(new QTableView),
      details_(new QSqlQueryModel(this)),
      cmdOK_(new QPushButton(QStringLiteral("&Syncronize orders to Business"))),
      cmdSelectAll_(new QPushButton(QStringLiteral("&Check all"))),
      cmdUnselectAll_(new QPushButton(QStringLiteral("&Uncheck all"))) {
    setObjectName(QStringLiteral("frmOrders"));
    setWindowTitle(QStringLiteral("Syncronize orders"));
    lstOrders_->setObjectName(QStringLiteral("lstOrders"));
    lstOrders_->setRootIsDecorated(false);
    // Each column as wide as its widest text: the dates show whole.
    lstOrders_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lblDetails_->setObjectName(QStringLiteral("lblDetails"));
    TDBDetails_->setObjectName(QStringLiteral("TDBDetails"));
    TDBDetails_->setModel(details_);
    TDBDetails_->verticalHeader()->hide();
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdSelectAll_->setObjectName(QStringLiteral("cmdSelectAll"));
    cmdUnselectAll_->setObjectName(QStringLiteral("cmdUnselectAll"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSelectAll_);
    buttons->addWidget(cmdUnselectAll_);
    buttons->addStretch();
    buttons->addWidget(cmdOK_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstOrders_, 1);
    layout->addWidget(lblDetails_);
    layout->addWidget(TDBDetails_, 1);
    layout->addLayout(buttons);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(760, 520);
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdSelectAll_, &QPushButton::clicked, this, [this] { cmdSelectAll_Click(); });
    connect(cmdUnselectAll_, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lstOrders_->topLevelItemCount(); ++i) {
            lstOrders_->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        }
    });
    connect(lstOrders_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { FillGrid(item->text(0)); });
    load();
}

OrdersWindow::~OrdersWindow() = default;

void OrdersWindow::load() {
    SharedState& state = State();
    bool clientExists = false;
    // The flag is raised but not cleared here, so a later success does not hide an earlier
    // failure.
    const QString q = GiveTheSqlForOrders(clientExists, [&state](long order) {
        if (!ImportOrderIntoErp(order)) {
            state.importError = true;
        }
    });
    if (state.kindWriteBack == 12) {
        silent_ = true;
    }
    // Returns after GiveTheSqlForOrders, so in mode 11 the confirmed orders are already entered,
    // but before the list is filled: cmdOk_Click then finds nothing ticked and just closes. Mode
    // 12 is not part of this test and goes on to fill the list.
    if (state.scheduler &&
        (state.kindWriteBack == 10 || state.kindWriteBack == 11 || state.kindWriteBack == 13)) {
        silent_ = true;
        return;
    }
    setWindowTitle(caption("frmorders", "1", "Sincronizza ordini"));
    cmdOK_->setText(caption("cmdok", "1", "Sincronizza ordini in Business"));
    cmdSelectAll_->setText(caption("cmdselectall", "1", "&Seleziona tutti"));
    cmdUnselectAll_->setText(caption("cmdunselectall", "1", "&Deseleziona tutti"));
    lblDetails_->setText(caption("lbldetails", "1", ""));
    // These labels follow the order of the texts given to each QTreeWidgetItem below, so the two
    // lists must change together. The order number has to stay first, because column 0 is read
    // back as the number.
    lstOrders_->setHeaderLabels(
        {caption("vars", "strcaption1", "Numero ordine"), QStringLiteral("Serie"),
         QStringLiteral("Tipork"), caption("vars", "strcaption2", "Codice cliente"),
         caption("vars", "strcaption4", "Nome cliente"), caption("vars", "strcaption3", "Data"),
         caption("vars", "strcaption7", "Data consegna")});
    QSqlQuery orders(state.localConnection);
    if (!orders.exec(q)) {
        state.host->message(orders.lastError().text(), 16, QStringLiteral("Util"));
        return;
    }
    while (orders.next()) {
        const auto text = [&orders](const char* column) {
            return orders.value(QString::fromLatin1(column)).toString();
        };
        const QVariant company =
            clientExists ? orders.value(QStringLiteral("company")) : QVariant();
        auto* item = new QTreeWidgetItem(
            lstOrders_, {text("ordernumber"), text("serie"), text("tipork"), text("cust_code"),
                         company.isNull() ? QString() : company.toString(), text("order_datetime"),
                         text("data_cons")});
        // Giving column 0 a check state is what makes its box appear. Rows start ticked, so
        // confirming at once enters the whole list.
        item->setCheckState(0, Qt::Checked);
    }
    if (lstOrders_->topLevelItemCount() > 0) {
        FillGrid(lstOrders_->topLevelItem(0)->text(0));
    }
}

void OrdersWindow::FillGrid(const QString& order) {
    bool articleExists = false;
    bool numeric = false;
    const long number = order.toLong(&numeric);
    QSqlQuery query(State().localConnection);
    query.prepare(GiveTheSqlForOrdersDetails(articleExists) +
                  QStringLiteral(" where ordernumber = ?"));
    query.addBindValue(numeric ? static_cast<qlonglong>(number) : 0);
    // A query that fails leaves the grid empty; the window goes on.
    query.exec();
    details_->setQuery(std::move(query));
    // Headings are matched by field name, not by position, because descr is there only with the
    // articles table: counting from 0, price is column 5 with it and column 4 without it, yet
    // takes the key "col5" both times.
    static const std::pair<const char*, const char*> keys[] = {
        {"riga", "col0"},      {"code", "col1"},      {"descr", "col2"},     {"unit", "col3"},
        {"quantity", "col4"},  {"price", "col5"},     {"discount1", "col6"}, {"discount2", "col7"},
        {"discount3", "col8"}, {"discount4", "col9"}, {"discount5", "col10"}};
    const QSqlRecord record = details_->record();
    for (int column = 0; column < record.count(); ++column) {
        for (const auto& [field, key] : keys) {
            if (record.fieldName(column).compare(QLatin1String(field), Qt::CaseInsensitive) == 0) {
                details_->setHeaderData(column, Qt::Horizontal, caption("vars", key, ""));
            }
        }
    }
}

void OrdersWindow::cmdSelectAll_Click() {
    for (int i = 0; i < lstOrders_->topLevelItemCount(); ++i) {
        lstOrders_->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
}

void OrdersWindow::cmdOk_Click() {
    SharedState& state = State();
    std::vector<long> ticked;
    for (int i = 0; i < lstOrders_->topLevelItemCount(); ++i) {
        if (lstOrders_->topLevelItem(i)->checkState(0) == Qt::Checked) {
            ticked.push_back(lstOrders_->topLevelItem(i)->text(0).toLong());
        }
    }
    if (ticked.empty()) {
        accept();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A failed order does not stop those after it. An ERP refusal returns true and sets
    // importError itself, so the message below goes by the flag and not by these return values; a
    // failure during load() counts there too.
    for (const long order : ticked) {
        if (!ImportOrderIntoErp(order)) {
            state.importError = true;
        }
    }
    QApplication::restoreOverrideCursor();
    if (!silent_) {
        state.host->message(
            state.importError ? caption("vars", "strmsg1", "Importazione non finita con successo!")
                              : caption("vars", "strmsg0", "Importazione finita con successo!"),
            64, QStringLiteral("Corvane"));
    }
    accept();
}

}  // namespace util
