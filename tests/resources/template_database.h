#pragma once

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>

#include <ostream>

#include <gtest/gtest.h>

#include "corvane/resources/templates.h"
#include "platform/jet/database.h"
#include "tests/support/scratch.h"

// How a Null value reads in rows().
inline const QString kNull = QStringLiteral("<Null>");

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            *os << ", ";
        PrintTo(list[i], os);
    }
    *os << '}';
}

// A fresh copy of one embedded template in the scratch folder, open with foreign keys on
// and the rest of what every connection to a configuration database gets.
class TemplateDatabase {
  public:
    explicit TemplateDatabase(resources::Template which)
        : path_(scratchPath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".mdb")) {
        QFile file(path_);
        const QByteArray bytes = resources::templateBytes(which);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            ADD_FAILURE() << "cannot write " << path_.toStdString();
        }
        file.close();
        QString error;
        database_ = platform::jet::Database::open(path_, &error);
        if (!database_.isOpen())
            ADD_FAILURE() << error.toStdString();
    }
    TemplateDatabase(const TemplateDatabase&) = delete;
    TemplateDatabase& operator=(const TemplateDatabase&) = delete;

    QSqlDatabase db() const { return database_.connection(); }

    // Runs a statement that must succeed; the test fails with the database's reason if not.
    void exec(const QString& statement) const {
        QSqlQuery query(db());
        if (!query.exec(statement)) {
            ADD_FAILURE() << statement.toStdString() << ": "
                          << query.lastError().text().toStdString();
        }
    }

    // The rows of a query, each as its column values in order, as text; Null reads kNull.
    QList<QStringList> rows(const QString& select) const {
        QSqlQuery query(db());
        QList<QStringList> result;
        if (!query.exec(select)) {
            ADD_FAILURE() << select.toStdString() << ": " << query.lastError().text().toStdString();
            return result;
        }
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); ++i) {
                row << (query.isNull(i) ? kNull : query.value(i).toString());
            }
            result << row;
        }
        return result;
    }

    // The first column of a query's rows, as text.
    QStringList column(const QString& select) const {
        QStringList values;
        for (const QStringList& row : rows(select))
            values << row.value(0);
        return values;
    }

  private:
    QString path_;
    platform::jet::Database database_;
};
