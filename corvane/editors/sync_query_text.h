#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The texts the database-sync editor builds from a source's tables and from the query an
// operator wrote: the SELECT of a table's usable columns, the SELECT of a chosen field list,
// the table a stored query reads, the explanation of a sync kind and the row limit.

// The identifier marks of a data source: what stands before and after a quoted name.
struct QuoteMarks {
    QString left = QStringLiteral("[");
    QString right = QStringLiteral("]");
};

// A column as a source's catalogue describes it.
struct SourceColumn {
    QString name;
    int adoType = 0;
    int definedSize = 0;
};

// The name between the marks; a closing mark inside the name is doubled, so that a name with
// a quote or a bracket still reads as one name.
QString QuotedName(const QString& name, const QuoteMarks& marks);

// The name without the marks around it ("[...]", "\"...\"" or "`...`"), a doubled closing
// mark inside made single again; any other name as it stands.
QString UnquotedName(const QString& name);

// Whether a name can stand bare in a statement: a letter or "_" first, then letters, digits
// and "_".
bool IsPlainName(const QString& name);

// The column type can travel with a sync: its caption is not the one of unusable types.
bool IsUsableColumnType(int adoType);

// "SELECT" followed, for each usable column, by a blank and the quoted name, columns joined by
// ", ", then " FROM " and the quoted table: SELECT [ID],  [Nome] FROM [Clienti].
QString TableQuery(const QString& table, const QList<SourceColumn>& columns,
                   const QuoteMarks& marks);

// "SELECT " + the field chooser's list + " FROM " + the table, quoted unless it is a plain
// name.
QString FieldChooserQuery(const QString& table, const QString& fieldList, const QuoteMarks& marks);

// The table a stored query reads, in capitals, as the editor positions its table list: the
// text after FROM, cut before the clause that follows it and before a line break, without
// its brackets. "" when the query has no FROM or names the placeholder "...".
QString TableNameOfQuery(const QString& query);

// The position in `tables` of the table the query reads (letter case aside), or -1.
int TablePositionOfQuery(const QString& query, const QStringList& tables);

// The message key that explains a sync kind (0 to 4) with a priority (0 local, 1 remote):
// "strt00" ... "strt21", "strt30", "strt40"; "" for no kind.
QString ExplanationKey(int syncType, int priority);

// The maximum number of rows as typed: a whole number from 0 up (0 means every row), blanks
// around it allowed; nullopt for anything else.
std::optional<qint32> ParseRowLimit(const QString& text);

// The query as stored and as edited say the same: equal once trimmed, letter case aside.
bool SameQueryText(const QString& before, const QString& after);

// The text reads rows and changes nothing: its first word is SELECT (or WITH), past blanks
// and opening parentheses.
bool IsSelectText(const QString& query);
