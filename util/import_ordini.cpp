/*
 * Runs the order import for the program and exports the C functions that create and delete the
 * import object. The setters store most values in the shared state, where the orders window and
 * the order entry find them, so they must be called before ShowImportForm. That method looks for
 * waiting orders in the local database and passes them to the window, shown or silent.
 */
#include "util/import_ordini.h"

#include <QLocale>
#include <QSqlQuery>
#include <QTime>

#include "util/orders_window.h"
#include "util/util_state.h"

namespace util {

ImportOrdiniImpl::~ImportOrdiniImpl() {
    // The host is only lent by the program, so the pointer is cleared and not deleted.
    State().host = nullptr;
    ReleaseErp();
}

void ImportOrdiniImpl::setLocalConnection(const QSqlDatabase& connection) {
    State().localConnection = connection;
}
void ImportOrdiniImpl::setOwnerXMLHTTP(Host* host) {
    State().host = host;
}
void ImportOrdiniImpl::setWebAddress(const QString& address) {
    State().webAddress = address;
}
void ImportOrdiniImpl::setWebAccount(const QString& account) {
    State().webAccount = account;
}
void ImportOrdiniImpl::setWebPasswd(const QString& password) {
    State().webPasswd = password;
}
void ImportOrdiniImpl::setLanguage(const QString& language) {
    State().language = language;
}
void ImportOrdiniImpl::setScheduler(bool scheduler) {
    scheduler_ = scheduler;
    State().scheduler = scheduler;
}
void ImportOrdiniImpl::setKindWriteBack(short kind) {
    kindWriteBack_ = kind;
    State().kindWriteBack = kind;
}

bool ImportOrdiniImpl::ShowImportForm() {
    SharedState& state = State();
    // Clears the mark of an earlier run; the order entry sets it again when the ERP refuses a
    // document.
    state.importError = false;
    if (state.host == nullptr) {
        return false;
    }
    QSqlQuery waiting(state.localConnection);
    // The order entry writes the ERP number into the local head last, so an order that was not
    // fully entered still has numord 0 and is found again.
    if (!waiting.exec(QStringLiteral("select * from tbl_orders_heads where syncstatus = 'W' and "
                                     "completed <> 'S' and numord = 0"))) {
        return false;
    }
    if (waiting.next()) {
        // Ends the open result before the window starts its own work.
        waiting.finish();
        OrdersWindow window;
        // The silent run uses the same handlers as the operator's clicks: select all, then OK,
        // without showing the window.
        if (silent_) {
            window.setSilent(true);
            window.cmdSelectAll_Click();
            window.cmdOk_Click();
        } else {
            window.exec();
        }
        return true;
    }
    if (!silent_) {
        state.host->message(GetCaption(QStringLiteral("frmorders"), QStringLiteral("vars"),
                                       QStringLiteral("strresult"),
                                       QStringLiteral("Nessun nuovo ordine nel database "
                                                      "E-Business alle")) +
                                QLatin1Char(' ') +
                                QLocale().toString(QTime::currentTime(), QLocale::LongFormat),
                            64, QStringLiteral("Corvane"));
    }
    return true;
}

}  // namespace util

extern "C" {

__attribute__((visibility("default"))) util::ImportOrdini* corvane_util_create(
    const char* classId) {
    if (classId == nullptr || QString::fromUtf8(classId).compare(QLatin1String("Util.ImportOrdini"),
                                                                 Qt::CaseInsensitive) != 0) {
        return nullptr;
    }
    return new util::ImportOrdiniImpl;
}

// The object is deleted inside the library that allocated it, while its code is still loaded. A
// null pointer does nothing.
__attribute__((visibility("default"))) void corvane_util_release(util::ImportOrdini* object) {
    delete object;
}
}
