#pragma once

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "corvane/model/sql_server_store.h"

// The SQL Server store, played while installed: it keeps every statement sent to it, in
// order, and answers as the server would. It knows which tables exist (a drop of a missing
// one fails, a create of an existing one fails), and a BULK INSERT reads the file the
// statement names and refuses it, loading nothing, when a line does not end in the row end,
// has another count of fields than the table has columns, or leaves SyncStatus empty.
// Statements holding one of `refused` fail.
class RecordingStore {
  public:
    RecordingStore() {
        SetStoreStatementSinkForTesting([this](const QString& sql) { return answer(sql); });
    }
    ~RecordingStore() { SetStoreStatementSinkForTesting({}); }
    RecordingStore(const RecordingStore&) = delete;
    RecordingStore& operator=(const RecordingStore&) = delete;

    QStringList statements;
    QStringList refused;
    QHash<QString, int> columns;         // existing tables (lower case) → their column count
    QHash<QString, QStringList> loaded;  // table (lower case) → the lines loaded into it

  private:
    static QString tableOf(const QString& sql, const QString& lead) {
        const qsizetype start = sql.indexOf(lead, 0, Qt::CaseInsensitive);
        if (start < 0) {
            return {};
        }
        const qsizetype from = start + lead.size();
        return sql.mid(from, sql.indexOf(u']', from) - from).toLower();
    }

    bool answer(const QString& sql) {
        statements << sql;
        for (const QString& piece : refused) {
            if (sql.contains(piece)) {
                return false;
            }
        }
        if (sql.startsWith(QLatin1String("Drop table ["))) {
            return columns.remove(tableOf(sql, QStringLiteral("Drop table ["))) > 0;
        }
        if (sql.startsWith(QLatin1String("create table ["))) {
            const QString table = tableOf(sql, QStringLiteral("create table ["));
            if (columns.contains(table)) {
                return false;
            }
            columns.insert(table, int(sql.count(QLatin1String(", ["))) +
                                      (table.startsWith(QLatin1String("sync_")) ? 2 : 1));
            return true;
        }
        if (sql.startsWith(QLatin1String("BULK INSERT  ["))) {
            return bulkLoad(tableOf(sql, QStringLiteral("BULK INSERT  [")), sql);
        }
        return true;
    }

    bool bulkLoad(const QString& table, const QString& sql) {
        static const QRegularExpression from(QStringLiteral("FROM '((?:[^']|'')*)'"));
        const QRegularExpressionMatch path = from.match(sql);
        QFile file(path.captured(1).replace(QLatin1String("''"), QLatin1String("'")));
        if (!columns.contains(table) || !path.hasMatch() || !file.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QString text = QString::fromLatin1(file.readAll());
        QStringList lines = text.split(QStringLiteral("#$@\r\n"));
        if (lines.takeLast() != QString()) {
            return false;
        }
        for (const QString& line : lines) {
            const QStringList fields = line.split(QStringLiteral("~a.#%"));
            if (fields.size() != columns.value(table) || fields.first().isEmpty()) {
                return false;
            }
        }
        loaded[table] += lines;
        return true;
    }
};
