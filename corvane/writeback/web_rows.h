#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

#include "corvane/writeback/row_statements.h"

class ServerSession;

// One web row of a write-back: its code ("A", "U", "D" in upper case) and its values in
// the order of the run's columns.
struct WebRow {
    QString status;
    QVariantList values;
    // Once a new or changed row has reached the source: the source row's values as the
    // local copy stores them (StoredSourceRow), when they could be read.
    std::optional<QVariantList> stored = std::nullopt;
    // Whether the local copy held a row of the key when the run read the web rows. A change
    // of a key it never held (a row the web added and changed before any run) is a new row.
    bool localCopyHeld = true;
    // The local copy holds several keys the web takes for the row's, none of them its own.
    bool severalInLocalCopy = false;
    // The key the web gave the row, when the local copy holds it under another spelling
    // that the web takes for the same (trailing blanks, letter case, accents): `values`
    // then hold the local copy's, the source's own.
    std::optional<QVariantList> webKey = std::nullopt;
    // A change the source's deletion of its row wins over: settled as a deletion on both
    // sides, the web's row marked as changed.
    bool deletionStands = false;
    // A changed row written one statement per row: the source row's values in the same
    // form before its statement, and the columns the statement left as they were.
    std::optional<QVariantList> before = std::nullopt;
    QList<bool> leftAlone = {};
    // Once the row has reached the source: the columns the source made another value of
    // than the web's (a decimal rounded, a column a trigger fills), which the web is given
    // as it settles the row.
    QList<bool> sourceMade = {};
};

// The web rows' keys and values as the write-back's statements on the configuration
// database and the SQL Server store take them: the run, its reading of the web rows and
// their settlement share them.
namespace webrows {

// The key condition of a row with placeholders, the names as `nameOf` writes them.
template <typename NameOf>
QString keyPlaceholders(const QList<WriteBackColumn>& columns, NameOf nameOf) {
    QStringList terms;
    for (const WriteBackColumn& c : columns) {
        if (c.isKey) {
            terms.append(nameOf(c) + QStringLiteral(" = ?"));
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

// The key condition of a row with placeholders, the names as the local copy has them.
QString localKeyPlaceholders(const QList<WriteBackColumn>& columns);

QVariantList keyValues(const QList<WriteBackColumn>& columns, const WebRow& row);

// Two keys spelt alike, letter case and trailing blanks included.
bool sameKey(const QVariantList& a, const QVariantList& b);

// A value as it is bound: a source reached through its own driver takes dates as
// date-times; a Jet file keeps the stored text, which is its own form of a date.
QVariant bindable(const QVariant& value, platform::ado::DataType type, bool nativeDates);

bool execBound(QSqlQuery& query, const QString& sql, const QVariantList& values,
               const QList<platform::ado::DataType>& types, bool nativeDates);

// The key condition of a row with its values written in, for the store, which takes no
// bound values.
QString keyLiterals(const QList<WriteBackColumn>& columns, const WebRow& row);

// Whether a statement on the sync's tables runs on the SQL Server store: they are links
// there, and the copy of them in the configuration database is only their description.
bool reachesStore(const QString& sql);

std::unique_ptr<ServerSession> openStore(QString* error);

}  // namespace webrows
