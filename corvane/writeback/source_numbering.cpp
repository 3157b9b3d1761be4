#include "corvane/writeback/source_numbering.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "corvane/shared/log.h"
#include "corvane/writeback/declared_columns.h"
#include "corvane/writeback/row_savepoint.h"

namespace {

struct Numbering {
    QString column;    // as the catalogue names it
    QString sequence;  // as PostgreSQL spells it, quoted where it must be
};

// The columns of the table the statements write (named as they name it, so that the same
// table is found) that draw their numbers from a sequence: one the column owns (a serial or
// identity column), or else one its default draws from with nextval() (a schema made by
// hand, whose sequence belongs to no column). The default's sequence is the one its
// expression depends on, as the catalogue records it, so no quoting of its name is read.
QList<Numbering> numberedColumns(const QSqlDatabase& source, const QString& table) {
    QList<Numbering> out;
    QSqlQuery query(source);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT a.attname, COALESCE(pg_get_serial_sequence(CAST(CAST(a.attrelid AS regclass) "
        "AS text), a.attname), (SELECT CAST(CAST(s.oid AS regclass) AS text) FROM pg_attrdef d "
        "JOIN pg_depend p ON p.classid = CAST('pg_attrdef' AS regclass) AND p.objid = d.oid AND "
        "p.refclassid = CAST('pg_class' AS regclass) JOIN pg_class s ON s.oid = p.refobjid AND "
        "s.relkind = 'S' WHERE d.adrelid = a.attrelid AND d.adnum = a.attnum AND "
        "pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%' ORDER BY s.oid LIMIT 1)) FROM "
        "pg_attribute a WHERE a.attrelid = to_regclass(CAST(? AS text)) AND a.attnum > 0 AND "
        "NOT a.attisdropped"));
    query.addBindValue(table);
    if (!query.exec()) {
        WriteLog(QStringLiteral("Corvane - MoveSourceNumberingPastWrittenRows: ") +
                 query.lastError().text());
        return out;
    }
    while (query.next()) {
        if (!query.value(1).isNull()) {
            out.append({query.value(0).toString(), query.value(1).toString()});
        }
    }
    return out;
}

}  // namespace

void MoveSourceNumberingPastWrittenRows(const QSqlDatabase& source, bool inTransaction,
                                        const RowStatementContext& context) {
    if (!IsPostgresSource(source)) {
        return;
    }
    for (const Numbering& numbering : numberedColumns(source, context.table)) {
        const WriteBackColumn* written = nullptr;
        for (const WriteBackColumn& c : context.columns) {
            if (!c.sourceComputes && c.sourceName.compare(numbering.column) == 0) {
                written = &c;
            }
        }
        if (written == nullptr) {
            continue;  // the statements never give this column a number
        }
        // The next number the sequence gives is past its last one, or its start when it
        // has given none: only a highest number at or past that moves it.
        const QString move =
            QStringLiteral(
                "SELECT setval(q.seqrelid, m.top) FROM pg_sequence q CROSS JOIN (SELECT "
                "max(%1) AS top FROM %2) m WHERE q.seqrelid = to_regclass(CAST(? AS text)) AND "
                "q.seqincrement > 0 AND m.top <= q.seqmax AND m.top >= "
                "COALESCE(pg_sequence_last_value(q.seqrelid) + 1, q.seqstart)")
                .arg(context.style.columnName(written->sourceName), context.table);
        RowSavepoint savepoint(source, inTransaction);
        QSqlQuery query(source);
        query.prepare(move);
        query.addBindValue(numbering.sequence);
        if (query.exec()) {
            query.finish();
            savepoint.keep();
        } else {
            WriteLog(QStringLiteral("Corvane - MoveSourceNumberingPastWrittenRows: ") +
                     query.lastError().text() + QStringLiteral("\r\n") + move);
            query.finish();
            savepoint.undo();
        }
    }
}
