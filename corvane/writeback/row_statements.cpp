/*
 * Builds the Select, Delete, Update and Insert statements for the rows of a source table, each
 * both with placeholders and with literals written out. A row's values run parallel to
 * context.columns, so a position found by keyPositions addresses the column and its value alike.
 * keyCondition supplies the where condition that the row read, the change and the deletion share;
 * writtenValue supplies the term for a column being written. Values are bound by position:
 * whatever adds a placeholder must append its value and type in the same order.
 */
#include "corvane/writeback/row_statements.h"

#include "corvane/shared/errors.h"
#include "corvane/writeback/web_form.h"

namespace {

// Drops the trailing separator the way the statements are assembled: trimmed, then the
// last character (the comma) cut.
QString dropLast(const QString& text) {
    const QString trimmed = text.trimmed();
    // The last character goes whatever it is, so the text has to end in its separator: "a = ?, "
    // gives "a = ?".
    return trimmed.left(trimmed.size() - 1);
}

// Gives the indexes of the key columns in column order and throws rather than return an empty
// list. Callers rely on that when they write a where clause or take first() of the result.
QList<int> keyPositions(const RowStatementContext& context) {
    QList<int> keys;
    for (int i = 0; i < context.columns.size(); ++i) {
        const QString upper = context.columns[i].webName.trimmed().toUpper();
        // Two names are refused as keys even when flagged; the trimmed upper-case form makes "
        // SyncStatus" match too.
        if (context.columns[i].isKey && upper != QLatin1String("SYNCDOVE") &&
            upper != QLatin1String("SYNCSTATUS")) {
            keys.append(i);
        }
    }
    if (keys.isEmpty()) {
        throw CorvaneError(1, QStringLiteral("GiveCriteria"),
                           QStringLiteral("I don't have primary key into table ") + context.table);
    }
    return keys;
}

// A where condition without the word "where". values and types hold one entry for each placeholder
// in sql, in its order; text is the same condition with nothing left to bind.
struct Condition {
    QString sql;
    QString text;
    QVariantList values;
    QList<platform::ado::DataType> types;
};

Condition keyCondition(const RowStatementContext& context, const QVariantList& values) {
    Condition c;
    bool first = true;
    for (const int i : keyPositions(context)) {
        const WriteBackColumn& column = context.columns[i];
        const QString name = context.style.columnName(column.sourceName);
        const QString head = first ? QString() : QStringLiteral(" and ");
        // A text key takes its comparison from exactKeyTerm, which may use more than one
        // placeholder; other types compare by a plain "=" with one.
        const ExactKeyTerm term = typeGroup(column.type) == TypeGroup::Text
                                      ? exactKeyTerm(context.keyCollation, column.sourceName, name)
                                      : ExactKeyTerm{name + QStringLiteral(" = ?"), 1};
        const QString literal = QuerySyntax(values.value(i), column.type, context.style);
        c.sql += head + term.sql;
        c.text += head + QString(term.sql).replace(u'?', literal);
        // The value is bound once per placeholder of the term: with binds at 2 it goes in twice,
        // or later values would land on the wrong marks.
        for (int bind = 0; bind < term.binds; ++bind) {
            c.values.append(values.value(i));
            c.types.append(column.type);
        }
        first = false;
    }
    // Default values enter both forms as literals and so add nothing to values or types. The AND
    // is written only when there is something to compare.
    const QString g = GiveMeCriteriaForDefaultValues(context.defaults, {}, context.style.dLeft,
                                                     context.style.dRight);
    if (!g.trimmed().isEmpty()) {
        c.sql += QStringLiteral(" AND ") + g;
        c.text += QStringLiteral(" AND ") + g;
    }
    return c;
}

// One value a statement writes into a column: what is bound, the term that stands for it in
// the statement and the literal the log shows.
struct WrittenValue {
    QVariant value;
    QString placeholder;
    QString literal;
};

WrittenValue writtenValue(const RowStatementContext& context, const WriteBackColumn& column,
                          const QVariant& value) {
    WrittenValue w{value, QStringLiteral("?"), {}};
    if (column.sourceType == QLatin1String("boolean") && !value.isNull() &&
        column.type != platform::ado::adBoolean) {
        // The web keeps a Boolean as a number (2 is as true as 1), which PostgreSQL refuses
        // for its Boolean; its words it takes whatever the column's type in the local copy.
        WriteBackColumn truth = column;
        truth.type = platform::ado::adBoolean;
        w.value =
            sourceFormOf(value, truth).toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    w.literal = QuerySyntax(w.value, column.type, context.style);
    if (column.sourceType == QLatin1String("money")) {
        // Money's text follows the server's monetary locale (an Italian server reads
        // "1234.5" as 12345): the amount goes through numeric, which every locale reads
        // alike and which takes every cent exactly.
        const QString through = QStringLiteral("CAST(CAST(%1 AS numeric) AS money)");
        // The mark and the literal get the same casts, and the mark remains a single one: "?"
        // turns into "CAST(CAST(? AS numeric) AS money)" with one value bound.
        w.placeholder = through.arg(w.placeholder);
        w.literal = through.arg(w.literal);
    }
    return w;
}

}  // namespace

QString GiveMeCriteriaForDefaultValues(const QStringList& columns, const QStringList& values,
                                       const QString& alias, bool brackets) {
    return GiveMeCriteriaForDefaultValues(columns, values, alias,
                                          brackets ? QStringLiteral("[") : QString(),
                                          brackets ? QStringLiteral("]") : QString());
}

// Values are pasted in as given, so they must arrive as finished SQL literals. Columns a, b, c
// with 1, an empty text and 'x', alias t and square brackets give "[t].[a] = 1  AND [t].[c] =
// 'x'". What one list has beyond the other's length is ignored.
QString GiveMeCriteriaForDefaultValues(const QStringList& columns, const QStringList& values,
                                       const QString& alias, const QString& open,
                                       const QString& close) {
    QString condition;
    for (int i = 0; i < columns.size() && i < values.size(); ++i) {
        // An empty value means no condition on that column, not a comparison with an empty text. A
        // skipped first column leaves no leading AND, because the test below looks at what has
        // been written.
        if (values[i].isEmpty()) {
            continue;
        }
        if (!condition.isEmpty()) {
            condition += QStringLiteral(" AND ");
        }
        if (!alias.isEmpty()) {
            condition += open + alias + close + QLatin1Char('.');
        }
        condition +=
            open + columns[i] + close + QStringLiteral(" = ") + values[i] + QLatin1Char(' ');
    }
    return condition.trimmed();
}

// Unlike keyCondition, this writes literals only, compares text keys by a plain "=" and adds no
// default values. Web names go in bare, source names through the style's columnName.
QString GiveCriteria(const RowStatementContext& context, const QVariantList& values, bool web) {
    QString terms;
    bool first = true;
    for (const int i : keyPositions(context)) {
        const WriteBackColumn& column = context.columns[i];
        const QString name = web ? column.webName : context.style.columnName(column.sourceName);
        terms += (first ? QString() : QStringLiteral(" and ")) + name + QStringLiteral(" = ") +
                 QuerySyntax(values.value(i), column.type, context.style);
        first = false;
    }
    return QStringLiteral(" where ") + terms;
}

RowStatement buildRowRead(const RowStatementContext& context, const QVariantList& values) {
    QStringList names;
    for (const WriteBackColumn& column : context.columns) {
        names.append(context.style.columnName(column.sourceName));
    }
    const Condition c = keyCondition(context, values);
    const QString head = QStringLiteral("Select ") + names.join(QStringLiteral(", ")) +
                         QStringLiteral(" from ") + context.table + QStringLiteral(" where ");
    RowStatement s;
    s.kind = QStringLiteral("S");
    s.sql = head + c.sql;
    s.text = head + c.text;
    s.values = c.values;
    s.types = c.types;
    return s;
}

RowStatement buildKeysRead(const RowStatementContext& context) {
    QStringList names;
    for (const int i : keyPositions(context)) {
        names.append(context.style.columnName(context.columns[i].sourceName));
    }
    RowStatement s;
    s.kind = QStringLiteral("S");
    s.sql = QStringLiteral("Select ") + names.join(QStringLiteral(", ")) +
            QStringLiteral(" from ") + context.table;
    s.text = s.sql;
    return s;
}

// Deletions and changes throw without a key; an addition never asks keyPositions. leaveOut may be
// shorter than the columns, as value(i) answers false past its end, and it matters to changes
// only.
RowStatement buildRowStatement(const RowStatementContext& context, const QString& kind,
                               const QVariantList& values, const QList<bool>& leaveOut) {
    RowStatement s;
    s.kind = kind;
    const QString& t = context.table;
    if (kind == QLatin1String("D")) {
        const Condition c = keyCondition(context, values);
        s.sql = QStringLiteral("Delete from ") + t + QStringLiteral(" where ") + c.sql;
        s.text = QStringLiteral("Delete from ") + t + QStringLiteral(" where ") + c.text;
        s.values = c.values;
        s.types = c.types;
    } else if (kind == QLatin1String("U")) {
        QString sql = QStringLiteral("Update ") + t + QStringLiteral(" Set ");
        QString text = sql;
        // A key is never written: the source keeps its own spelling of it (trailing blanks,
        // letter case), which the web's form of the key only matches.
        bool anySet = false;
        for (int i = 0; i < context.columns.size(); ++i) {
            const WriteBackColumn& column = context.columns[i];
            if (leaveOut.value(i) || column.isKey || column.sourceComputes) {
                continue;
            }
            const QString name = context.style.columnName(column.sourceName);
            const WrittenValue w = writtenValue(context, column, values.value(i));
            sql += name + QStringLiteral(" = ") + w.placeholder + QStringLiteral(", ");
            text += name + QStringLiteral(" = ") + w.literal + QStringLiteral(", ");
            s.values.append(w.value);
            s.types.append(column.type);
            anySet = true;
        }
        if (!anySet) {
            // Nothing to change: the first key set to itself, so that the statement still
            // finds (and counts) the row.
            const QString name =
                context.style.columnName(context.columns[keyPositions(context).first()].sourceName);
            sql += name + QStringLiteral(" = ") + name + QStringLiteral(", ");
            text += name + QStringLiteral(" = ") + name + QStringLiteral(", ");
        }
        const Condition c = keyCondition(context, values);
        s.sql = dropLast(sql) + QStringLiteral("  where ") + c.sql;
        s.text = dropLast(text) + QStringLiteral("  where ") + c.text;
        // Key values follow the Set values because the where clause follows the Set list: "Update
        // t Set b = ?  where a = ?" binds b's value first, then a's.
        s.values += c.values;
        s.types += c.types;
    } else if (kind == QLatin1String("A")) {
        QString names = QStringLiteral("Insert into ") + t + QStringLiteral(" (");
        QString marks, literals;
        for (int i = 0; i < context.columns.size(); ++i) {
            const WriteBackColumn& column = context.columns[i];
            // A new row leaves to the source what it computes, and what it fills with its
            // default where the web gave nothing and the source could hold no Null.
            if (column.sourceComputes || (column.sourceDefaultsNull && values.value(i).isNull())) {
                continue;
            }
            // Name, mark, literal, value and type are added together or, by the continue above,
            // not at all; that keeps the column list and the Values list equally long.
            const WrittenValue w = writtenValue(context, column, values.value(i));
            names += QLatin1Char(' ') + context.style.columnName(column.sourceName) +
                     QStringLiteral(", ");
            marks += w.placeholder + QStringLiteral(", ");
            literals += w.literal + QStringLiteral(", ");
            s.values.append(w.value);
            s.types.append(column.type);
        }
        names = dropLast(names);
        QStringList defaultNames, defaultValues;
        for (const DefaultValue& d : context.defaults) {
            if (!d.value.isEmpty()) {
                defaultNames.append(context.style.columnName(d.column));
                defaultValues.append(d.value);
            }
        }
        if (!defaultNames.isEmpty()) {
            names += QStringLiteral(", ") + defaultNames.join(QStringLiteral(", "));
        }
        const QString extra = defaultValues.isEmpty()
                                  ? QString()
                                  : QStringLiteral(", ") + defaultValues.join(QStringLiteral(", "));
        // Default values follow the bound ones as literals, in the order of their names. Columns a
        // and b with a default c of 3 give "Insert into t ( a,  b, c) Values (?, ?, 3)" and two
        // bound values.
        s.sql = names + QStringLiteral(") Values (") + dropLast(marks) + extra + QLatin1Char(')');
        s.text =
            names + QStringLiteral(") Values (") + dropLast(literals) + extra + QLatin1Char(')');
    } else {
        // Another code yields an empty kind and an empty sql, which is how a caller can tell that
        // nothing was built.
        s.kind.clear();
    }
    return s;
}
