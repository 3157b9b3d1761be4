#pragma once

#include <gtest/gtest.h>

#include <QLatin1Char>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

// Every row of a query on `db`, its values joined by "|" and Null written as "~", in the
// order the query gives. A query that cannot run fails the test and gives no rows.
inline QStringList queryRows(const QSqlDatabase& db, const QString& select) {
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(select)) << select.toStdString() << ": "
                                << q.lastError().text().toStdString();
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
