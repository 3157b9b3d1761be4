#include "corvane/writeback/query_analysis.h"

#include <QRegularExpression>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/log.h"
#include "corvane/shared/registry.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"

namespace {

// The query with every run of blanks, tabs and line breaks made one blank, padded with a
// blank at each end and in lower case: a keyword is then found wherever it stands.
QString SearchableQuery(const QString& query) {
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString text = query;
    text.replace(whitespace, QStringLiteral(" "));
    return QLatin1Char(' ') + text.toLower() + QLatin1Char(' ');
}

bool Refuse(const QString& object, const QString& child, const QString& form,
            const QString& italian, bool silent) {
    if (!silent) {
        ShowMessage(TranslateString(form, object, child, italian), 64);
    }
    return false;
}

bool RefuseQuery(bool silent) {
    return Refuse(
        QStringLiteral("vars"), QStringLiteral("strmsg5"), QStringLiteral("frmspecifica"),
        QStringLiteral("Questa query non può essere sincronizzata indietro sul server! Il "
                       "problema è la connessione al database oppure il tipo di query!"),
        silent);
}

// True when the text after FROM names more than one table. The clauses that may follow the
// table (and its alias) are cut off first, so a comma of ORDER BY does not count, while
// "from A a, B b" is a list however the aliases are written.
bool ReadsSeveralTables(const QString& searchable) {
    const qsizetype from = searchable.indexOf(QLatin1String(" from "));
    QString tables = from < 0 ? searchable : searchable.mid(from + 6);
    for (const char* clause : {" order by ", " where ", " having ", " group by "}) {
        const qsizetype at = tables.indexOf(QLatin1String(clause));
        if (at >= 0) {
            tables.truncate(at);
        }
    }
    return tables.contains(QLatin1Char(','));
}

}  // namespace

bool ICanSynchronizeBackThisQuerry(const QString& query, QString& connection, bool silent,
                                   bool allowAs) {
    CompactEquals(connection);
    if (connection.contains(QLatin1String("Provider=MSDASQL"), Qt::CaseInsensitive)) {
        QString direct = connection;
        QString oleDb;
        QString kind;
        GetConnStringFromDSN(direct, oleDb, kind);
        if (kind.isEmpty()) {
            if (!silent) {
                Refuse(
                    QStringLiteral("vars"), QStringLiteral("strmsg1"),
                    QStringLiteral("utilfunctions"),
                    QStringLiteral("Impossibile sincronizzare indietro sul server utilizzando il "
                                   "provider MSDASQL!"),
                    false);
                WriteLog(QStringLiteral(" - ICanSynchronizeBackThisQuerry: () (0)"));
            }
            return false;
        }
    }
    // Comments and string literals say nothing of what the query reads; a query whose one
    // table cannot be told for sure (a comment or quote left open, a sub-query) is refused.
    const std::optional<QString> code = QueryWithoutCommentsOrTexts(query);
    if (!code || GetTableFromQuery(query).isEmpty()) {
        return RefuseQuery(silent);
    }
    const QString searchable = SearchableQuery(*code);
    for (const char* keyword : {" union ", " join ", " group by ", " where "}) {
        if (searchable.contains(QLatin1String(keyword))) {
            return RefuseQuery(silent);
        }
    }
    if (!allowAs && searchable.contains(QLatin1String(" as "))) {
        return RefuseQuery(silent);
    }
    if (connection.contains(QLatin1String("Provider=Microsoft.Jet.Oledb.3"), Qt::CaseInsensitive)) {
        return Refuse(QStringLiteral("vars"), QStringLiteral("strmsg0"),
                      QStringLiteral("utilfunctions"),
                      QStringLiteral("Dovete collegare usando il provider Microsoft Jet OLE DB 4.0 "
                                     "alla base di dati di Access se desiderate sincronizzare "
                                     "indietro questa query!"),
                      silent);
    }
    if (ReadsSeveralTables(searchable)) {
        return RefuseQuery(silent);
    }
    return true;
}

QString GetFieldsFromQuery(const QString& query, bool keepBrackets) {
    return GetTableFromQuery(query, keepBrackets);
}
