/*
 * Holds the state the import shares within a thread, looks up translated captions in the local
 * database and sends SQL statements to the web site. ExecWebSqlCmd has WebSqlBody encode the
 * statement, posts it through the host and reads the result from the XML answer. A failure ends in
 * one of two ways: false when the operator gives up on an unsent request, or a thrown WebSqlError.
 * The host must therefore be set before a statement is run.
 */
#include "util/util_state.h"

#include <QDomDocument>
#include <QSqlQuery>
#include <QUrl>

#include "platform/codec/cp1252.h"
#include "util/erp_automation.h"

namespace util {

// Made at a thread's first call and destroyed when that thread ends. Another thread sees its own
// fresh set, which suits QSqlDatabase, whose connections may be used only in the thread that
// created them.
SharedState& State() {
    thread_local SharedState state;
    return state;
}

void ReleaseErp() {
    SharedState& state = State();
    // reset() deletes the object, so ErpApplication must be a complete type here, not merely the
    // header's forward declaration.
    state.erpApplication.reset();
    state.erpConnection = QSqlDatabase();
}

QString GetCaption(const QString& form, const QString& object, const QString& child,
                   const QString& defaultText) {
    SharedState& state = State();
    if (!state.localConnection.isOpen()) {
        return defaultText;
    }
    QSqlQuery query(state.localConnection);
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("Select capt from translatestrings where nameform = ? and "
                       "objName = ? and childo = ? and Lang = ?"));
    query.addBindValue(form.toLower());
    query.addBindValue(object.toLower());
    query.addBindValue(child.toLower());
    query.addBindValue(state.language.toLower());
    // A stored caption that is empty but not NULL is returned as it stands; the default covers a
    // failed query, a missing row and NULL.
    if (!query.exec() || !query.next() || query.value(0).isNull()) {
        return defaultText;
    }
    return query.value(0).toString();
}

namespace {

// Windows-1252 percent-encoding: letters and digits stay, everything else is "%XX".
QString urlEncode(const QString& text) {
    QString out;
    for (const char byte : platform::toAnsi(text)) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += QLatin1Char(static_cast<char>(c));
        } else {
            // Only "%1" is the placeholder, so the first percent sign stays: "+" is byte 2B and
            // gives "%2B". Base64 text needs this for its "+", "/" and "=".
            out += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return out;
}

int databaseNumber() {
    QSqlQuery query(State().localConnection);
    if (!query.exec(QStringLiteral("SELECT * FROM PRG_Parametri WHERE ID_Proprietà='DB'")) ||
        !query.next()) {
        return 0;
    }
    bool numeric = false;
    const double value =
        query.value(QStringLiteral("Valore")).toString().trimmed().toDouble(&numeric);
    // The result is 0 or 1, not the stored number: "2" gives 1, while "0.5" is cut to 0 and gives
    // 0, as does text that is no number.
    return numeric && static_cast<long long>(value) != 0 ? 1 : 0;
}

[[noreturn]] void fail(const QString& text) {
    State().host->message(text, 16, QStringLiteral("Errore!"));
    throw WebSqlError{text};
}

}  // namespace

QString WebChangedMark() {
    const SharedState& state = State();
    if (state.host != nullptr) {
        const HttpAnswer answer = state.host->post(state.webAddress + QStringLiteral("/version"), {});
        const QString version = QString::fromUtf8(answer.body).trimmed();
        // The major version is compared as a number: "10.1" gives 10 and so "V", "4.9" gives 4 and
        // "U". Text without a leading number converts to 0 and also ends as "U".
        if (answer.sent && answer.status == 200 && version.section(u'.', 0, 0).toInt() >= 5) {
            return QStringLiteral("V");
        }
    }
    return QStringLiteral("U");
}

QByteArray WebSqlBody(const QString& sql) {
    const SharedState& state = State();
    const QString data = QString::fromLatin1(platform::toAnsi(sql).toBase64());
    return (QStringLiteral("XMLDATA=") + urlEncode(data) + QStringLiteral("&ACCOUNT=") +
            urlEncode(state.webAccount) + QStringLiteral("&PASSWD=") + urlEncode(state.webPasswd) +
            QStringLiteral("&DB=") + QString::number(databaseNumber()))
        .toLatin1();
}

bool ExecWebSqlCmd(const QString& sql, QString& error) {
    error.clear();
    SharedState& state = State();
    if (state.host == nullptr) {
        throw WebSqlError{QStringLiteral("no HTTP request object")};
    }
    const QByteArray body = WebSqlBody(sql);
    const QString url = state.webAddress + QStringLiteral("/sync/do_sql_cmd.php");
    HttpAnswer answer;
    for (int failures = 0;;) {
        state.host->processEvents();
        answer = state.host->post(url, body);
        if (answer.sent) {
            break;
        }
        ++failures;
        // The first six unsent attempts are repeated after a pause without asking; from the
        // seventh on, each further failure asks the operator. An answer with an error status
        // leaves the loop and is not retried.
        if (failures > 6 &&
            !state.host->askYesNo(
                GetCaption(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                           QStringLiteral("strmsg4"),
                           QStringLiteral("La richiesta del HTTP viene a mancare. Riprova ?")),
                GetCaption(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                           QStringLiteral("strmsg15"), QStringLiteral("Errore HTTP")))) {
            error = GetCaption(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                               QStringLiteral("strmsg3"), QStringLiteral("Errore riquesta HTTP"));
            state.host->message(error, 16, QStringLiteral("Errore!"));
            return false;
        }
        state.host->pause();
    }
    if (answer.status != 200) {
        fail(error = QStringLiteral("Errore HTTP : ") + answer.statusText);
    }
    QDomDocument document;
    const bool parsed = static_cast<bool>(document.setContent(answer.body));
    const QDomElement response =
        parsed ? document.elementsByTagName(QStringLiteral("response")).item(0).toElement()
               : QDomElement();
    const QDomElement number = response.firstChildElement(QStringLiteral("number"));
    const QDomElement description = response.firstChildElement(QStringLiteral("description"));
    // A null QDomElement yields null children, so this one test covers unparsable XML, a missing
    // response and a missing field.
    if (response.isNull() || number.isNull() || description.isNull()) {
        fail(error = QStringLiteral("Risposta HTTP invalida : ") + QString::fromUtf8(answer.body));
    }
    if (number.text().trimmed() == QLatin1String("0")) {
        return true;
    }
    fail(error = GetCaption(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                            QStringLiteral("strmsg2"), QStringLiteral("Errore Database Web : ")) +
                 description.text());
}

}  // namespace util
