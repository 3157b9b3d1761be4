/*
 * Judges a pairing of a web column and a source column by asking which side receives the values.
 * JudgeColumnPair first brings both type words to one form, then settles differing types by source
 * kind and sync direction; lengths are compared only for text keys that pass the type test.
 * TypeAccepts works one way only, so the order of its arguments carries the direction of the data.
 */
#include "corvane/zkeditor/column_type_rules.h"

#include <QHash>
#include <QSet>

bool IsFetchOnly(int syncType) {
    return syncType == static_cast<int>(ZkSyncType::FetchOnSelection) ||
           syncType == static_cast<int>(ZkSyncType::FetchAutomatic);
}

bool TypeAccepts(const QString& receiving, const QString& source) {
    // Each numeric type holds the narrower ones; a memo holds a text. Any other type only
    // holds itself, which the caller settles before asking.
    static const QHash<QString, QSet<QString>> accepted = {
        {QStringLiteral("double"), {"double", "single", "long", "int", "short", "byte", "boolean"}},
        {QStringLiteral("single"), {"single", "long", "int", "short", "byte", "boolean"}},
        {QStringLiteral("long"), {"long", "int", "short", "byte", "boolean"}},
        {QStringLiteral("int"), {"int", "short", "byte", "boolean"}},
        {QStringLiteral("short"), {"short", "byte", "boolean"}},
        {QStringLiteral("byte"), {"byte", "boolean"}},
        {QStringLiteral("memo"), {"text"}},
    };
    // Order matters: "long" receiving "int" is true, "int" receiving "long" is false. A receiver
    // without a row of its own, such as "datetime", accepts nothing.
    const auto row = accepted.constFind(receiving.toLower());
    return row != accepted.constEnd() && row->contains(source.toLower());
}

PairVerdict JudgeColumnPair(const ColumnFacts& web, const ColumnFacts& local, bool isKey,
                            int syncType, const QString& sourceKind) {
    const QString w = web.type.trimmed().toLower();
    const bool textWithoutLength = local.unsizedText && w == QLatin1String("text");
    // Taking over the web's word makes the two types equal, so such a column passes the type rules
    // whatever its own type word says.
    const QString l = textWithoutLength ? w : local.type.trimmed().toLower();
    const bool publishOnly = syncType == static_cast<int>(ZkSyncType::PublishOnly);
    const bool differ = w != l && !(publishOnly && l == QLatin1String("boolean"));
    if (differ) {
        // Tested before the direction rules: an Oracle source passes with differing types in every
        // sync type, unless the web column is datetime or text.
        if (sourceKind.compare(QLatin1String("ORACLE"), Qt::CaseInsensitive) == 0 &&
            w != QLatin1String("datetime") && w != QLatin1String("text")) {
            return PairVerdict::Accepted;
        }
        if (publishOnly) {
            // The web receives: web double with local int is accepted, web int with local double
            // needs a conversion.
            return TypeAccepts(w, l) ? PairVerdict::Accepted : PairVerdict::NeedsConversion;
        }
        if (IsFetchOnly(syncType)) {
            // Here the source receives, so the arguments swap: web int with local double is
            // accepted.
            return TypeAccepts(l, w) ? PairVerdict::Accepted : PairVerdict::NeedsConversion;
        }
        return w == QLatin1String("datetime") ? PairVerdict::Accepted : PairVerdict::NeedsSameType;
    }
    // A text of no declared length has no size to differ from the web's.
    if (w == QLatin1String("text") && isKey && !textWithoutLength && web.size != local.size) {
        return PairVerdict::KeySizesDiffer;
    }
    return PairVerdict::Accepted;
}

QString RepeatedLocalColumn(const QList<QString>& localColumns) {
    for (qsizetype i = 0; i < localColumns.size(); ++i) {
        const QString& name = localColumns.at(i);
        if (name.trimmed().isEmpty()) {
            continue;
        }
        for (qsizetype j = i + 1; j < localColumns.size(); ++j) {
            // The earlier spelling is returned: "Code", "Name", "code" gives "Code". Only the
            // blank test trims, so surrounding spaces make two names differ.
            if (localColumns.at(j).compare(name, Qt::CaseInsensitive) == 0) {
                return name;
            }
        }
    }
    return {};
}
