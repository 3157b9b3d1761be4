#include "corvane/engine/shared_web_rows.h"

#include <QSqlError>
#include <QSqlQuery>

#include "corvane/engine/list_builders.h"
#include "corvane/engine/web_key_sql.h"

namespace {

struct SharedRowsFailure {
    QString text;
};

class SharedRowsStatements {
  public:
    explicit SharedRowsStatements(const QSqlDatabase& store) : query_(store) {}
    void run(const QString& statement) {
        if (!query_.exec(statement)) {
            throw SharedRowsFailure{query_.lastError().text() + QStringLiteral("\r\n") + statement};
        }
        query_.finish();
    }
    bool hasRows(const QString& table) {
        const QString statement =
            QStringLiteral("select 1 from ") + table + QStringLiteral(" limit 1");
        if (!query_.exec(statement)) {
            throw SharedRowsFailure{query_.lastError().text() + QStringLiteral("\r\n") + statement};
        }
        const bool any = query_.next();
        query_.finish();
        return any;
    }

  private:
    QSqlQuery query_;
};

// The key as the web compares it: each text column folded, any other as it is.
struct FoldedWebKey {
    QStringList terms;
    qsizetype firstText = -1;  // the first text column among them
};

FoldedWebKey webKeyOf(const ExplorationNames& names) {
    FoldedWebKey key;
    for (const QString& k : names.keys) {
        bool text = false;
        for (const SyncColumn& c : names.compared) {
            text = text || (c.name.compare(k, Qt::CaseInsensitive) == 0 && isTextType(c.type));
        }
        if (text && key.firstText < 0) {
            key.firstText = key.terms.size();
        }
        key.terms.append(text ? webKeyTerm(bracketName(k)) : bracketName(k));
    }
    return key;
}

}  // namespace

QString keepWebRowsStillNeeded(const QSqlDatabase& store, const ExplorationNames& names) {
    const FoldedWebKey key = webKeyOf(names);
    if (key.firstText < 0) {
        return {};
    }
    if (QString error; !ensureWebKeyFunction(store, &error)) {
        return error;
    }
    const QString t = bracketName(names.table);
    const QString keyList = key.terms.join(QStringLiteral(", "));
    QStringList named;
    for (qsizetype i = 0; i < key.terms.size(); ++i) {
        named.append(key.terms[i] + QStringLiteral(" as [k") + QString::number(i) + u']');
    }
    const QString firstColumn = bracketName(names.keys[key.firstText]);
    const QString firstFolded = QStringLiteral("[k") + QString::number(key.firstText) + u']';
    // A folded text has one byte a character and no trailing blanks: keys of another length
    // cannot meet those of `table`, and are not folded to find it out.
    auto meets = [&](const QString& table) {
        return QStringLiteral("case when length(rtrim(") + firstColumn +
               QStringLiteral(")) in (select length(") + firstFolded + QStringLiteral(") from ") +
               table + QStringLiteral(") then (") + keyList +
               QStringLiteral(") in (select * from ") + table + QStringLiteral(") else 0 end");
    };
    const QString gone =
        QStringLiteral("temp.") + bracketName(names.table + QStringLiteral("_gone_web_keys"));
    const QString shared =
        QStringLiteral("temp.") + bracketName(names.table + QStringLiteral("_shared_web_keys"));
    auto drop = [&] {
        QSqlQuery(store).exec(QStringLiteral("drop table if exists ") + gone);
        QSqlQuery(store).exec(QStringLiteral("drop table if exists ") + shared);
    };
    drop();
    SharedRowsStatements s(store);
    try {
        // Rows gone from the web: those the run deletes there, and those the web deleted
        // that the source no longer holds (a write-back removed them).
        s.run(QStringLiteral("create table ") + gone + QStringLiteral(" as select distinct ") +
              named.join(QStringLiteral(", ")) + QStringLiteral(" from ") + t +
              QStringLiteral(" where SyncStatus = 'D' or (SyncStatus = 'R' and not exists "
                             "(select 1 from ") +
              names.workTable + QStringLiteral(" where ") + sqliteKeyJoin(names) +
              QStringLiteral("))"));
        if (!s.hasRows(gone)) {
            drop();
            return {};
        }
        s.run(QStringLiteral("create table ") + shared + QStringLiteral(" as select distinct ") +
              named.join(QStringLiteral(", ")) + QStringLiteral(" from ") + t +
              QStringLiteral(" where SyncStatus not in ('D', 'R') and ") + meets(gone));
        if (s.hasRows(shared)) {
            s.run(QStringLiteral("update ") + t + QStringLiteral(" set SyncStatus = 'U' where ") +
                  QStringLiteral("SyncStatus in ('S', 'W') and ") + meets(shared));
            s.run(QStringLiteral("delete from ") + t +
                  QStringLiteral(" where SyncStatus = 'D' and ") + meets(shared));
        }
    } catch (const SharedRowsFailure& failure) {
        drop();
        return failure.text;
    }
    drop();
    return {};
}
