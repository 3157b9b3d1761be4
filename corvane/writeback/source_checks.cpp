// The checks of the set-based write-back: the rows of the work table are tested against the
// source table's rules before anything is applied, and the rows that would break one are
// reported, marked and taken out.
#include <QSqlError>
#include <QSqlQuery>
#include <map>

#include "corvane/engine/key_cleanup.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/writeback/check_rules.h"
#include "corvane/writeback/set_writeback.h"
#include "corvane/writeback/web_form.h"

namespace {

QString checksText(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("clsback"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

QString modsync(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

QString checksBracket(const QString& name) {
    return QLatin1Char('[') + name + QLatin1Char(']');
}

const QString kCrLf = QStringLiteral("\r\n");
const QString kNewOrChanged = QStringLiteral(" IN ('A','U')");

// The start of an item of the file checks' report ("1) 2 record non hanno "), with the
// report's heading in front of its first item.
QString accessReportItem(const QString& report, int number, qsizetype rows) {
    QString item;
    if (report.trimmed().isEmpty()) {
        item = checksText("strmsg3", QStringLiteral("E impossibile aggiungere/modificare "
                                                    "determinati record WEB nella "
                                                    "tabella-sorgente Access perché:")) +
               kCrLf;
    }
    return item + QString::number(number) + QStringLiteral(") ") + QString::number(rows) +
           checksText("strmsg2", QStringLiteral(" record non hanno ")) + QLatin1Char(' ');
}

bool hasDefault(const QList<DefaultValue>& defaults, const QString& column) {
    for (const DefaultValue& d : defaults) {
        if (d.column.compare(column, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

QString clsBack::RetrivePKeysCondition(const QString& alias1, const QString& alias2) const {
    QStringList terms;
    auto add = [&](const QString& sourceName, const QString& webName) {
        if (hasDefault(context_.defaults, sourceName) || webName.isEmpty()) {
            return;
        }
        const QString source = alias1 + QStringLiteral(".[") + sourceName + QLatin1Char(']');
        const QString web = alias2 + QStringLiteral(".[") + webName + QLatin1Char(']');
        const bool text = std::any_of(
            context_.columns.begin(), context_.columns.end(), [&](const WriteBackColumn& c) {
                return c.webName == webName && typeGroup(c.type) == TypeGroup::Text;
            });
        // A text key reaches only the source row of its own spelling, whatever the
        // column's collation.
        terms.append(text ? exactKeyTerm(context_.keyCollation, sourceName, source, web).sql
                          : source + QStringLiteral(" = ") + web);
    };
    if (source_.primaryKey) {
        for (const QString& c : source_.primaryKey->columns) {
            add(c, map_.webOf(c));
        }
    } else {
        // A source table without a declared key is reached by the sync's own key.
        for (const WriteBackColumn& c : context_.columns) {
            if (c.isKey) {
                add(map_.sourceOf(c.webName), c.webName);
            }
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

void clsBack::removeFromWorkTable(const QList<qint64>& rowIds) {
    QStringList ids;
    for (const qint64 id : rowIds) {
        ids.append(QString::number(id));
    }
    if (!ids.isEmpty()) {
        execute(QStringLiteral("DELETE FROM ") + tmp() + QStringLiteral(" WHERE rowid IN (") +
                ids.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
}

bool clsBack::LogUnsynchronizedRowsAcces(const QList<qint64>& rowIds) {
    outcome_.someRowsNotWritten = true;
    bool allMarked = true;
    for (const qint64 id : rowIds) {
        const WebRow row = workRow(id);
        QStringList terms;
        try {
            for (int i = 0; i < context_.columns.size(); ++i) {
                const WriteBackColumn& c = context_.columns[i];
                if (c.isKey) {
                    terms.append(BuildKeyCondition(c.webName, c.type, row.values.value(i)));
                }
            }
        } catch (const CorvaneError& e) {
            WriteLog(e.source + QStringLiteral(" - LogUnsynchronizedRowsAcces:") + e.description +
                         QStringLiteral(" (") + QString::number(e.number) + QLatin1Char(')'),
                     true);
            outcome_.wasAnError = true;
            return false;
        }
        WriteLog(keyText(row), true);
        const QString mark = QStringLiteral("Update [") + sync_.ID_Specifica() +
                             QStringLiteral("] Set SyncStatus = 'W' where ") +
                             terms.join(QStringLiteral(" AND "));
        if (!gcnnLocale->Execute(mark)) {
            WriteLog(QStringLiteral("Corvane - LogUnsynchronizedRowsAcces:") +
                         gcnnLocale->LastError() + kCrLf + mark,
                     true);
            outcome_.wasAnError = true;
            allMarked = false;
        }
    }
    WriteLog(checksText("strmsg12", QStringLiteral("I record he non possono essere sincronizzati "
                                                   "indietro sul server sono (solo campi che "
                                                   "compongo la chiave primaria):")),
             true);
    removeFromWorkTable(rowIds);
    return allMarked;
}

QString clsBack::CheckAccesValidationRules() {
    QString report;
    int counter = 0;
    auto reject = [&](const QList<qint64>& ids, const QString& name, const QString& rule) {
        if (ids.isEmpty()) {
            return;
        }
        report += accessReportItem(report, ++counter, ids.size()) + name + QStringLiteral(" = ") +
                  rule + kCrLf;
        LogUnsynchronizedRowsAcces(ids);
    };
    const QString status = tmp() + QStringLiteral(".[SyncStatus]") + kNewOrChanged;

    // A column that may not be Null: a new row's Null (nothing given) takes the column's own
    // default when it has one. A change that empties the column of a row the source holds
    // is the user's own Null, and an invented value would be worse: it cannot be written.
    for (const platform::jet::Column& c : source_.columns) {
        const QString w = map_.webOf(c.name);
        if (c.nullable || w.isEmpty()) {
            continue;
        }
        const QString isNull =
            tmp() + QLatin1Char('.') + checksBracket(w) + QStringLiteral(" IS NULL");
        if (!c.defaultValue.isEmpty()) {
            reject(selectRowIds(QStringLiteral("SELECT rowid FROM ") + tmp() +
                                QStringLiteral(" WHERE ") + isNull + QStringLiteral(" AND ") +
                                tmp() + QStringLiteral(".SyncStatus = 'U' AND rowid IN (") +
                                matchedRows(QString()) + QLatin1Char(')'))
                       .value_or(QList<qint64>{}),
                   c.name, QStringLiteral("Is Not Null"));
            execute(QStringLiteral("UPDATE ") + tmp() + QStringLiteral(" SET ") + checksBracket(w) +
                    QStringLiteral(" = ") + c.defaultValue + QStringLiteral(" WHERE ") + isNull +
                    QStringLiteral(" AND ") + status);
            continue;
        }
        reject(selectRowIds(QStringLiteral("SELECT rowid FROM ") + tmp() +
                            QStringLiteral(" WHERE ") + isNull + QStringLiteral(" AND ") + status)
                   .value_or(QList<qint64>{}),
               c.name, QStringLiteral("Is Not Null"));
    }

    // CHECK rules, evaluated on the rows as the source would hold them: the work table's
    // columns under their source names, the columns the web does not carry with the
    // sync's default or the column's own.
    QStringList asSource{QStringLiteral("rowid AS corvane_row"),
                         QStringLiteral("SyncStatus AS corvane_status")};
    for (const platform::jet::Column& c : source_.columns) {
        const QString w = map_.webOf(c.name);
        QString value = w.isEmpty() ? QString() : checksBracket(w);
        for (const DefaultValue& d : context_.defaults) {
            if (value.isEmpty() && d.column.compare(c.name, Qt::CaseInsensitive) == 0) {
                value = d.value;
            }
        }
        if (value.isEmpty()) {
            value = c.defaultValue.isEmpty() ? QStringLiteral("NULL") : c.defaultValue;
        }
        asSource.append(QLatin1Char('(') + value + QStringLiteral(") AS ") + checksBracket(c.name));
    }
    const QString rows = QStringLiteral("SELECT corvane_row FROM (SELECT ") +
                         asSource.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + tmp() +
                         QStringLiteral(") WHERE corvane_status") + kNewOrChanged +
                         QStringLiteral(" AND NOT (");
    for (const CheckRule& rule : checkRulesOf(cnn_->Database(), strTableName)) {
        // A rule this form cannot evaluate is left to the source itself.
        const auto ids = selectRowIds(rows + rule.expression + QStringLiteral(")"));
        if (ids) {
            const QString name = !rule.column.isEmpty() ? rule.column
                                 : !rule.name.isEmpty() ? rule.name
                                                        : QStringLiteral("CHECK");
            reject(*ids, name, rule.expression);
        }
    }
    return report;
}

QString clsBack::CheckAccesForeignKeys() {
    QString report;
    int counter = 0;
    for (const platform::jet::ForeignKey& fk : source_.foreignKeys) {
        QStringList parentColumns = fk.referencedColumns;
        if (parentColumns.isEmpty() || parentColumns.join(QString()).isEmpty()) {
            const auto parent = platform::jet::describeTable(cnn_->Database(), fk.referencedTable);
            if (parent && parent->primaryKey) {
                parentColumns = parent->primaryKey->columns;
            }
        }
        QStringList notNull, matches, named, parentNamed;
        for (qsizetype i = 0; i < fk.columns.size() && i < parentColumns.size(); ++i) {
            const QString w = map_.webOf(fk.columns[i]);
            if (w.isEmpty() || hasDefault(context_.defaults, fk.columns[i])) {
                continue;
            }
            const QString web = tmp() + QLatin1Char('.') + checksBracket(w);
            notNull.append(web + QStringLiteral(" IS NOT NULL"));
            matches.append(checksBracket(fk.referencedTable) + QLatin1Char('.') +
                           checksBracket(parentColumns[i]) + QStringLiteral(" = ") + web);
            named.append(fk.columns[i]);
            parentNamed.append(parentColumns[i]);
        }
        if (matches.isEmpty()) {
            continue;
        }
        // A value that is Null refers to nothing and is never refused.
        const auto ids = selectRowIds(
            QStringLiteral("SELECT rowid FROM ") + tmp() + QStringLiteral(" WHERE ") + tmp() +
            QStringLiteral(".[SyncStatus]") + kNewOrChanged + QStringLiteral(" AND ") +
            notNull.join(QStringLiteral(" AND ")) +
            QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + checksBracket(fk.referencedTable) +
            QStringLiteral(" WHERE ") + matches.join(QStringLiteral(" AND ")) + QLatin1Char(')'));
        if (!ids || ids->isEmpty()) {
            continue;
        }
        report += accessReportItem(report, ++counter, ids->size()) + named.join(QLatin1Char(',')) +
                  QStringLiteral(" in ") + fk.referencedTable + QLatin1Char('.') +
                  parentNamed.join(QLatin1Char(',')) + QLatin1Char(' ') + kCrLf;
        LogUnsynchronizedRowsAcces(*ids);
    }
    return report;
}

QString clsBack::CheckSQLIndexes() {
    const QString w = tmp();
    const QString t = table();
    const QString k = RetrivePKeysCondition(t, w);
    // A new web row whose key the source holds already changes that row.
    execute(QStringLiteral("UPDATE ") + w +
            QStringLiteral(" SET SyncStatus = 'U' WHERE SyncStatus = 'A' AND rowid IN (") +
            matchedRows(QString()) + QLatin1Char(')'));

    QString report;
    int counter = 0;
    auto addItem = [&](int number, qsizetype rows, const QString& text, const QString& fields) {
        if (report.trimmed().isEmpty()) {
            report = checksText("strmsg1", QStringLiteral("E impossibile aggiungere/modificare "
                                                          "determinati record WEB sul server SQL "
                                                          "perché:"));
        }
        report += kCrLf + QString::number(number) + QStringLiteral(") ") + QString::number(rows) +
                  text + fields + QLatin1Char(')');
    };
    QList<platform::jet::Index> indexes = source_.indexes;
    if (source_.primaryKey) {
        bool listed = false;
        for (const platform::jet::Index& index : indexes) {
            listed = listed || index.primaryKey;
        }
        if (!listed) {
            platform::jet::Index key;
            key.columns = source_.primaryKey->columns;
            key.unique = true;
            key.primaryKey = true;
            indexes.prepend(key);
        }
    }
    for (const platform::jet::Index& index : indexes) {
        if (!index.unique) {
            continue;
        }
        QStringList pairs, sourceMatch, fields;
        bool carried = true;
        for (const QString& c : index.columns) {
            if (hasDefault(context_.defaults, c)) {
                continue;
            }
            const QString web = map_.webOf(c);
            if (web.isEmpty()) {
                carried = false;  // the source fills it itself; its own check applies
                break;
            }
            pairs.append(QStringLiteral("b.") + checksBracket(web) + QStringLiteral(" = a.") +
                         checksBracket(web));
            // The source's column first: its collation is the one its index compares by.
            sourceMatch.append(t + QLatin1Char('.') + checksBracket(c) + QStringLiteral(" = ") + w +
                               QLatin1Char('.') + checksBracket(web));
            fields.append(checksBracket(web));
        }
        if (!carried || pairs.isEmpty()) {
            continue;
        }
        // Web rows of one kind that share the values among themselves.
        const auto twins = selectRowIds(
            QStringLiteral("SELECT DISTINCT a.rowid FROM ") + w + QStringLiteral(" AS a JOIN ") +
            w + QStringLiteral(" AS b ON ") + pairs.join(QStringLiteral(" AND ")) +
            QStringLiteral(" AND b.SyncStatus = a.SyncStatus AND b.rowid <> a.rowid WHERE "
                           "a.SyncStatus") +
            kNewOrChanged);
        if (twins && !twins->isEmpty()) {
            const int number = ++counter;
            LogUnsynchronizedRowsAcces(*twins);
            addItem(number, twins->size(),
                    checksText("strmsg10", QStringLiteral(" record hanno valori duplicati (indice "
                                                          "unico composto dai campi:")),
                    fields.join(QLatin1Char(',')));
        }
        // Web rows whose values another row of the source holds, one a web deletion of this
        // run leaves in place aside: the deletions go first (a web row that takes the place
        // of a source row of another letter case), and the check after them sees the rest.
        const QString which = index.primaryKey
                                  ? QStringLiteral(".SyncStatus IN ('A')")
                                  : QStringLiteral(".SyncStatus") + kNewOrChanged +
                                        QStringLiteral(" AND NOT (") + k + QLatin1Char(')');
        const QString clashing =
            QStringLiteral("SELECT rowid FROM ") + w +
            QStringLiteral(" WHERE EXISTS (SELECT 1 FROM ") + t + QStringLiteral(" WHERE ") +
            sourceMatch.join(QStringLiteral(" AND ")) + QStringLiteral(" AND ") + w + which;
        auto clashes = selectRowIds(clashing + QLatin1Char(')'));
        // Only where rows clash is it asked which of them a deletion leaves in place: the
        // look at the deletions costs a search per pair, and most runs find no clash at all.
        if (clashes && !clashes->isEmpty()) {
            const QString deleted = QStringLiteral("d");
            const QString deletedRow = RetrivePKeysCondition(t, deleted);
            if (!deletedRow.isEmpty()) {
                clashes = selectRowIds(
                    clashing + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + w +
                    QStringLiteral(" AS ") + deleted + QStringLiteral(" WHERE ") + deleted +
                    QStringLiteral(".SyncStatus = 'D' AND ") + deletedRow + QStringLiteral("))"));
            }
        }
        if (clashes && !clashes->isEmpty()) {
            LogUnsynchronizedRowsAcces(*clashes);
            addItem(
                ++counter, clashes->size(),
                QLatin1Char(' ') +
                    checksText("strmsg11", QStringLiteral(" record duplicheranno valori sul "
                                                          "server tabella (indice unico composto "
                                                          "dai campi:")),
                fields.join(QLatin1Char(',')));
        }
    }
    return report;
}

QString clsBack::matchedRows(const QString& sourceCondition) const {
    return QStringLiteral("SELECT ") + tmp() + QStringLiteral(".rowid FROM ") + tmp() +
           QStringLiteral(" JOIN ") + table() + QStringLiteral(" ON ") +
           RetrivePKeysCondition(table(), tmp()) +
           (sourceCondition.trimmed().isEmpty() ? QString()
                                                : QStringLiteral(" AND ") + sourceCondition);
}

void clsBack::leaveOutUnreachableRows() {
    const QString w = tmp();
    // A key the source holds more than once: the web's row cannot say which row it means,
    // so it reaches none and keeps its mark until the source is put right.
    const auto doubled = selectRowIds(matchedRows(QString()) + QStringLiteral(" GROUP BY ") + w +
                                      QStringLiteral(".rowid HAVING COUNT(*) > 1"));
    if (doubled && !doubled->isEmpty()) {
        for (const qint64 id : *doubled) {
            WriteLog(duplicateKeysMessage() + kCrLf + keyText(workRow(id)));
        }
        outcome_.someRowsNotWritten = true;
        removeFromWorkTable(*doubled);
    }
    // A key the local copy holds in several spellings the web takes for the web row's, none
    // of them its own: no record says which source row the web's row is.
    QList<qint64> unsure;
    for (qsizetype i = 0; i < staged_.size(); ++i) {
        if (staged_[i].severalInLocalCopy) {
            unsure.append(i + 1);
            WriteLog(duplicateKeysMessage() + kCrLf + keyText(staged_[i]));
        }
    }
    if (!unsure.isEmpty()) {
        outcome_.someRowsNotWritten = true;
        removeFromWorkTable(unsure);
    }
    // A change whose source row is missing: a row the web added, or one the source deleted,
    // which the priority decides; one whose row holds other default values reaches nothing.
    const QString defaults = GiveMeCriteriaForDefaultValues(context_.defaults, strTableName, true);
    const auto missing = selectRowIds(QStringLiteral("SELECT rowid FROM ") + w +
                                      QStringLiteral(" WHERE SyncStatus = 'U' AND rowid NOT IN (") +
                                      matchedRows(defaults) + QLatin1Char(')'));
    if (!missing || missing->isEmpty()) {
        return;
    }
    QList<qint64> unreachable, waiting, settledAside;
    QStringList added;
    for (const qint64 id : *missing) {
        if (id < 1 || id > staged_.size()) {
            continue;
        }
        switch (decideMissingRow(cnn_->Database(), true, staged_[id - 1])) {
            case KeyIdentity::Missing::Insert:
                added.append(QString::number(id));
                break;
            case KeyIdentity::Missing::Unreachable:
                unreachable.append(id);
                WriteLog(modsync("strmsg29", QStringLiteral("Nessun record del server corrisponde "
                                                            "alla modifica seguente:")) +
                         kCrLf + keyText(workRow(id)));
                break;
            case KeyIdentity::Missing::GoneSinceRead:
                waiting.append(id);  // named with the run's other decisions
                break;
            default:
                settledAside.append(id);  // settled on both sides without a statement
                break;
        }
    }
    if (!added.isEmpty()) {
        execute(QStringLiteral("UPDATE ") + w +
                QStringLiteral(" SET SyncStatus = 'A' WHERE rowid IN (") +
                added.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
    // The web rows of both keep their marks and come again at the next run.
    if (!unreachable.isEmpty() || !waiting.isEmpty()) {
        outcome_.someRowsNotWritten = true;
        removeFromWorkTable(unreachable + waiting);
    }
    if (!settledAside.isEmpty()) {
        decided_ = rowsOfIds(staged_, settledAside);
        removeFromWorkTable(settledAside);
    }
}

void clsBack::keepSourceValuesTheWebLeftAlone() {
    // The changed rows beside their source rows, read in one pass over the join, the work
    // row's own values with them.
    QStringList values;
    for (const WriteBackColumn& c : context_.columns) {
        values.append(table() + QLatin1Char('.') + checksBracket(c.sourceName));
    }
    for (const WriteBackColumn& c : context_.columns) {
        values.append(tmp() + QLatin1Char('.') + checksBracket(c.webName));
    }
    struct Change {
        qint64 id;
        QVariantList web;
        QVariantList source;
    };
    QList<Change> changes;
    const qsizetype columns = context_.columns.size();
    {
        QSqlQuery pairs(cnn_->Database());
        pairs.setForwardOnly(true);
        if (!pairs.exec(QStringLiteral("SELECT ") + tmp() + QStringLiteral(".rowid, ") +
                        values.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + tmp() +
                        QStringLiteral(" JOIN ") + table() + QStringLiteral(" ON ") +
                        RetrivePKeysCondition(table(), tmp()) + QStringLiteral(" WHERE ") + tmp() +
                        QStringLiteral(".SyncStatus = 'U'"))) {
            return;  // the update then writes the web's values as they are
        }
        while (pairs.next()) {
            Change change{pairs.value(0).toLongLong(), {}, {}};
            for (int i = 0; i < columns; ++i) {
                change.source.append(pairs.value(1 + i));
                change.web.append(pairs.value(1 + static_cast<int>(columns) + i));
            }
            changes.append(change);
        }
    }
    // Each row's columns the web left alone take the source's values in one statement, and
    // rows with the same such columns share it, prepared once: a statement prepared for each
    // column of each row cost a run of a few hundred changed rows more than all the rest of
    // its write-back.
    std::map<QString, QSqlQuery> updates;
    for (const Change& change : changes) {
        const QList<bool> leave =
            columnsTheWebLeftAlone(context_.columns, change.web, change.source);
        QStringList assignments;
        QVariantList kept;
        for (int i = 0; i < columns; ++i) {
            if (leave.value(i) && !context_.columns[i].isKey) {
                assignments.append(checksBracket(context_.columns[i].webName) +
                                   QStringLiteral(" = ?"));
                kept.append(change.source.value(i));
            }
        }
        if (assignments.isEmpty()) {
            continue;
        }
        const QString sql = QStringLiteral("UPDATE ") + tmp() + QStringLiteral(" SET ") +
                            assignments.join(QStringLiteral(", ")) +
                            QStringLiteral(" WHERE rowid = ?");
        auto [update, made] = updates.try_emplace(sql, cnn_->Database());
        QSqlQuery& q = update->second;
        if (made && !q.prepare(sql)) {
            continue;  // the update then writes the web's values as they are
        }
        for (int k = 0; k < kept.size(); ++k) {
            q.bindValue(k, kept[k]);
        }
        q.bindValue(static_cast<int>(kept.size()), change.id);
        q.exec();
    }
}
