/*
 * Turns a default value typed for a field into the literal kept in App_DefaultValues and back into
 * the text shown, and tells whether a field already gets a value from the field relations or a
 * script. SaveDefaultValue stores its literal as given, so it must already have been through
 * DefaultValueLiteral: OpenDefaultValue takes the delimiters off again through
 * DisplayedDefaultValue. The database functions share the connection gcnnSyncDB and check that it
 * is there before using it.
 */
#include "corvane/transfer_ui/default_values.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "platform/ado/recordset.h"

namespace {

// The default locale has the first word and the C locale is only a fallback: under an Italian
// locale "1,5" gives 1.5, and "1.500" gives 1500 because the point groups thousands there.
std::optional<double> numberOf(const QString& typed) {
    const QString text = typed.trimmed();
    bool ok = false;
    double value = QLocale().toDouble(text, &ok);
    if (!ok) {
        value = QLocale::c().toDouble(text, &ok);
    }
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Day comes before month except in the year-first form, so "3/4/2024" is 3 April. Runs of blanks
// are made one first, as the formats allow a single blank before the time.
std::optional<QDateTime> dateOf(const QString& typed) {
    const QString text =
        typed.trimmed().replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    static const char* const days[] = {"d/M/yyyy", "d/M/yy", "d-M-yyyy", "d.M.yyyy", "yyyy-M-d"};
    static const char* const times[] = {"", " H:mm", " H:mm:ss"};
    for (const char* day : days) {
        for (const char* time : times) {
            const QString format = QString::fromLatin1(day) + QString::fromLatin1(time);
            QDateTime moment = QDateTime::fromString(text, format);
            if (moment.isValid()) {
                // Qt puts a two-digit year in the 1900s: "5/3/24" is read as 1924 and moved to
                // 2024, while "5/3/30" stays 1930. A year typed in full as 1924 matched "d/M/yyyy"
                // earlier and is left alone.
                if (QString::fromLatin1(day).endsWith(QLatin1String("/yy")) &&
                    moment.date().year() < 1930) {
                    moment = moment.addYears(100);
                }
                return moment;
            }
        }
    }
    return std::nullopt;
}

// Leaves def_ToDest out; a caller that wants one direction only adds it with marker(). The two
// texts go in through one arg() call, so a "%4" inside a field name is not taken for a
// placeholder.
QString sideCondition(const DefaultValueSide& side, const QString& field) {
    return QStringLiteral(
               "def_Id = %1 and def_IdConn = %2 and def_FldName = %3 and "
               "def_TableName = %4")
        .arg(side.profile)
        .arg(side.connection)
        .arg(SqlText(field), SqlText(side.table));
}

QString marker(const DefaultValueSide& side) {
    return side.destination ? QStringLiteral("'S'") : QStringLiteral("'N'");
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// Gives nullopt when a number or date cannot be read; a type other than the three named here
// passes through as typed.
std::optional<QString> DefaultValueLiteral(const QString& genType, const QString& typed,
                                           const QString& textDelimiter,
                                           const QString& dateDelimiter) {
    if (genType == QLatin1String("Numeric")) {
        const auto number = numberOf(typed);
        if (!number) {
            return std::nullopt;
        }
        // Written in the C locale with the fewest digits that read back as the same double, so a
        // typed "1,5" is stored as 1.5.
        return QLocale::c().toString(*number, 'g', QLocale::FloatingPointShortest);
    }
    if (genType == QLatin1String("Date")) {
        const auto moment = dateOf(typed);
        if (!moment) {
            return std::nullopt;
        }
        // Midnight counts as no time: "5/3/2024 0:00" becomes 2024-03-05, "5/3/2024 14:30" becomes
        // 2024-03-05 14:30:00.
        const QString format = moment->time() == QTime(0, 0)
                                   ? QStringLiteral("yyyy-MM-dd")
                                   : QStringLiteral("yyyy-MM-dd HH:mm:ss");
        return dateDelimiter + moment->toString(format) + dateDelimiter;
    }
    if (genType == QLatin1String("String")) {
        QString text = typed;
        // With ' as delimiter, O'Brien becomes 'O''Brien'. An empty delimiter would match between
        // all characters, hence the check.
        if (!textDelimiter.isEmpty()) {
            text.replace(textDelimiter, textDelimiter + textDelimiter);
        }
        return textDelimiter + text + textDelimiter;
    }
    return typed;
}

// Cuts one character from each end without looking at it, so it counts on one-character
// delimiters. A date is shown as yyyy-MM-dd, which dateOf reads back.
QString DisplayedDefaultValue(const QString& genType, const QString& stored,
                              const QString& textDelimiter) {
    if ((genType == QLatin1String("String") || genType == QLatin1String("Date")) &&
        stored.size() >= 2) {
        // The outer pair goes before the doubled ones are joined; the other way round, the empty
        // text '' would shrink to a single quote.
        QString inner = stored.mid(1, stored.size() - 2);
        if (genType == QLatin1String("String") && !textDelimiter.isEmpty()) {
            inner.replace(textDelimiter + textDelimiter, textDelimiter);
        }
        return inner;
    }
    return stored;
}

// An empty result can mean no database, a failed query, no row or an empty stored text.
QString OpenDefaultValue(const DefaultValueSide& side, const QString& field, const QString& genType,
                         const QString& textDelimiter) {
    if (!gcnnSyncDB) {
        return {};
    }
    platform::ado::Recordset rst;
    if (!rst.Open(QStringLiteral("Select def_Value from App_DefaultValues where ") +
                      sideCondition(side, field) + QStringLiteral(" and def_ToDest = ") +
                      marker(side),
                  *gcnnSyncDB) ||
        rst.Eof()) {
        return {};
    }
    return DisplayedDefaultValue(genType, rst.Value(0).toString(), textDelimiter);
}

bool SaveDefaultValue(const DefaultValueSide& side, const QString& field, const QString& literal,
                      QString& error) {
    if (!gcnnSyncDB) {
        error = QStringLiteral("No normal-sync database is open");
        return false;
    }
    // The limit counts the delimiters and doubled characters too: 249 plain characters between
    // quotes make 251 and are refused.
    if (literal.size() > 250) {
        error = QStringLiteral("The value is longer than 250 characters");
        return false;
    }
    platform::ado::Connection& db = *gcnnSyncDB;
    // Inside a transaction the caller already holds (the profile wizard's), the statements
    // simply join it.
    const bool own = db.BeginTrans();
    // The delete ignores def_ToDest, so a row with either marker makes way for the new one.
    const bool stored =
        db.Execute(QStringLiteral("Delete from App_DefaultValues where ") +
                   sideCondition(side, field)) &&
        db.Execute(QStringLiteral("Insert into App_DefaultValues (def_Id, def_IdConn, "
                                  "def_Fldname, def_Tablename, def_Value, def_ToDest) values "
                                  "(%1, %2, %3, %4, %5, %6)")
                       .arg(side.profile)
                       .arg(side.connection)
                       .arg(SqlText(field), SqlText(side.table), SqlText(literal), marker(side)));
    if (!stored) {
        error = db.LastError();
    }
    // In a caller's transaction nothing is undone here: after a failed insert the delete is still
    // pending, and the caller must roll back on false.
    if (own) {
        stored ? db.CommitTrans() : db.RollbackTrans();
    }
    return stored;
}

bool DeleteDefaultValue(const DefaultValueSide& side, const QString& field, QString& error) {
    if (!gcnnSyncDB) {
        error = QStringLiteral("No normal-sync database is open");
        return false;
    }
    if (!gcnnSyncDB->Execute(QStringLiteral("Delete from App_DefaultValues where ") +
                             sideCondition(side, field) + QStringLiteral(" and def_ToDest = ") +
                             marker(side))) {
        error = gcnnSyncDB->LastError();
        return false;
    }
    return true;
}

bool DestinationFieldIsFed(const QList<ProfileRelationRow>& relations, const QString& field) {
    for (const ProfileRelationRow& row : relations) {
        // A row with neither a transformation nor a source column feeds nothing, so the search
        // goes on past it.
        if (sameName(row.dest, field) && (row.idTransfDest != 0 || !row.source.isEmpty())) {
            return true;
        }
    }
    return false;
}

bool SourceFieldIsFed(qint32 profile, const QList<ProfileRelationRow>& relations,
                      const QString& field) {
    for (const ProfileRelationRow& row : relations) {
        if (!row.source.isEmpty() && sameName(row.source, field)) {
            return true;
        }
    }
    if (!gcnnSyncDB) {
        return false;
    }
    platform::ado::Recordset rst;
    if (!rst.Open(QStringLiteral("Select tra_ScriptSource from App_Transformations where "
                                 "tra_Profile = %1 and tra_ForDest = 0")
                      .arg(profile),
                  *gcnnSyncDB)) {
        return false;
    }
    // Matches the script's text only, without running it: DTSDestination("City") anywhere in it
    // counts as feeding the field city.
    static const QRegularExpression written(QStringLiteral("DTSDestination\\(\"([^\"]*)\"\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (; !rst.Eof(); rst.MoveNext()) {
        const QString script = rst.Value(0).toString();
        for (auto it = written.globalMatch(script); it.hasNext();) {
            if (sameName(it.next().captured(1), field)) {
                return true;
            }
        }
    }
    return false;
}
