/*
 * Gathers the new-sync wizard's choices from two sources: the site, whose answer to a posted login
 * is parsed by ParseWebProductTables, and the local configuration database, which is queried for
 * possible parent syncs. A failed fetch comes back as nullopt, a failed query as a message and an
 * empty list.
 */
#include "corvane/editors/web_product_tables.h"

#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/web/envelope.h"
#include "corvane/web/product_request.h"
#include "platform/ado/recordset.h"

std::optional<QList<WebProductTable>> LoadWebTables(int database) {
    using namespace corvane::web;
    QString error;
    const std::optional<QByteArray> answer = PostProductRequest(
        QStringLiteral("/sync/zkGetTables.php"), FormBody().login(database).bytes(), &error);
    std::optional<QList<WebProductTable>> tables;
    if (answer) {
        tables = ParseWebProductTables(*answer);
    }
    // This covers a request that got no answer as well as an answer that did not parse.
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
        // Syncs already read are dropped, so that part of a list is not offered.
        return {};
    }
    return syncs;
}
