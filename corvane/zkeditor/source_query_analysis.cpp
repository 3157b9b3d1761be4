#include "corvane/zkeditor/source_query_analysis.h"

#include <algorithm>

#include "corvane/shared/translation.h"

namespace {

constexpr QChar kHidden = QLatin1Char('_');

QString AnalysisText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmzkdatabase"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

// Line breaks and tabs count as blanks; positions stay where they are.
QString Flatten(QString text) {
    for (QChar& c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            c = QLatin1Char(' ');
        }
    }
    return text;
}

// The text with the inside of every literal, quoted identifier and parenthesis hidden, so
// that searches for keywords and commas see only the statement's own level. Same length as
// the text; nullopt when a literal, a quote or a parenthesis is left open.
std::optional<QString> Mask(const QString& text, const SourceQuoting& quoting) {
    QString mask = text;
    const QChar stringQuote = quoting.string.isEmpty() ? QLatin1Char('\'') : quoting.string.front();
    const QChar left = quoting.left.isEmpty() ? QLatin1Char('[') : quoting.left.front();
    const QChar right = quoting.right.isEmpty() ? QLatin1Char(']') : quoting.right.front();
    int depth = 0;
    QChar closing;  // the character that ends the quoted part we are in, or null
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!closing.isNull()) {
            if (c == closing) {
                closing = QChar();
            } else {
                mask[i] = kHidden;
            }
            continue;
        }
        if (c == stringQuote) {
            closing = stringQuote;
        } else if (c == left) {
            closing = right;
        } else if (c == QLatin1Char('`') || c == QLatin1Char('"')) {
            closing = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            if (depth > 1) {
                mask[i] = kHidden;
            }
            continue;
        } else if (c == QLatin1Char(')')) {
            --depth;
            if (depth < 0) {
                return std::nullopt;
            }
            if (depth > 0) {
                mask[i] = kHidden;
            }
            continue;
        }
        if (depth > 0) {
            mask[i] = kHidden;
        }
    }
    if (depth != 0 || !closing.isNull()) {
        return std::nullopt;
    }
    return mask;
}

int Find(const QString& mask, const QString& what, int from = 0) {
    return mask.indexOf(what, from, Qt::CaseInsensitive);
}

int FindLast(const QString& mask, const QString& what) {
    return mask.lastIndexOf(what, -1, Qt::CaseInsensitive);
}

// The entries of a select list, cut at its own commas.
QStringList SplitEntries(const QString& list, const QString& mask) {
    QStringList entries;
    int start = 0;
    for (int i = 0; i <= mask.size(); ++i) {
        if (i == mask.size() || mask.at(i) == QLatin1Char(',')) {
            entries.append(list.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    return entries;
}

// A name without its identifier quotes, whichever kind the source uses.
QString Unquote(QString name, const SourceQuoting& quoting) {
    name = name.trimmed();
    const auto strip = [&name](const QString& open, const QString& close) {
        if (!open.isEmpty() && name.size() >= open.size() + close.size() && name.startsWith(open) &&
            name.endsWith(close)) {
            name = name.mid(open.size(), name.size() - open.size() - close.size());
            return true;
        }
        return false;
    };
    strip(quoting.left, quoting.right) || strip(QStringLiteral("["), QStringLiteral("]")) ||
        strip(QStringLiteral("`"), QStringLiteral("`")) ||
        strip(QStringLiteral("\""), QStringLiteral("\""));
    return name;
}

// A name between the source's identifier quotes; a closing quote inside it is doubled so the
// name cannot end the quoting early.
QString Quote(const QString& name, const SourceQuoting& quoting) {
    QString inner = name;
    if (!quoting.right.isEmpty()) {
        inner.replace(quoting.right, quoting.right + quoting.right);
    }
    return quoting.left + inner + quoting.right;
}

struct SelectParts {
    QString head;  // " Select " or " Select distinct "
    QString list;  // the select list
    QString from;  // from "from" to the end
};

std::optional<SelectParts> CutSelect(const QString& statement, const SourceQuoting& quoting,
                                     QString* error) {
    const auto mask = Mask(statement, quoting);
    if (!mask) {
        *error = AnalysisText("strquery3", "La query ha un apice o una parentesi non chiusi.");
        return std::nullopt;
    }
    const QString padded = QLatin1Char(' ') + *mask + QLatin1Char(' ');
    const int selectAt = Find(padded, QStringLiteral(" select "));
    if (selectAt < 0 || !padded.left(selectAt).trimmed().isEmpty()) {
        *error = AnalysisText("strquery1", "La query non comincia con Select.");
        return std::nullopt;
    }
    const int fromAt = Find(padded, QStringLiteral(" from "), selectAt + 7);
    if (fromAt < 0) {
        *error = AnalysisText("strquery2", "La query non ha una parte From.");
        return std::nullopt;
    }
    // Positions in `padded` are one past those in the statement.
    SelectParts parts;
    int listStart = selectAt + 7;
    const QString afterSelect = padded.mid(listStart).trimmed();
    parts.head = QStringLiteral(" Select ");
    if (afterSelect.startsWith(QLatin1String("distinct "), Qt::CaseInsensitive)) {
        parts.head = QStringLiteral(" Select distinct ");
        listStart = Find(padded, QStringLiteral("distinct "), listStart) + 9;
    }
    parts.list = statement.mid(listStart - 1, fromAt - listStart + 1).trimmed();
    parts.from = statement.mid(fromAt);
    return parts;
}

std::optional<QString> FindFieldSource(const QString& name, const QString& selectList,
                                       const SourceQuoting& quoting);

QString RebuildSelect(const SelectParts& parts, const QList<MappedColumn>& map,
                      const SourceQuoting& quoting) {
    QStringList columns;
    for (const MappedColumn& row : map) {
        if (row.localColumn.trimmed().isEmpty()) {
            continue;
        }
        // An entry of the operator's list is written as the operator wrote it; a column the
        // list does not name (as under "*") is a bare name of the source, which may hold
        // blanks or a reserved word: it goes in the source's own quotes, as the table does.
        const auto entry = FindFieldSource(row.localColumn, parts.list, quoting);
        const QString source = entry ? *entry : Quote(row.localColumn, quoting);
        const QString x = source.trimmed().toLower();
        const QString w = row.webColumn.trimmed().toLower();
        if (x == w) {
            columns.append(Quote(source, quoting));
        } else if (x == (quoting.left + w + quoting.right).toLower()) {
            columns.append(source);
        } else {
            columns.append(source + QStringLiteral(" As ") + Quote(row.webColumn, quoting));
        }
    }
    return parts.head + columns.join(QLatin1Char(',')) + QLatin1Char(' ') + parts.from;
}

}  // namespace

std::optional<AliasEntry> CheckAs(const QString& name, const QString& selectList,
                                  const SourceQuoting& quoting) {
    const QString list = Flatten(selectList);
    const auto mask = Mask(list, quoting);
    if (!mask) {
        return std::nullopt;
    }
    const QStringList entries = SplitEntries(list, *mask);
    const QStringList masks = SplitEntries(*mask, *mask);
    for (int i = 0; i < entries.size(); ++i) {
        const int as = FindLast(masks.at(i), QStringLiteral(" as "));
        if (as < 0) {
            continue;
        }
        if (Unquote(entries.at(i).mid(as + 4), quoting).compare(name, Qt::CaseInsensitive) != 0) {
            continue;
        }
        AliasEntry entry;
        entry.expression = entries.at(i).left(as).trimmed();
        const QString& e = entry.expression;
        for (const QString& mark : {quoting.string.isEmpty() ? QStringLiteral("'") : quoting.string,
                                    QStringLiteral("#")}) {
            if (e.size() >= 2 && e.startsWith(mark) && e.endsWith(mark)) {
                entry.isLiteral = true;
            }
        }
        return entry;
    }
    return std::nullopt;
}

namespace {

// The entry of the select list that delivers result column `name`; nullopt when the list
// does not name it.
std::optional<QString> FindFieldSource(const QString& name, const QString& selectList,
                                       const SourceQuoting& quoting) {
    if (const auto aliased = CheckAs(name, selectList, quoting)) {
        return aliased->expression;
    }
    const QString list = Flatten(selectList);
    const auto mask = Mask(list, quoting);
    if (!mask) {
        return std::nullopt;
    }
    const QStringList entries = SplitEntries(list, *mask);
    const QStringList masks = SplitEntries(*mask, *mask);
    for (int i = 0; i < entries.size(); ++i) {
        const QString& entryMask = masks.at(i);
        // Only a plain column reference, prefixed or not, delivers a column under its name.
        if (entryMask.isEmpty() || entryMask.contains(QLatin1Char(' ')) ||
            entryMask.contains(QLatin1Char('('))) {
            continue;
        }
        const int dot = entryMask.lastIndexOf(QLatin1Char('.'));
        const QString last = entries.at(i).mid(dot + 1);
        if (Unquote(last, quoting).compare(name, Qt::CaseInsensitive) == 0) {
            return entries.at(i);
        }
    }
    return std::nullopt;
}

}  // namespace

QString GetFieldSource(const QString& name, const QString& selectList,
                       const SourceQuoting& quoting) {
    return FindFieldSource(name, selectList, quoting).value_or(name);
}

ComposedQuery ComposeSql(const QString& query, const QList<MappedColumn>& map,
                         const SourceQuoting& quoting) {
    ComposedQuery result;
    const bool anyMapped = std::any_of(map.begin(), map.end(), [](const MappedColumn& row) {
        return !row.localColumn.trimmed().isEmpty();
    });
    if (!anyMapped) {
        result.error =
            AnalysisText("strquery4", "Nessuna colonna locale è associata a una colonna Web.");
        return result;
    }
    const QString text = Flatten(query);
    const auto mask = Mask(text, quoting);
    if (!mask) {
        result.error =
            AnalysisText("strquery3", "La query ha un apice o una parentesi non chiusi.");
        return result;
    }
    // The parts of a union, each with the separator that comes before it.
    struct Part {
        QString separator;
        QString statement;
    };
    QList<Part> parts;
    int start = 0;
    QString separator;
    for (int at = Find(*mask, QStringLiteral(" union ")); at >= 0;
         at = Find(*mask, QStringLiteral(" union "), at + 7)) {
        parts.append({separator, text.mid(start, at + 1 - start)});
        start = at + 7;
        separator = QStringLiteral(" UNION ");
        if (mask->mid(start, 4).compare(QLatin1String("all "), Qt::CaseInsensitive) == 0) {
            separator = QStringLiteral(" UNION ALL ");
            start += 3;
        }
    }
    parts.append({separator, text.mid(start)});
    for (const Part& part : parts) {
        const auto select = CutSelect(part.statement, quoting, &result.error);
        if (!select) {
            result.sql.clear();
            return result;
        }
        result.sql += part.separator + RebuildSelect(*select, map, quoting);
        if (parts.size() > 1) {
            result.sql += QStringLiteral("\r\n");
        }
    }
    return result;
}

bool AreFieldsPrefixed(const QString& query, const SourceQuoting& quoting) {
    QString error;
    const auto select = CutSelect(Flatten(query), quoting, &error);
    if (!select) {
        return false;
    }
    const auto mask = Mask(select->list, quoting);
    if (!mask) {
        return false;
    }
    const QStringList masks = SplitEntries(*mask, *mask);
    if (masks.size() == 1) {
        // An alias alone does not say which table a single entry comes from.
        return masks.front().contains(QLatin1Char('.'));
    }
    return std::all_of(masks.begin(), masks.end(), [](const QString& entry) {
        return entry.contains(QLatin1Char('.')) || Find(entry, QStringLiteral(" as ")) >= 0;
    });
}
