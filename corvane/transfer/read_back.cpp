#include "corvane/transfer/read_back.h"

#include <QSqlQuery>

#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "platform/ado/connection.h"

namespace {

// Beyond this many rows the side is read whole: a pass over it costs less than the look-ups.
constexpr int kMostRowsReadByKey = 20000;
// A key of one column is looked for in a list ("k IN (...)"); a key of several columns by
// a chain of ORs, which SQLite limits to a depth of 1000.
constexpr int kKeysPerList = 5000;
constexpr int kKeysPerChain = 400;

// The literal of a key value in any of the sides' SQL; nullopt for a kind without one.
std::optional<QString> KeyLiteral(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return value.toString();
        case QMetaType::Double:
            return QString::number(value.toDouble(), 'g', 17);
        case QMetaType::QString: {
            const QString text = value.toString();
            // A backslash is an escape in some servers' literals.
            if (text.contains(QLatin1Char('\\'))) {
                return std::nullopt;
            }
            QString doubled = text;
            doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
            return QLatin1Char('\'') + doubled + QLatin1Char('\'');
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<QStringList> WrittenRowConditions(clsGeneralData& profile, bool toDestination) {
    if (!toDestination && profile.OneMany() != 0) {
        return std::nullopt;
    }
    const clsConnections& side = toDestination ? profile.conD : profile.conS;
    QStringList localKeys;
    QStringList sideKeys;
    for (const TransferField& field : profile.obFields) {
        if (field.blnKey) {
            localKeys << QLatin1Char('[') + field.strFieldDest + QLatin1Char(']');
            sideKeys << QuotedName(side, toDestination ? field.strFieldDest : field.strFieldSource);
        }
    }
    platform::ado::Connection* local = profile.cnnLocal();
    if (local == nullptr || localKeys.isEmpty()) {
        return std::nullopt;
    }
    QSqlQuery rows(local->Database());
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("SELECT %1 FROM [%2] WHERE SyncStatus IN ('A', 'U')")
                       .arg(localKeys.join(QStringLiteral(", ")),
                            QLatin1String(toDestination ? kTblSource : kTblDestination)))) {
        return std::nullopt;
    }
    const bool list = sideKeys.size() == 1;
    const int perCondition = list ? kKeysPerList : kKeysPerChain;
    QStringList conditions;
    QStringList terms;
    const auto close = [&] {
        conditions << (list ? sideKeys.first() + QStringLiteral(" IN (") +
                                  terms.join(QStringLiteral(", ")) + QLatin1Char(')')
                            : terms.join(QStringLiteral(" OR ")));
        terms.clear();
    };
    int count = 0;
    while (rows.next()) {
        if (++count > kMostRowsReadByKey) {
            return std::nullopt;
        }
        QStringList parts;
        for (qsizetype i = 0; i < sideKeys.size(); ++i) {
            const std::optional<QString> literal = KeyLiteral(rows.value(static_cast<int>(i)));
            if (!literal) {
                return std::nullopt;
            }
            parts << (list ? *literal : sideKeys[i] + QStringLiteral(" = ") + *literal);
        }
        terms << (list ? parts.first()
                       : QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')'));
        if (terms.size() == perCondition) {
            close();
        }
    }
    if (!terms.isEmpty()) {
        close();
    }
    return conditions;
}
