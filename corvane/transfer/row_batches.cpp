/*
 * Works out batch sizes and builds the SQL text for sending many new rows at once; it runs nothing
 * itself. The caller fills a batch, goes row by row if two of its keys may meet, counts the keys
 * the table already holds, and only then inserts.
 */
#include "corvane/transfer/row_batches.h"

#include <QSet>
#include <algorithm>

int RowsPerBatch(qsizetype columns) {
    // With 12 columns 999 / 12 gives 83 rows; with 1 the cap of 500 holds; past 999 the quotient
    // is 0 and is raised to 1.
    const auto fit = kMostValuesPerStatement / std::max<qsizetype>(columns, 1);
    return static_cast<int>(std::clamp<qsizetype>(fit, 1, kMostRowsPerBatch));
}

int RowsPerArrayBatch(qsizetype keys) {
    return RowsPerBatch(keys);
}

QString MultiRowInsert(const QString& head, const QString& rowValues, qsizetype rows) {
    QString sql = head;
    sql.reserve(head.size() + (rowValues.size() + 2) * rows + 8);
    sql += QStringLiteral(" VALUES ");
    for (qsizetype i = 0; i < rows; ++i) {
        if (i > 0) {
            sql += QStringLiteral(", ");
        }
        sql += rowValues;
    }
    return sql;
}

QString CountPresentKeys(const QString& table, const QStringList& keys,
                         const std::vector<QVariantList>& keyRows, QVariantList& bound) {
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ");
    // `bound` is appended to in step with the marks, so the caller passes it empty, and `keyRows`
    // must hold at least one key.
    if (keys.size() == 1) {
        QStringList marks;
        for (const QVariantList& key : keyRows) {
            marks << QStringLiteral("?");
            bound << key[0];
        }
        return sql + keys[0] + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    }
    QStringList rows;
    for (const QVariantList& key : keyRows) {
        QStringList terms;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            terms << keys[i] + QStringLiteral(" = ?");
            bound << key[i];
        }
        rows << QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    return sql + rows.join(QStringLiteral(" OR "));
}

namespace {

// A text as a case- and accent-blind collation with padded comparison sees it.
QString Loosened(const QString& text) {
    // Form D splits "é" into "e" and a combining mark, which the next step can then drop.
    QString folded = text.normalized(QString::NormalizationForm_D).toCaseFolded();
    folded.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    while (folded.endsWith(QLatin1Char(' '))) {
        folded.chop(1);
    }
    return folded;
}

}  // namespace

bool KeysMayMeet(const std::vector<QVariantList>& keyRows) {
    QSet<QString> seen;
    for (const QVariantList& key : keyRows) {
        QStringList parts;
        for (const QVariant& value : key) {
            parts << Loosened(value.toString());
        }
        // The separator keeps ("ab", "c") apart from ("a", "bc").
        const QString joined = parts.join(QChar(0x1F));
        if (seen.contains(joined)) {
            return true;
        }
        seen.insert(joined);
    }
    return false;
}
