/*
 * Checks when EnsureWebStateIndex sends the statement that adds the SyncStatus index. A local HTTP
 * server plays the site: it decodes and records the statement in each request, and answers those
 * starting with SHOW with the case's text, others with an empty one. The test then counts the
 * recorded ALTER TABLE statements.
 */
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "corvane/engine/web_state_index.h"
#include "tests/web/transport/local_http_server.h"
#include "tests/web/web_session.h"

namespace {

// The statement a request to do_sql_cmd carries.
QString statementOf(const ReceivedRequest& request) {
    // Percent escapes are undone before the base64, whose +, / and = may travel escaped.
    const QUrlQuery form(QString::fromLatin1(request.body));
    return QString::fromLatin1(QByteArray::fromBase64(
        form.queryItemValue(QStringLiteral("XMLDATA"), QUrl::FullyDecoded).toLatin1()));
}

TEST(WebStateIndex, IsAddedOnlyWhenTheSiteSaysTheTableHasNone) {
    struct Case {
        const char* what;
        const char* indexRows;  // the site's answer to the question
        bool added;
    };
    // Only "1" holds the ALTER back; an empty answer counts like "0".
    const Case cases[] = {
        {"the table has the index", "1", false},
        {"the table has none", "0", true},
        {"the site does not say", "", true},
    };
    RemoteSyncSettings sync;
    sync.local.ID_Specifica = QStringLiteral("Articoli");
    sync.SyncDatabase = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the server, whose handler appends to it by reference, so it outlives the
        // server.
        QStringList sent;
        LocalHttpServer site([&](const ReceivedRequest& request) {
            sent.append(statementOf(request));
            return ScriptedAnswer::envelope(QStringLiteral("0"),
                                            sent.last().startsWith(QLatin1String("SHOW"))
                                                ? QString::fromLatin1(c.indexRows)
                                                : QString());
        });
        WebSession session(site.address());
        EnsureWebStateIndex(sync, false);
        const QStringList alter =
            sent.filter(QStringLiteral("ALTER TABLE `Articoli` ADD INDEX `SyncStatus`"));
        EXPECT_EQ(alter.size(), c.added ? 1 : 0) << sent.join(u'\n').toStdString();
    }
}

}  // namespace
