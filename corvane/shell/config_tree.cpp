/*
 * Reads groups, data sources, syncs and folder syncs from gcnnLocale and turns them into plain
 * values for the tree and the menus. The queries go through open(), which throws instead of
 * returning an unusable recordset, so an empty list means that no row matched. TreeSyncKindOf
 * decides how a sync looks in the tree, and LastRunSuffix is the one place where the last-run text
 * is built, shared by the sync and folder captions.
 */
#include "corvane/shell/config_tree.h"

#include <QDateTime>

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace {

// Makes an SQL text literal by doubling inner apostrophes: L'Aquila becomes 'L''Aquila'. Names put
// into the statements below must pass through it, or an apostrophe would end the literal early.
QString quoted(const QString& text) {
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Tests for non-zero rather than for 1, so a true stored as -1 counts as well; null is false.
bool flag(const QVariant& value) {
    return !value.isNull() && value.toLongLong() != 0;
}

// Both a missing connection and a refused statement end in a CorvaneError, so callers can loop
// over the result without checking it.
platform::ado::Recordset open(const QString& sql) {
    platform::ado::Recordset rst;
    if (!gcnnLocale) {
        throw CorvaneError(QStringLiteral("frmFontiDati"),
                           QStringLiteral("The configuration database is not open."));
    }
    if (!rst.Open(sql, *gcnnLocale)) {
        throw CorvaneError(QStringLiteral("frmFontiDati"), rst.LastError());
    }
    return rst;
}

QStringList firstColumn(const QString& sql) {
    QStringList values;
    for (platform::ado::Recordset rst = open(sql); !rst.Eof(); rst.MoveNext()) {
        values.append(rst.Value(0).toString());
    }
    return values;
}

}  // namespace

TreeSyncKind TreeSyncKindOf(const QVariant& typeS, const QVariant& isZiDuru,
                            const QVariant& isTxtSync) {
    // The order of the tests is the rule: a row with TypeS set is an e-commerce sync even when
    // IsZIDuru is above 0. A null IsZIDuru or IsTxtSync converts to 0 and so fails its test.
    if (flag(typeS)) {
        return {tree_tag::kECommerceSync, 6, QColor(221, 48, 4)};
    }
    if (isZiDuru.toLongLong() > 0) {
        return {isTxtSync.toLongLong() > 0 ? tree_tag::kZkTextSync : tree_tag::kZkSync, 7,
                QColor(0, 128, 0)};
    }
    return {tree_tag::kSync, 5, QColor(0, 0, 255)};
}

QStringList TreeGroups() {
    return firstColumn(
        QStringLiteral("SELECT DISTINCT ID_Gruppo FROM PRG_Gruppi ORDER BY ID_Gruppo"));
}

QStringList TreeSources(const QString& group) {
    return firstColumn(QStringLiteral("SELECT ID_Fonte FROM PRG_Fonti WHERE COD_Gruppo = ") +
                       quoted(group) + QStringLiteral(" ORDER BY ID_Fonte"));
}

QList<TreeSync> TreeSyncs(const QString& source) {
    // Booleans are stored as 1: the e-commerce syncs come first by the flag, not by its
    // stored value.
    QList<TreeSync> syncs;
    // The bracketed comparison yields 1 or 0, so with DESC a TypeS of 1 or -1 sorts in the first
    // part, and 0 or null in the second.
    for (platform::ado::Recordset rst =
             open(QStringLiteral("SELECT ID_Oggetto, TypeS, IsZIDuru, IsTxtSync FROM "
                                 "PRG_Specifiche WHERE COD_Fonte = ") +
                  quoted(source) +
                  QStringLiteral(" ORDER BY (COALESCE(TypeS, 0) <> 0) DESC, ID_Oggetto"));
         !rst.Eof(); rst.MoveNext()) {
        syncs.append(
            {rst.Value(0).toString(), TreeSyncKindOf(rst.Value(1), rst.Value(2), rst.Value(3))});
    }
    return syncs;
}

bool TreeSyncExists(const QString& name) {
    // A freshly opened recordset stands on its first row, so Eof at once means that no sync has
    // this name.
    return !open(QStringLiteral("SELECT 1 FROM PRG_Specifiche WHERE ID_Oggetto = ") + quoted(name))
                .Eof();
}

QString LastRunSuffix(const QVariant& lastDate) {
    if (lastDate.isNull()) {
        return {};
    }
    // A value that does not convert directly is tried once more as text such as "2024-03-05
    // 10:15:00"; if that fails too, the sync is treated as one that never ran.
    QDateTime when = lastDate.toDateTime();
    if (!when.isValid()) {
        when = QDateTime::fromString(lastDate.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (!when.isValid()) {
        return {};
    }
    return QStringLiteral("  ( ") + MomentWithMonthName(when) + QStringLiteral(" )");
}

QString WithLastRunSuffix(const QString& caption, const QVariant& lastDate) {
    const QString suffix = LastRunSuffix(lastDate);
    if (suffix.isEmpty()) {
        return caption;
    }
    // The cut falls on the second of the two blanks: in "Clienti  ( ... )" the match is at index
    // 8, left(8) keeps "Clienti " and trimmed removes the remaining blank. Without the trim each
    // update would add a blank.
    const qsizetype cut = caption.indexOf(QStringLiteral(" ("), 0, Qt::CaseInsensitive);
    const QString base = cut < 0 ? caption : caption.left(cut).trimmed();
    return base + suffix;
}

QList<MenuSync> MenuSyncs(bool zk) {
    QList<MenuSync> syncs;
    for (platform::ado::Recordset rst = open(
             QStringLiteral("SELECT S.ID_Oggetto, S.COD_Fonte, S.TypeS, S.IsZIDuru, S.LastDate, "
                            "F.COD_Gruppo FROM PRG_Specifiche AS S INNER JOIN PRG_Fonti AS F "
                            "ON S.COD_Fonte = F.ID_Fonte WHERE ") +
             (zk ? QStringLiteral("COALESCE(S.IsZIDuru, 0) > 0")
                 : QStringLiteral("COALESCE(S.IsZIDuru, 0) = 0")) +
             QStringLiteral(" ORDER BY F.COD_Gruppo, S.COD_Fonte, S.ID_Oggetto"));
         !rst.Eof(); rst.MoveNext()) {
        MenuSync sync;
        sync.name = rst.Value(0).toString();
        sync.source = rst.Value(1).toString();
        sync.eCommerce = flag(rst.Value(2));
        // The e-commerce flag wins here as in TreeSyncKindOf, so a row with both marks gets
        // picture 10 even in the ZK menu.
        sync.picture = sync.eCommerce ? 10 : (rst.Value(3).toLongLong() > 0 ? 14 : 9);
        sync.lastDate = rst.Value(4);
        sync.group = rst.Value(5).toString();
        syncs.append(sync);
    }
    return syncs;
}

QList<QPair<QString, QVariant>> ECommerceLastRuns() {
    QList<QPair<QString, QVariant>> runs;
    for (platform::ado::Recordset rst = open(QStringLiteral(
             "SELECT max(LastDate) AS maxim, GroupNr FROM PRG_Specifiche GROUP BY GroupNr"));
         !rst.Eof(); rst.MoveNext()) {
        // Syncs without a GroupNr form a null group of their own, which belongs to no menu
        // command. The pair is group first, date second, the reverse of the column order; the date
        // is null when no sync of the group has run.
        if (!rst.Value(1).isNull()) {
            runs.append({rst.Value(1).toString(), rst.Value(0)});
        }
    }
    return runs;
}

QList<QPair<QString, QVariant>> FolderSyncRuns() {
    QList<QPair<QString, QVariant>> runs;
    for (platform::ado::Recordset rst =
             open(QStringLiteral("SELECT name, LastDate FROM PRG_Cartelli ORDER BY name"));
         !rst.Eof(); rst.MoveNext()) {
        runs.append({rst.Value(0).toString(), rst.Value(1)});
    }
    return runs;
}

QString FolderRunCaption(const QString& name, const QVariant& lastDate) {
    // The sync menus set their last run off by two blanks, the folder menu by one.
    const QString suffix = LastRunSuffix(lastDate);
    // Dropping the first character turns "  ( ... )" into " ( ... )", so this depends on the
    // suffix starting with two blanks.
    return suffix.isEmpty() ? name : name + suffix.mid(1);
}
