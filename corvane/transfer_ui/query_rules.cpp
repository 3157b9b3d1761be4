/*
 * Decides how SQL text typed by the operator is handled and runs it over an ADO connection.
 * ChangesRows() sorts the text: a changing statement belongs in RunChangingStatement(), which asks
 * before keeping its work, and other text in RunQuery(), which reads the whole result into memory.
 * The functions share no state, and the caller has to make that choice, since neither runner
 * checks the text itself.
 */
#include "corvane/transfer_ui/query_rules.h"

#include <QRegularExpression>
#include <QSet>

#include "corvane/model/gruppi.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

QStringList QueryDataSources() {
    QStringList names;
    if (!gobjGruppi) {
        return names;
    }
    for (const QString& group : gobjGruppi->Elenco()) {
        FontiDati& sources = gobjGruppi->Item(group).FontiDati();
        for (const QString& name : sources.Elenco()) {
            const FonteDati& source = sources.Item(name);
            if (source.StringaConnessione().trimmed().toLower() == QStringLiteral("generic")) {
                continue;
            }
            names.append(source.ID_Fonte());
        }
    }
    return names;
}

bool ChangesRows(const QString& sql) {
    // Line breaks and tabs count as blanks: a statement typed over several lines would
    // otherwise be opened as a query, and its change kept without the operator's Yes.
    static const QRegularExpression changing(QStringLiteral("(?:^|\\s)(?:delete|update|insert)\\s"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The word must stand alone: "select updated from t" does not match, because a letter follows
    // update. Quoted text is not told apart, so 'to delete now' inside a query does match.
    return changing.match(sql).hasMatch();
}

bool RunChangingStatement(platform::ado::Connection& connection, const QString& sql,
                          const std::function<bool(const QString& prompt)>& confirm,
                          QString* error) {
    if (!connection.BeginTrans()) {
        *error = connection.LastError();
        return false;
    }
    qint64 affected = 0;
    if (!connection.Execute(sql, &affected)) {
        *error = connection.LastError();
        connection.RollbackTrans();
        return false;
    }
    bool keep = affected < -1;
    if (affected >= 0) {
        // The statement has already run when the question appears, so the count is the real one
        // and the transaction stays open until the operator answers. A count of 0 is asked about
        // too.
        keep = confirm(QStringLiteral("This statement will affect ") + QString::number(affected) +
                       QStringLiteral(" record(s)! Continue?"));
    }
    if (keep ? !connection.CommitTrans() : !connection.RollbackTrans()) {
        *error = connection.LastError();
        return false;
    }
    // Declining is not an error: once the rollback has worked, the caller gets true.
    return true;
}

bool RunQuery(platform::ado::Connection& connection, const QString& sql, QueryResult& result,
              QString* error) {
    platform::ado::Recordset rs;
    if (!rs.Open(sql, connection)) {
        *error = rs.LastError();
        return false;
    }
    // Rows are gathered in a local result and handed over at the end, so a refused query leaves
    // the caller's earlier result untouched.
    QueryResult read;
    QSet<QString> keys;
    for (const auto& field : rs.Fields()) {
        const QString key = field.Name().toLower();
        if (keys.contains(key)) {
            *error = QStringLiteral("Two columns are named ") + field.Name();
            return false;
        }
        keys.insert(key);
        read.columns.append(field.Name());
    }
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList row;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            const QVariant value = rs.Value(i);
            row.append(value.isNull() ? QString() : value.toString());
        }
        read.rows.push_back(row);
    }
    result = std::move(read);
    return true;
}
