#include "corvane/editors/field_chooser_list.h"

#include "corvane/shared/translation.h"

QList<ChooserRow> ChooserRows(const QList<SourceColumn>& columns) {
    QList<ChooserRow> rows;
    for (const SourceColumn& column : columns) {
        if (column.name == QLatin1String("SyncStatus") || !IsUsableColumnType(column.adoType)) {
            continue;
        }
        rows.append({column.name, GetTypeDescription(column.adoType),
                     column.definedSize == 0 ? QString() : QString::number(column.definedSize)});
    }
    return rows;
}

namespace {

// A plain name made of the name: every sign a name cannot hold bare as "_", and a leading
// "_" when it would start with a digit.
QString AliasOf(const QString& name) {
    QString alias;
    for (const QChar c : name) {
        alias += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' ? c : QChar(u'_');
    }
    if (alias.isEmpty() || alias[0].isDigit()) {
        alias.prepend(u'_');
    }
    return alias;
}

}  // namespace

QString ColumnListEntry(const QString& name, const QuoteMarks& marks) {
    if (IsPlainName(name)) {
        return name;
    }
    return QuotedName(name, marks) + QStringLiteral(" as ") + AliasOf(name);
}

QString ColumnListText(const QStringList& tickedNames, const QuoteMarks& marks) {
    QStringList entries;
    for (const QString& name : tickedNames) {
        entries.append(ColumnListEntry(name, marks));
    }
    return entries.join(u',');
}
