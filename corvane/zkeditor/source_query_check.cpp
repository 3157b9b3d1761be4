/*
 * Tests a source query in a fixed order and stops at the first problem. The query is first run
 * through ReadSourceColumns, so a text the source rejects never reaches the tests on its wording.
 * Those tests look for aliases and several tables in a one-line copy of the query, while
 * AreFieldsPrefixed gets it as typed. A sync type of 0 skips the write-back and alias rules but
 * not the prefix rules.
 */
#include "corvane/zkeditor/source_query_check.h"

#include <QRegularExpression>

#include "corvane/shared/translation.h"
#include "corvane/writeback/query_analysis.h"
#include "corvane/zkeditor/table_columns.h"

namespace {

QString CheckText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmzkdatabase"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

// The query as one line: a keyword at the start of a line is still a word between blanks.
QString OneLine(const QString& query) {
    QString text = query;
    text.replace(QRegularExpression(QStringLiteral("[\\r\\n\\t]")), QStringLiteral(" "));
    return text;
}

// Whether the from part starts with a list of tables ("from t1, t2 ...").
bool FromListsSeveralTables(const QString& line) {
    const qsizetype from = line.indexOf(QLatin1String(" from "), 0, Qt::CaseInsensitive);
    QString tables = from >= 0 ? line.mid(from + 6) : line.mid(5);
    // Blanks around the commas are removed so that a plain table list becomes a single word: "t1 ,
    // t2 where x" turns into "t1,t2 where x".
    while (tables.contains(QLatin1String(" ,"))) {
        tables.replace(QLatin1String(" ,"), QLatin1String(","));
        tables = tables.trimmed();
    }
    while (tables.contains(QLatin1String(", "))) {
        tables.replace(QLatin1String(", "), QLatin1String(","));
    }
    tables += QLatin1Char(' ');
    const qsizetype comma = tables.indexOf(QLatin1Char(','));
    // A comma ahead of the first blank means a list: "t1,t2 where" has them at 2 and 5, whereas in
    // "t1 where a in (1,2)" the blank at 2 comes first. The blank appended above keeps a bare
    // "t1,t2" from having no blank to compare with.
    return comma >= 0 && comma < tables.indexOf(QLatin1Char(' '));
}

}  // namespace

SourceQueryProblem CheckSourceQuery(const QString& query, const SourceQueryContext& context) {
    QString error;
    bool unreachable = false;
    const auto columns = ReadSourceColumns(context.connection, context.user, context.password,
                                           query, &error, &unreachable);
    if (!columns) {
        return {error, unreachable};
    }
    for (qsizetype i = 0; i < columns->size(); ++i) {
        if (columns->at(i).name.trimmed().isEmpty()) {
            return {CheckText("strmsg16", "Campo nomero ") + QLatin1Char(' ') +
                    QString::number(i + 1) + QLatin1Char(' ') +
                    CheckText("strmsg17", "non ha nome!")};
        }
    }
    const bool writesBack = context.syncType != 0;
    if (writesBack && context.withWriteBack) {
        QString connection = context.connection;
        if (!ICanSynchronizeBackThisQuerry(query, connection, false, false)) {
            // The text stays empty because the user has already been told; `alreadyShown` alone
            // makes ok() false.
            return {{}, false, true};
        }
    }
    const QString line = OneLine(query);
    if (writesBack && line.contains(QLatin1String(" as "), Qt::CaseInsensitive)) {
        return {CheckText("strmsg6",
                          "La query non può contenere la clausola 'As' per questo tipo di "
                          "sincronizzazione!")};
    }
    const char* prefixed =
        "I nomi dei campi selezionati devono essere prefissati dal nome della "
        "tabella a cui fanno capo!";
    if (line.contains(QLatin1String(" join "), Qt::CaseInsensitive) &&
        !AreFieldsPrefixed(query, context.quoting)) {
        return {CheckText("strmsg8", prefixed)};
    }
    if (FromListsSeveralTables(line) && !AreFieldsPrefixed(query, context.quoting)) {
        return {CheckText("strmsg9", prefixed)};
    }
    return {};
}
