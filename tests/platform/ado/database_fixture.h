#pragma once

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include "tests/support/qt_printing.h"
#include "tests/support/scratch.h"

// A fresh SQLite file made with plain SQLite statements, and the ADO strings that open it.
inline QString makeSqliteFile(const QString& name, const QStringList& statements) {
    const QString path = scratchPath(name);
    QFile::remove(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(path);
        if (!db.open()) {
            qFatal("cannot create %s", qPrintable(path));
        }
        QSqlQuery query(db);
        for (const QString& statement : statements) {
            if (!query.exec(statement)) {
                qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
            }
        }
    }
    QSqlDatabase::removeDatabase("fixture");
    return path;
}

// As the configuration stores it, with the separators of the original paths.
inline QString jetString(const QString& path) {
    QString windowsStyle = path;
    windowsStyle.replace('/', '\\');
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + windowsStyle +
           ";Persist Security Info=False";
}

inline QString sqliteOdbcString(const QString& path) {
    return "Driver=SQLite3;Database=" + path;
}
