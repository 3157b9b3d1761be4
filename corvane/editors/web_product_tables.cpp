#include "corvane/editors/web_product_tables.h"

#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/web/attempt_loop.h"
#include "corvane/web/envelope.h"
#include "platform/ado/recordset.h"

std::optional<QList<WebProductTable>> LoadWebTables(int database) {
    using namespace corvane::web;
    AttemptPolicy policy =
        RetryingPolicy(WebText{"strmsg4", QStringLiteral("La richiesta del HTTP manca. Riprova?")},
                       WebText{"strmsg5", QStringLiteral("Errore HTTP")});
    policy.sendStatus = WebText{"strmsg1", QStringLiteral("Invia richiesta HTTP")};
    AttemptLoop loop(policy);
    const QByteArray body = FormBody().login(database).bytes();
    const QString url = ScriptUrl(QStringLiteral("/sync/zkGetTables.php"));
    const AttemptResult result = loop.run([&] { return SendHttpRequest(FormPost(url, body)); });
    std::optional<QList<WebProductTable>> tables;
    if (result.end == AttemptEnd::Answered && result.answer.status == 200) {
        tables = ParseWebProductTables(result.answer.body);
    }
    if (!tables) {
        SetStatusBar(QString(), 0);
    }
    return tables;
}

QStringList LoadParentSyncs() {
    QStringList syncs;
    try {
        platform::ado::Recordset rst;
        // The OR is kept together: a persons sync named zk_contacts is no parent.
        if (!gcnnLocale ||
            !rst.Open(QStringLiteral("Select id_oggetto from PRG_specifiche where "
                                     "(lower(ID_OGGetto) = 'zk_contacts' or lower(ID_OGGettoA) = "
                                     "'zk_contacts') AND lower(TipoSerie) = 'c' and "
                                     "instr(lower(stringasql),' as tsync') > 0"),
                      *gcnnLocale)) {
            throw std::runtime_error(rst.LastError().toStdString());
        }
        for (; !rst.Eof(); rst.MoveNext()) {
            syncs.append(rst.Value(0).toString());
        }
    } catch (const std::exception& error) {
        ShowMessage(QString::fromLocal8Bit(error.what()), 16);
        return {};
    }
    return syncs;
}
