#pragma once

#include "tests/engine/end_to_end/sync_fixture.h"
#include "tests/support/query_rows.h"

// A sync "Articoli" of a source table whose columns each test chooses, against the
// reference site, with both sides read back as text.
class ReviewSync : public EndToEndTest {
  protected:
    // The source table (created by `create`, filled by `inserts`), the sync over it with
    // `key` as its primary key, and the empty web table.
    void makeSync(const QString& create, const QStringList& inserts, const QStringList& key) {
        const QString path = createSource(QStringLiteral("review"));
        sourceExec(create);
        for (const QString& insert : inserts) {
            sourceExec(insert);
        }
        addSync(path, key);
    }

    // Every row of a query on the local copy or on the web table, as queryRows gives them.
    QStringList local(const QString& select) { return queryRows(gcnnLocale->Database(), select); }
    QStringList remote(const QString& select) {
        return queryRows(QSqlDatabase::database(webConnection_), select);
    }

    // A statement on the web table with bound values, as the web application would run it.
    void webBound(const QString& sql, const QVariantList& values) {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : values) {
            q.addBindValue(v);
        }
        ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
};
