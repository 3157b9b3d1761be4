/*
 * Checks the web table name typed in the new-sync wizard and asks the local configuration database
 * which sync names are taken. The name checks are plain text tests that return a key, a default
 * text and an icon, which WizardText turns into the shown message. The lookups share firstValue,
 * whose exception NextLocalName turns into a message and an empty name, while
 * ExistingSyncWebDatabase lets it reach the caller.
 */
#include "corvane/editors/new_sync_rules.h"

#include <QRegularExpression>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/ado/recordset.h"

namespace {

constexpr int kLocalNameBase = 26;

// The first row's first value; nullopt without a row. Throws when the query cannot run.
std::optional<QVariant> firstValue(const QString& sql) {
    platform::ado::Recordset rst;
    // A missing connection and a failed query both throw, so nullopt keeps the single meaning "no
    // such row".
    if (!gcnnLocale || !rst.Open(sql, *gcnnLocale)) {
        throw std::runtime_error(rst.LastError().toStdString());
    }
    if (rst.Eof()) {
        return std::nullopt;
    }
    return rst.Fields(0).Value();
}

}  // namespace

QString WizardText(const WizardRefusal& refusal) {
    const QString text =
        TranslateString(QStringLiteral("frmnuovaspecifica"), QStringLiteral("vars"),
                        QString::fromLatin1(refusal.key), QString::fromUtf8(refusal.italian));
    // Qt logs a warning when arg() finds no place marker, so it is called only for a refusal that
    // names a character.
    return refusal.character.isNull() ? text : text.arg(refusal.character);
}

bool IsNumericName(const QString& text) {
    static const QRegularExpression number(QStringLiteral(
        R"(^\s*[+-]?(\d+([.,]\d*)?|[.,]\d+)([eEdD][+-]?\d+)?\s*$|^\s*&[hH][0-9a-fA-F]+\s*$|^\s*&[oO][0-7]+\s*$)"));
    return number.match(text).hasMatch();
}

std::optional<WizardRefusal> WebTableNameRefusal(const QString& typed) {
    // Trimming comes first, so " orders " passes the blank test while "my orders" is refused.
    const QString name = typed.trimmed();
    if (name.contains(u' ')) {
        return WizardRefusal{"strmsg0", "Il nome della tabella Web non può contenire spazi!", 64};
    }
    if (name.contains(u'"')) {
        return WizardRefusal{"strmsg1", "Il nome della tabella Web non può contenire apici!", 64};
    }
    if (name.contains(u',')) {
        return WizardRefusal{"strmsg2", "Il nome della tabella Web non può contenire virgole!", 64};
    }
    if (name.contains(u'\'')) {
        return WizardRefusal{"strmsg11", "Il nome della tabella Web non può contenere: ' !", 64};
    }
    // The local copy's statements put the name between square brackets and the site's
    // between backquotes, and a statement ends at a semicolon: a name with one of these
    // could make no statement of a run.
    for (const QChar c : {u'[', u']', u'`', u';'}) {
        if (name.contains(c)) {
            return WizardRefusal{"strmsg16", "Il nome della tabella Web non può contenere: %1 !",
                                 64, c};
        }
    }
    if (IsNumericName(name)) {
        return WizardRefusal{"strmsg3", "Il nome della tabella non può essere un valore numerico!",
                             16};
    }
    // An empty name gets this far because the character tests find nothing in it and the number
    // pattern needs at least one digit.
    if (name.isEmpty() || name.compare(QLatin1String("tables"), Qt::CaseInsensitive) == 0) {
        return WizardRefusal{"strmsg4", "Nome non valido per lo tabella", 16};
    }
    // The folder syncs keep their tables under these prefixes.
    if (name.startsWith(QLatin1String("dir_"), Qt::CaseInsensitive) ||
        name.startsWith(QLatin1String("web_"), Qt::CaseInsensitive)) {
        return WizardRefusal{
            "strmsg5", "Nome non valido per lo tabella (non può iniziare con quel prefisso)", 16};
    }
    return std::nullopt;
}

QString NextLocalName(const QString& name) {
    try {
        const std::optional<QVariant> counted =
            firstValue(QStringLiteral("Select count(*) from PRG_Specifiche where ID_OggettoA = ") +
                       SqlText(name));
        // The count is only a starting guess: with three syncs on the table the search begins at
        // "__3" and the loop below moves on while that name is taken.
        qint64 n = counted ? counted->toLongLong() : 0;
        if (n <= 0) {
            n = 1;
        }
        // Long names that share their first 26 characters get the same base, so only the number
        // tells them apart.
        const QString base = name.left(kLocalNameBase);
        // The loop tests whether a row came back, not what it holds.
        while (firstValue(QStringLiteral("Select ID_Oggetto from prg_Specifiche where "
                                         "ID_Oggetto = ") +
                          SqlText(base + QStringLiteral("__") + QString::number(n)))) {
            ++n;
        }
        return base + QStringLiteral("__") + QString::number(n);
    } catch (const std::exception& error) {
        ShowMessage(QString::fromLocal8Bit(error.what()), 16);
        return {};
    }
}

std::optional<int> ExistingSyncWebDatabase(const QString& name) {
    const std::optional<QVariant> database =
        firstValue(QStringLiteral("Select SyncDatabase from PRG_Specifiche where ID_Oggetto = ") +
                   SqlText(name));
    if (!database) {
        return std::nullopt;
    }
    // A stored null reads as 0, which still differs from nullopt: the sync exists.
    return database->toInt();
}
