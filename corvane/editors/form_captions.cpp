/*
 * Reads one window's caption rows from the configuration database and hands each text to the
 * target registered under the row's key. A window first fills its CaptionTargets, then
 * TranslateCaptions reads and applies in one go. Failures come back as nullopt or false rather
 * than as exceptions, so a window keeps the texts not yet replaced and can go on loading.
 */
#include "corvane/editors/form_captions.h"

#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "platform/ado/recordset.h"

std::optional<std::vector<CaptionRow>> ReadCaptionRows(const QString& formKey, CaptionOrder order) {
    try {
        if (!gcnnLocale || !gcnnLocale->IsOpen()) {
            return std::nullopt;
        }
        // Object keys compare with their letter case: the configuration database compares
        // text without it, so the exact comparison is made here, not in the query.
        QString sql =
            QStringLiteral("Select ObjName, Capt from translatestrings where nameform = ") +
            SqlText(formKey) + QStringLiteral(" and objName <>'vars' and Lang=") +
            SqlText(gstrLanguage.toLower());
        if (order == CaptionOrder::ByObjectKey) {
            // List items arrive in key order: "cbotype1" is the list's first item.
            sql += QStringLiteral(" order by objname");
        }
        platform::ado::Recordset rst;
        if (!rst.Open(sql, *gcnnLocale)) {
            return std::nullopt;
        }
        std::vector<CaptionRow> rows;
        for (; !rst.Eof(); rst.MoveNext()) {
            const QVariant capt = rst.Value(QStringLiteral("Capt"));
            // A Null text is kept apart from an empty one, because apply() stops at a Null for
            // targets that need a text.
            rows.push_back(
                {rst.Value(QStringLiteral("ObjName")).toString(),
                 capt.isNull() ? std::nullopt : std::optional<QString>(capt.toString())});
        }
        // A form without rows gives an empty list, which counts as success and changes nothing.
        return rows;
    } catch (...) {
        return std::nullopt;
    }
}

CaptionTargets& CaptionTargets::add(const QString& key, Apply apply) {
    targets_.push_back({key, std::move(apply), false});
    return *this;
}

CaptionTargets& CaptionTargets::addNullable(const QString& key, Apply apply) {
    targets_.push_back({key, std::move(apply), true});
    return *this;
}

CaptionTargets& CaptionTargets::ignore(const QString& key) {
    // Marked nullable so that a Null text under an ignored key does not stop the rows after it.
    targets_.push_back({key, [](const QString&) {}, true});
    return *this;
}

bool CaptionTargets::apply(const std::vector<CaptionRow>& rows) const {
    try {
        for (const CaptionRow& row : rows) {
            for (const Target& target : targets_) {
                if (target.key.compare(row.objName, Qt::CaseSensitive) != 0) {
                    continue;
                }
                // Stops the whole run, not just this row: with rows A, B (Null) and C, only A is
                // applied.
                if (!row.capt && !target.nullable) {
                    return false;
                }
                target.apply(row.capt.value_or(QString()));
                break;
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool TranslateCaptions(const QString& formKey, CaptionOrder order, const CaptionTargets& targets) {
    const auto rows = ReadCaptionRows(formKey, order);
    return rows && targets.apply(*rows);
}
