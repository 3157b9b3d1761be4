/*
 * Pairs web column names with source column names and builds the SQL pieces that depend on them:
 * key conditions, default-value lists and default-value criteria. Mapping rows, local table
 * descriptions and default values are read through the global configuration connection,
 * gcnnLocale, which must be open before a map is filled or defaults are loaded. FillColl loads a
 * ColumnMap, which then answers lookups from memory, while CheckIfIsZk asks the database again on
 * each call for a mapped sync. Default values are loaded once by syncDefaultValues, and the
 * resulting list is passed to the text builders, which touch no database. Failures that must stop
 * the work leave as CorvaneError.
 */
#include "corvane/writeback/column_map.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "corvane/model/specifica.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/failure_for_user.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/writeback/row_statements.h"
#include "corvane/writeback/value_literals.h"
#include "platform/ado/connection.h"
#include "platform/jet/catalog.h"

namespace {

// Linear scan that ignores letter case and gives the first match, or -1. The position matters more
// than the name: ColumnMap uses it to index the opposite list.
qsizetype indexOf(const QList<QString>& names, const QString& name) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// Turns a missing configuration connection into a CorvaneError, so callers can use the result
// without testing gcnnLocale themselves.
QSqlDatabase store() {
    if (!gcnnLocale) {
        throw CorvaneError(QStringLiteral("Corvane"),
                           QStringLiteral("The configuration database is not open."));
    }
    return gcnnLocale->Database();
}

}  // namespace

// Both names are checked before either is appended, so a refused pair changes nothing. The two
// lists must stay the same length, since entry i of one belongs to entry i of the other. With
// (Name, NOME) present, adding (Title, nome) is refused because the source name is already taken.
bool ColumnMap::add(const QString& webName, const QString& sourceName) {
    if (indexOf(webNames_, webName) >= 0 || indexOf(sourceNames_, sourceName) >= 0) {
        return false;
    }
    webNames_.append(webName);
    sourceNames_.append(sourceName);
    return true;
}

void ColumnMap::clear() {
    webNames_.clear();
    sourceNames_.clear();
}

QString ColumnMap::sourceOf(const QString& webName) const {
    const qsizetype at = indexOf(webNames_, webName);
    return at < 0 ? QString() : sourceNames_[at];
}

QString ColumnMap::webOf(const QString& sourceName) const {
    const qsizetype at = indexOf(sourceNames_, sourceName);
    return at < 0 ? QString() : webNames_[at];
}

bool FillColl(const Specifica& sync, ColumnMap& map) {
    // The map is emptied before anything can fail, so pairs of an earlier sync never survive. A
    // throw further down can leave it partly filled; its content counts only after a normal
    // return.
    map.clear();
    auto addPair = [&map](const QString& web, const QString& source) {
        if (!map.add(web, source)) {
            throw CorvaneError(QStringLiteral("FillColl"),
                               QStringLiteral("The column ") + web + QStringLiteral(" (") + source +
                                   QStringLiteral(") is mapped twice."));
        }
    };
    if (sync.IsZIDuru() > 0) {
        QSqlQuery q(store());
        // The rows are read once from first to last, so the driver need not keep earlier ones.
        // This has to be set before the query runs.
        q.setForwardOnly(true);
        // The comparison with '' drops rows whose LocCol is Null as well, since Null <> '' is not
        // true in SQL. Ordering by rowid fixes the order of the map's entries.
        q.prepare(QStringLiteral(
            "Select WebCol, LocCol from Prg_As where Id_Oggetto = ? AND LocCol <> '' "
            "ORDER BY rowid"));
        q.addBindValue(sync.ID_Specifica());
        if (!q.exec()) {
            throw CorvaneError(QStringLiteral("FillColl"), q.lastError().text());
        }
        while (q.next()) {
            addPair(q.value(0).toString(), q.value(1).toString());
        }
        return map.size() > 0;
    }
    QString error;
    // The sync's ID doubles as the name of its local table here.
    const auto local = platform::jet::describeTable(store(), sync.ID_Specifica(), &error);
    if (!local) {
        throw CorvaneError(QStringLiteral("FillColl"), error);
    }
    for (const platform::jet::Column& c : local->columns) {
        // Lower-casing makes the test catch the bookkeeping columns however they are spelt. They
        // must stay out of the map, or they would be treated as columns of the source.
        const QString lower = c.name.toLower();
        if (lower != QLatin1String("syncstatus") && lower != QLatin1String("syncdove")) {
            addPair(c.name, c.name);
        }
    }
    return true;
}

QString CheckIfIsZk(const Specifica& sync, const QString& sourceName) {
    if (sync.IsZIDuru() <= 0) {
        return sourceName;
    }
    // When several rows name the same source column, the one with the lowest rowid wins. No row,
    // or a query that fails, gives the source name back unchanged.
    QSqlQuery q(store());
    q.prepare(QStringLiteral(
        "Select WebCol from Prg_As where ID_Oggetto = ? AND LocCol = ? ORDER BY rowid"));
    q.addBindValue(sync.ID_Specifica());
    q.addBindValue(sourceName);
    return q.exec() && q.next() ? q.value(0).toString() : sourceName;
}

QString BuildKeyCondition(const QString& name, platform::ado::DataType type,
                          const QVariant& value) {
    const QString column = QLatin1Char('[') + name + QLatin1Char(']');
    // Null is handled before the type is looked at, because "= NULL" matches no row in SQL.
    if (value.isNull()) {
        return column + QStringLiteral(" IS NULL");
    }
    if (type == platform::ado::adBoolean) {
        return column + (value.toBool() ? QStringLiteral("=1") : QStringLiteral("=0"));
    }
    switch (typeGroup(type)) {
        case TypeGroup::Number:
            return column + QLatin1Char('=') + QuerySyntax(value, type, LiteralStyle::brackets());
        case TypeGroup::Date: {
            // The store keeps dates as text with their time of day: the whole value finds
            // the row, the day alone would not.
            const QDateTime when = dateTimeOf(value);
            // A date of 5 March 2024, 14:30 becomes '2024-03-05 14:30:00'; fractions of a second
            // are dropped. A value that does not convert to a date is compared by its own text.
            const QString text = when.isValid()
                                     ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                     : value.toString();
            return column + QStringLiteral("='") +
                   QString(text).replace(u'\'', QStringLiteral("''")) + QLatin1Char('\'');
        }
        case TypeGroup::Binary:
            return column + QLatin1Char('=') + QuerySyntax(value, type, LiteralStyle::brackets());
        case TypeGroup::Text:
            // Doubling each quote keeps the value inside its literal: O'Brien gives
            // [name]='O''Brien'.
            return column + QStringLiteral("='") +
                   value.toString().replace(u'\'', QStringLiteral("''")) + QLatin1Char('\'');
        case TypeGroup::Other:
            break;
    }
    throw CorvaneError(1, QStringLiteral("BuildKeyCondition"),
                       QStringLiteral("The key column ") + name +
                           QStringLiteral(" has a type that no condition can compare."));
}

namespace {

// A database's reason as a clause of a sentence: without its closing full stop.
QString clause(const QString& reason) {
    // The message template puts its own full stop after the reason, so every trailing one is
    // removed: "no such table.." becomes "no such table".
    QString text = reason.trimmed();
    while (text.endsWith(u'.')) {
        text.chop(1);
    }
    return text;
}

}  // namespace

bool DefaultValuesAwaitReview(const QString& syncId) {
    // Tests the connection directly instead of calling store(), which would throw where this
    // function has to answer false.
    if (!gcnnLocale) {
        return false;
    }
    QSqlQuery q(gcnnLocale->Database());
    q.prepare(QStringLiteral("SELECT 1 FROM PRG_SoloPrelievoDaRivedere WHERE ID_Oggetto = ?"));
    q.addBindValue(syncId);
    return q.exec() && q.next();
}

QString DefaultValuesUnreadText(const QString& syncId, const QString& reason) {
    // Passing both arguments to one arg() call fills them in a single pass, so a "%1" or "%2"
    // inside the ID or the database's reason is left as text. A translation must keep both
    // markers.
    return TranslateString(QStringLiteral("frmsoloprelievo"), QStringLiteral("vars"),
                           QStringLiteral("strnonletti"),
                           QStringLiteral("I valori predefiniti della sincronizzazione %1 non si "
                                          "possono leggere dal database di configurazione: %2. "
                                          "Finché non si leggono, la scrittura indietro della "
                                          "sincronizzazione si ferma e le modifiche del web "
                                          "restano in attesa."))
        .arg(syncId, clause(reason));
}

namespace {

// Stops the write-back with `text`, which is also what an unattended run's line says: the
// caller logs it.
[[noreturn]] void refuseDefaultValues(const QString& text) {
    KeepFailureForUser(text);
    throw CorvaneError(QStringLiteral("GiveMeTheDefaultValues"), text);
}

}  // namespace

QList<DefaultValue> syncDefaultValues(const QString& syncId) {
    // This check has to come before the table is read. A table made anew is empty and would read
    // as "no defaults", which yields an empty criterion and so no limit on the rows.
    if (DefaultValuesAwaitReview(syncId)) {
        refuseDefaultValues(
            TranslateString(
                QStringLiteral("frmsoloprelievo"), QStringLiteral("vars"),
                QStringLiteral("strdarivedere"),
                QStringLiteral("La sincronizzazione %1 non riporta nella fonte le modifiche del "
                               "web: la tabella dei valori predefiniti mancava o era danneggiata "
                               "ed è stata creata di nuovo, vuota, e i valori predefiniti che "
                               "limitavano le modifiche del web alle righe della sincronizzazione "
                               "sono andati persi. Apri i valori predefiniti della "
                               "sincronizzazione nel suo editor, rimetti quelli che servono e "
                               "salvali: la scrittura indietro riprende. Fino ad allora le "
                               "modifiche del web restano in attesa."))
                .arg(syncId));
    }
    QList<DefaultValue> out;
    QSqlQuery q(store());
    // A statement that cannot be prepared (the table is missing or damaged) says why; run
    // all the same it would only count its parameters.
    if (!q.prepare(QStringLiteral("SELECT CampoDest, DefValue FROM PRG_SoloPrelievo WHERE "
                                  "ID_Oggetto = ? ORDER BY rowid"))) {
        refuseDefaultValues(
            DefaultValuesUnreadText(syncId, platform::ado::errorText(q.lastError())));
    }
    q.addBindValue(syncId);
    if (!q.exec()) {
        refuseDefaultValues(
            DefaultValuesUnreadText(syncId, platform::ado::errorText(q.lastError())));
    }
    while (q.next()) {
        // Null reads as an empty string too, so both are skipped. A blank value would otherwise
        // produce broken SQL such as " as [a]".
        if (!q.value(1).toString().isEmpty()) {
            out.append({q.value(0).toString(), q.value(1).toString()});
        }
    }
    return out;
}

// For a = 1 and b = 'x' with brackets, the three forms are "[a], [b]", "1 as [a], 'x' as [b]" and
// "1, 'x'". onlyNames wins over withAs when both are set. The list order is kept, so names and
// values from two calls on the same list line up. Values go in unquoted and unescaped, so a text
// default must carry its own quotes.
QString GiveMeTheDefaultValues(const QList<DefaultValue>& defaults, bool onlyNames, bool withAs,
                               bool brackets) {
    const QString open = brackets ? QStringLiteral("[") : QString();
    const QString close = brackets ? QStringLiteral("]") : QString();
    QStringList items;
    for (const DefaultValue& d : defaults) {
        if (onlyNames) {
            items.append(open + d.column + close);
        } else if (withAs) {
            items.append(d.value + QStringLiteral(" as ") + open + d.column + close);
        } else {
            items.append(d.value);
        }
    }
    return items.join(QStringLiteral(", "));
}

QString GiveMeCriteriaForDefaultValues(const QList<DefaultValue>& defaults, const QString& alias,
                                       bool brackets) {
    // Only translates the flag into quote strings; two empty strings leave the names bare.
    return GiveMeCriteriaForDefaultValues(defaults, alias,
                                          brackets ? QStringLiteral("[") : QString(),
                                          brackets ? QStringLiteral("]") : QString());
}

QString GiveMeCriteriaForDefaultValues(const QList<DefaultValue>& defaults, const QString& alias,
                                       const QString& open, const QString& close) {
    // Splits the defaults into parallel lists for the overload that takes columns and values
    // separately; position i in both must come from the same default.
    QStringList columns, values;
    for (const DefaultValue& d : defaults) {
        columns.append(d.column);
        values.append(d.value);
    }
    return GiveMeCriteriaForDefaultValues(columns, values, alias, open, close);
}
