/*
 * Builds and takes apart the short SQL texts of the sync editor by plain string work, with no
 * state but constant patterns. Queries are put together from quoted names; in the other direction
 * the table name is cut out of a query and matched against a list of tables. The remaining
 * functions classify or check single values and give an empty or negative answer when one does not
 * fit.
 */
#include "corvane/editors/sync_query_text.h"

#include <QRegularExpression>
#include <limits>

#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"

QString QuotedName(const QString& name, const QuoteMarks& marks) {
    QString inner = name;
    // Without a closing mark there is nothing to double. With "]" as the mark, the name a]b
    // becomes [a]]b].
    if (!marks.right.isEmpty()) {
        inner.replace(marks.right, marks.right + marks.right);
    }
    return marks.left + inner + marks.right;
}

QString UnquotedName(const QString& name) {
    for (const auto& [left, right] : {std::pair{u'[', u']'}, {u'"', u'"'}, {u'`', u'`'}}) {
        // At least two characters are needed, so that a lone quote is not taken for both marks of
        // a pair. [a]]b] comes back as a]b.
        if (name.size() >= 2 && name.front() == left && name.back() == right) {
            QString inner = name.mid(1, name.size() - 2);
            return inner.replace(QString(2, right), QString(1, right));
        }
    }
    return name;
}

bool IsPlainName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

bool IsUsableColumnType(int adoType) {
    return GetTypeDescription(adoType) != gstrFieldNonUtlizzabile;
}

QString TableQuery(const QString& table, const QList<SourceColumn>& columns,
                   const QuoteMarks& marks) {
    QStringList usable;
    for (const SourceColumn& column : columns) {
        if (IsUsableColumnType(column.adoType)) {
            // Each column brings its own leading blank after the ", ".
            usable.append(u' ' + QuotedName(column.name, marks));
        }
    }
    return QStringLiteral("SELECT") + usable.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           QuotedName(table, marks);
}

QString FieldChooserQuery(const QString& table, const QString& fieldList, const QuoteMarks& marks) {
    return QStringLiteral("SELECT ") + fieldList + QStringLiteral(" FROM ") +
           (IsPlainName(table) ? table : QuotedName(table, marks));
}

QString TableNameOfQuery(const QString& query) {
    // The search runs on capitals, so the returned name is in capitals too and has to be compared
    // that way.
    const QString text = query.toUpper();
    const qsizetype from = text.indexOf(QLatin1String("FROM"));
    if (from < 0) {
        return {};
    }
    // The separator after FROM, then the name.
    QString name = text.mid(from + 5);
    // Starting one character earlier keeps a bracket that stands right after FROM, as in FROM[MY
    // TABLE]; a blank in that place is trimmed below.
    if (name.contains(u' ')) {
        name = text.mid(from + 4);
    }
    if (!name.contains(u' ')) {
        if (name.startsWith(u'[')) {
            name = name.mid(1, name.size() - 2);
        }
    } else {
        name = name.trimmed();
        // Each clause cuts what the previous ones left, so their order here does not matter:
        // CLIENTI WHERE ID > 0 ORDER BY ID is first cut at ORDER, then at WHERE, and leaves
        // CLIENTI.
        for (const char* clause :
             {" GROUP ", " ORDER ", " WHERE ", " INNER ", " LEFT ", " RIGHT ", " UNION "}) {
            const qsizetype at = name.indexOf(QLatin1String(clause));
            if (at >= 0) {
                name.truncate(at);
            }
        }
        if (name.startsWith(u'[')) {
            name.remove(0, 1);
        }
        if (name.endsWith(u']')) {
            name.chop(1);
        }
    }
    const qsizetype lineBreak = name.indexOf(u'\r');
    if (lineBreak >= 0) {
        name.truncate(lineBreak);
    }
    // A name the editor quoted with the source's marks.
    name = UnquotedName(name);
    return name == QLatin1String("...") ? QString() : name;
}

int TablePositionOfQuery(const QString& query, const QStringList& tables) {
    const QString name = TableNameOfQuery(query);
    // Leaving here keeps a query without a table from matching an empty entry of the list.
    if (name.isEmpty()) {
        return -1;
    }
    for (int i = 0; i < tables.size(); ++i) {
        if (tables[i].toUpper() == name) {
            return i;
        }
    }
    return -1;
}

QString ExplanationKey(int syncType, int priority) {
    // These kinds have one text per priority, and a nonzero priority counts as 1: kind 2 with
    // priority 5 gives strt21.
    if (syncType >= 0 && syncType <= 2) {
        return QStringLiteral("strt%1%2").arg(syncType).arg(priority == 0 ? 0 : 1);
    }
    // These kinds have a single text, so the priority is ignored and the last digit is fixed.
    if (syncType == 3 || syncType == 4) {
        return QStringLiteral("strt") + QString::number(syncType) + u'0';
    }
    return {};
}

std::optional<qint32> ParseRowLimit(const QString& text) {
    // Ten digits are enough for 2147483647 and cannot overflow the 64-bit conversion; 9999999999
    // passes here and is refused by the range check below.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok || value > std::numeric_limits<qint32>::max()) {
        return std::nullopt;
    }
    return static_cast<qint32>(value);
}

bool SameQueryText(const QString& before, const QString& after) {
    return before.trimmed().toUpper() == after.trimmed().toUpper();
}

bool IsSelectText(const QString& query) {
    // The word boundary keeps a longer word such as SELECTED from matching.
    static const QRegularExpression select(QStringLiteral("^[\\s(]*(SELECT|WITH)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return select.match(query).hasMatch();
}
