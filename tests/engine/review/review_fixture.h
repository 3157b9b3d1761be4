#pragma once

#include "tests/engine/end_to_end/sync_fixture.h"

// A sync "Articoli" of a source table whose columns each test chooses, against the
// reference site, with both sides read back as text.
class ReviewSync : public EndToEndTest {
  protected:
    // The source table (created by `create`, filled by `inserts`), the sync over it with
    // `key` as its primary key, and the empty web table.
    void makeSync(const QString& create, const QStringList& inserts, const QStringList& key) {
        const QString path = scratchPath(
            QStringLiteral("review-%1.db").arg(QUuid::createUuid().toString(QUuid::Id128)));
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
        source_ = open(path);
        sourceExec(create);
        for (const QString& insert : inserts) {
            sourceExec(insert);
        }
        gobjGruppi = std::make_unique<Gruppi>();
        gobjGruppi->Crea(QStringLiteral("Vendite"));
        FonteDati& fonte =
            gobjGruppi->Item(QStringLiteral("Vendite"))
                .FontiDati()
                .Crea(QStringLiteral("Negozio"), QStringLiteral("Vendite"),
                      QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path, {},
                      {}, false, {}, {}, {}, {}, {}, false);
        fonte.Specifiche().Crea(QStringLiteral("Articoli"), QStringLiteral("Negozio"),
                                QStringLiteral("SELECT * FROM Articoli"), 0, 1, 100, 0, false,
                                false, false);
        ASSERT_TRUE(sync().Verifica(false)) << ui_.log.toStdString();
        ASSERT_TRUE(sync().AggiungiIndice(key));
    }

    // Every row of a query, values joined by "|", Null as "~", ordered as the query says.
    static QStringList texts(const QSqlDatabase& db, const QString& select) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(select))
            << select.toStdString() << ": " << q.lastError().text().toStdString();
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i) {
                values << (q.value(i).isNull() ? QStringLiteral("~") : q.value(i).toString());
            }
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList local(const QString& select) { return texts(gcnnLocale->Database(), select); }
    QStringList remote(const QString& select) {
        return texts(QSqlDatabase::database(webConnection_), select);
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
