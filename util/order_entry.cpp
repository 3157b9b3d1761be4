#include "util/order_entry.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "util/erp_automation.h"
#include "util/util_state.h"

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

struct EnteredOrder {
    long anno = 0;
    long numord = 0;
    // ERP row number and article code of each row.
    std::vector<std::pair<long, QString>> rows;
};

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
    QSqlQuery rows =
        run(erp,
            QStringLiteral("Select riga, codart from movord where tipork = 'R' and "
                           "serie = ? and anno = ? and numord = ? order by riga"),
            {series, static_cast<qlonglong>(entered.anno), static_cast<qlonglong>(entered.numord)});
    while (rows.next()) {
        entered.rows.emplace_back(static_cast<long>(rows.value(0).toLongLong()),
                                  rows.value(1).toString());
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
    if (value("data_cons").toDateTime().isValid()) {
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
    while (details.next()) {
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
        for (const ErpRow& row : document->Details()) {
            entered.rows.emplace_back(static_cast<long>(row.Riga.toLongLong()),
                                      row.CodArt.toString());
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

QString sqlText(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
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
        QString error;
        ExecWebSqlCmd(QStringLiteral("update tbl_orders_heads set numord = ") + number +
                          QStringLiteral(" , syncstatus = 'U' where ordernumber = ") + web,
                      error);
        ExecWebSqlCmd(QStringLiteral("update tbl_orders_details set numord = ") + number +
                          QStringLiteral(", syncstatus = 'U' where ordernumber = ") + web,
                      error);
        for (const auto& [riga, code] : entered.rows) {
            ExecWebSqlCmd(QStringLiteral("update tbl_orders_details set riga = ") +
                              QString::number(riga) + QStringLiteral(" where ordernumber = ") +
                              web + QStringLiteral(" and code = ") + sqlText(code),
                          error);
        }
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
