#include "util/order_entry.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <vector>

#include "util/erp_automation.h"
#include "util/util_state.h"
#include "util/web_dates.h"

namespace util {
namespace {

std::function<std::unique_ptr<ErpApplication>()>& erpFactory() {
    static std::function<std::unique_ptr<ErpApplication>()> factory;
    return factory;
}

struct EntryFailure {
    QString description;
};

// The ERP gave no document: already shown, the entry ends with false.
struct NoDocument {};

QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        throw EntryFailure{query.lastError().text()};
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        throw EntryFailure{query.lastError().text()};
    }
    return query;
}

bool isZeroOrNull(const QVariant& value) {
    if (value.isNull()) {
        return true;
    }
    bool numeric = false;
    const double number = value.toString().trimmed().toDouble(&numeric);
    return numeric && number == 0;
}

// Makes the ERP's application object and its connection at the first order.
bool connectErp() {
    SharedState& state = State();
    if (state.erpApplication) {
        return true;
    }
    state.erpApplication = erpFactory()
                               ? erpFactory()()
                               : CreateErpApplication(QStringLiteral("xBsorGsor.clsApplication"));
    if (!state.erpApplication) {
        state.host->message(QStringLiteral("xBsorGsor dll is not corect register!"), 16,
                            QStringLiteral("Util"));
        state.importError = true;
        return false;
    }
    QSqlQuery source =
        run(state.localConnection,
            QStringLiteral("select  prg_fonti.* from prg_fonti inner join prg_specifiche on "
                           "prg_fonti.id_fonte = prg_specifiche.cod_fonte where "
                           "prg_specifiche.id_oggetto = 'tbl_orders_heads'"));
    if (!source.next()) {
        state.erpApplication.reset();
        throw EntryFailure{QStringLiteral("no data source of the sync tbl_orders_heads")};
    }
    const QString connection = source.value(QStringLiteral("stringa")).toString();
    QString error;
    state.erpConnection = state.host->openDatabase(connection, error);
    if (!state.erpConnection.isOpen()) {
        state.erpApplication.reset();
        throw EntryFailure{error};
    }
    state.erpApplication->ConnectionString = connection;
    if (connection.contains(QLatin1String("Provider=Microsoft.Jet"), Qt::CaseInsensitive)) {
        state.erpApplication->StrSubDataType = QStringLiteral("(Nessuno)");
    }
    state.erpApplication->Connect();
    return true;
}

// A web row of the order and the number the ERP gave the row made of it.
struct RowNumber {
    long web = 0;
    long erp = 0;
};

struct EnteredOrder {
    long anno = 0;
    long numord = 0;
    std::vector<RowNumber> rows;
};

// The web row numbers of the order's rows in the local copy, in the order the document's
// rows were made of them.
std::vector<long> webRowNumbers(long order) {
    QSqlQuery rows = run(State().localConnection,
                         QStringLiteral("select riga from tbl_orders_details where ordernumber = ? "
                                        "order by riga"),
                         {static_cast<qlonglong>(order)});
    std::vector<long> numbers;
    while (rows.next()) {
        numbers.push_back(static_cast<long>(rows.value(0).toLongLong()));
    }
    return numbers;
}

// The ERP's numbers of an order entered before (its link row exists).
bool enteredBefore(long order, const QString& series, EnteredOrder& entered) {
    const QSqlDatabase& erp = State().erpConnection;
    QSqlQuery link = run(erp,
                         QStringLiteral("Select anno, numOrd from expWebOrders where tipork = 'R' "
                                        "and serie = ? and WebOrder = ?"),
                         {series, static_cast<qlonglong>(order)});
    if (!link.next()) {
        return false;
    }
    entered.anno = static_cast<long>(link.value(0).toLongLong());
    entered.numord = static_cast<long>(link.value(1).toLongLong());
    // The document's rows were made of the local rows in this same order.
    const std::vector<long> web = webRowNumbers(order);
    QSqlQuery rows =
        run(erp,
            QStringLiteral("Select riga from movord where tipork = 'R' and "
                           "serie = ? and anno = ? and numord = ? order by riga"),
            {series, static_cast<qlonglong>(entered.anno), static_cast<qlonglong>(entered.numord)});
    for (const long webRow : web) {
        if (!rows.next()) {
            break;
        }
        entered.rows.push_back({webRow, static_cast<long>(rows.value(0).toLongLong())});
    }
    return true;
}

// Builds and saves the ERP document with its link rows in one transaction. False when the
// ERP refused the document (logged); throws on any other failure.
bool enterIntoErp(long order, const QString& series, const QSqlRecord& head,
                  EnteredOrder& entered) {
    SharedState& state = State();
    std::unique_ptr<ErpDocument> document = state.erpApplication->NewDocument(
        QStringLiteral("R"), series, head.value(QStringLiteral("anno")));
    if (!document) {
        state.host->message(QStringLiteral("I can not use xbsorgsor component!"), 16,
                            QStringLiteral("Util"));
        state.importError = true;
        throw NoDocument{};
    }
    const auto value = [&head](const char* name) { return head.value(QString::fromLatin1(name)); };
    document->Conto = value("cust_code");
    document->Datord = value("order_datetime");
    document->Listino = value("price_list");
    document->CodAgen = static_cast<qlonglong>(AgentCode(value("agent_code")));
    document->Scopag = value("payc_discount").isNull() ? QVariant(0) : value("payc_discount");
    document->Flspinc = QStringLiteral("S");
    if (WebDateTime(value("data_cons"))) {
        document->Datcons = value("data_cons");
    }
    document->Note = value("note");
    document->Coddest = value("coddest").isNull() ? QVariant(0) : value("coddest");
    document->Confermato = value("Validate").toString().trimmed() == QLatin1String("0")
                               ? QStringLiteral("N")
                               : QStringLiteral("S");
    if (!isZeroOrNull(value("code_payment"))) {
        document->Codpaga = value("code_payment");
    }
    QSqlQuery details = run(state.localConnection,
                            QStringLiteral("select * from tbl_orders_details where ordernumber = ? "
                                           "order by riga"),
                            {static_cast<qlonglong>(order)});
    std::vector<long> webRows;
    while (details.next()) {
        webRows.push_back(static_cast<long>(details.value(QStringLiteral("riga")).toLongLong()));
        document->AddInMovOrd();
        ErpRow& row = document->Details().back();
        row.Riga = details.value(QStringLiteral("riga"));
        row.CodArt = details.value(QStringLiteral("code"));
        row.Quant = details.value(QStringLiteral("quantity"));
        row.Perqta = 1;
        row.Prezzo = details.value(QStringLiteral("price"));
        for (int i = 0; i < 5; ++i) {
            row.Scont[static_cast<size_t>(i)] =
                details.value(QStringLiteral("discount%1").arg(i + 1));
        }
        row.Update();
    }

    QSqlDatabase erp = state.erpConnection;
    if (!erp.transaction()) {
        throw EntryFailure{erp.lastError().text()};
    }
    try {
        if (!document->SaveDocument()) {
            erp.rollback();
            state.host->log(QStringLiteral("Ord. %1: %2").arg(order).arg(document->lastError()));
            state.importError = true;
            return false;
        }
        entered.anno = document->Anno();
        entered.numord = document->Numord();
        run(erp,
            QStringLiteral("INSERT INTO expWebOrders(tipork, serie, anno, numOrd, WebOrder) "
                           "VALUES ('R', ?, ?, ?, ?)"),
            {series, static_cast<qlonglong>(entered.anno), static_cast<qlonglong>(entered.numord),
             static_cast<qlonglong>(order)});
        for (std::size_t i = 0; i < document->Details().size(); ++i) {
            const ErpRow& row = document->Details()[i];
            entered.rows.push_back({webRows[i], static_cast<long>(row.Riga.toLongLong())});
            run(erp,
                QStringLiteral("INSERT INTO expWebOrdDetails (tipOrk, serie, anno, numOrd, riga, "
                               "webOrder) VALUES ('R', ?, ?, ?, ?, ?)"),
                {series, static_cast<qlonglong>(entered.anno),
                 static_cast<qlonglong>(entered.numord), row.Riga, static_cast<qlonglong>(order)});
        }
        if (!erp.commit()) {
            throw EntryFailure{erp.lastError().text()};
        }
    } catch (...) {
        erp.rollback();
        throw;
    }
    return true;
}

// The statements that give each web row of the order its ERP row number. A row is found by
// its own key, the order and its web row number, as rows of one order may repeat an article.
// The key changes row by row and the web checks it at each one: rows moving down go first,
// from the lowest, then rows moving up, from the highest, so that no row takes a number
// another still holds. A row takes the ERP order number with its own row number, and only a
// row without it yet is renumbered: an entry stopped half-way and taken up again never
// renumbers a row twice.
QStringList rowNumberStatements(long order, long numord, std::vector<RowNumber> rows) {
    std::erase_if(rows, [](const RowNumber& row) { return row.erp == row.web; });
    std::sort(rows.begin(), rows.end(), [](const RowNumber& a, const RowNumber& b) {
        const bool aDown = a.erp < a.web;
        const bool bDown = b.erp < b.web;
        if (aDown != bDown) {
            return aDown;
        }
        return aDown ? a.web < b.web : a.web > b.web;
    });
    const QString number = QString::number(numord);
    QStringList statements;
    for (const RowNumber& row : rows) {
        statements << QStringLiteral("update tbl_orders_details set riga = ") +
                          QString::number(row.erp) + QStringLiteral(", numord = ") + number +
                          QStringLiteral(" where ordernumber = ") + QString::number(order) +
                          QStringLiteral(" and riga = ") + QString::number(row.web) +
                          QStringLiteral(" and (numord is null or numord <> ") + number +
                          QStringLiteral(")");
    }
    return statements;
}

}  // namespace

QString OrderSeries(const QVariant& serie) {
    const QString text = serie.isNull() ? QString() : serie.toString().trimmed().toUpper().left(2);
    return text.isEmpty() ? QStringLiteral("*") : text;
}

long AgentCode(const QVariant& agentCode) {
    bool numeric = false;
    const long long code = agentCode.toString().trimmed().toLongLong(&numeric);
    if (!numeric) {
        return 0;
    }
    const long long agent = code - 99990000LL;
    return agent >= 1 ? static_cast<long>(agent) : 0;
}

void SetErpFactoryForTesting(std::function<std::unique_ptr<ErpApplication>()> factory) {
    erpFactory() = std::move(factory);
}

bool ImportOrderIntoErp(long order) {
    SharedState& state = State();
    try {
        if (!connectErp()) {
            return false;
        }
        QSqlQuery headQuery =
            run(state.localConnection,
                QStringLiteral("select * from tbl_orders_heads where ordernumber = ?"),
                {static_cast<qlonglong>(order)});
        if (!headQuery.next()) {
            throw EntryFailure{QStringLiteral("the order is missing")};
        }
        const QSqlRecord head = headQuery.record();
        const QString series = OrderSeries(head.value(QStringLiteral("serie")));
        EnteredOrder entered;
        if (!enteredBefore(order, series, entered)) {
            try {
                if (!enterIntoErp(order, series, head, entered)) {
                    return true;
                }
            } catch (const NoDocument&) {
                return false;
            }
        }
        const QString number = QString::number(entered.numord);
        const QString web = QString::number(order);
        // The order's rows are marked changed in the site's own letter: on a version-5 site
        // the older one is a web application's.
        const QString changed = WebChangedMark();
        QString error;
        ExecWebSqlCmd(QStringLiteral("update tbl_orders_heads set numord = ") + number +
                          QStringLiteral(" , syncstatus = '") + changed +
                          QStringLiteral("' where ordernumber = ") + web,
                      error);
        for (const QString& statement : rowNumberStatements(order, entered.numord, entered.rows)) {
            ExecWebSqlCmd(statement, error);
        }
        ExecWebSqlCmd(QStringLiteral("update tbl_orders_details set numord = ") + number +
                          QStringLiteral(", syncstatus = '") + changed +
                          QStringLiteral("' where ordernumber = ") + web,
                      error);
        // The local copy last: until it knows the number the order stays waiting here.
        run(state.localConnection,
            QStringLiteral("Update tbl_orders_heads set numord = ? where ordernumber = ?"),
            {static_cast<qlonglong>(entered.numord), static_cast<qlonglong>(order)});
        run(state.localConnection,
            QStringLiteral("Update tbl_orders_details set numord = ? where ordernumber = ?"),
            {static_cast<qlonglong>(entered.numord), static_cast<qlonglong>(order)});
        return true;
    } catch (const EntryFailure& failure) {
        state.host->message(
            failure.description + QStringLiteral("\r\nOrd.") + QString::number(order), 16,
            QStringLiteral("Corvane"));
    } catch (const WebSqlError& failure) {
        state.host->message(
            failure.description + QStringLiteral("\r\nOrd.") + QString::number(order), 16,
            QStringLiteral("Corvane"));
    }
    return false;
}

}  // namespace util
