#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// What the configuration tree and the synchronise menus show, read from the configuration
// database (gcnnLocale). Plain functions, so that the rules are checked without a window.
// Every reader throws CorvaneError when the database does not answer.

// Node tags of the configuration tree.
namespace tree_tag {
inline const QString kRoot = QStringLiteral("Pri");
inline const QString kGroup = QStringLiteral("Grp");
inline const QString kSource = QStringLiteral("Fnt");
inline const QString kSync = QStringLiteral("Spe");
inline const QString kECommerceSync = QStringLiteral("SpeE");
inline const QString kZkSync = QStringLiteral("ZK");
inline const QString kZkTextSync = QStringLiteral("ZKTxt");
}  // namespace tree_tag

// How a sync shows under its data source: tag, picture (5 database, 6 e-commerce, 7 ZK)
// and text colour.
struct TreeSyncKind {
    QString tag;
    int picture = 0;
    QColor colour;
};

// The kind of a sync row: TypeS true makes an e-commerce sync, otherwise IsZIDuru above 0 a
// ZK sync (from a text file when IsTxtSync is above 0), otherwise a database sync. Nulls
// count as false and 0.
TreeSyncKind TreeSyncKindOf(const QVariant& typeS, const QVariant& isZiDuru,
                            const QVariant& isTxtSync);

// The groups, in name order.
QStringList TreeGroups();
// The data sources of a group, in name order.
QStringList TreeSources(const QString& group);

struct TreeSync {
    QString name;
    TreeSyncKind kind;
};
// The syncs of a data source, every kind: the e-commerce syncs first, then the others,
// each part in name order.
QList<TreeSync> TreeSyncs(const QString& source);
// Whether the configuration still holds the sync a tree node names: the tree is filled once
// and another program may delete a sync after that.
bool TreeSyncExists(const QString& name);

// " (dd-MMM-yyyy hh:mm )" after a sync's name in the menus: empty for a sync that never
// ran, otherwise two blanks, "( ", the time with the locale's short month name, " )".
QString LastRunSuffix(const QVariant& lastDate);

// A caption that keeps its last-run suffix up to date: the text before the first " ("
// (letter case ignored) trimmed, followed by the suffix of `lastDate`; a null `lastDate`
// keeps the caption as it is. Applied again it replaces the suffix, never adds one.
QString WithLastRunSuffix(const QString& caption, const QVariant& lastDate);

// One sync of a synchronise menu.
struct MenuSync {
    QString group;
    QString source;
    QString name;
    bool eCommerce = false;
    // 10 e-commerce, 14 ZK, 9 a plain database sync.
    int picture = 9;
    QVariant lastDate;
};
// The syncs of the database-sync menu (`zk` false: IsZIDuru 0) or of the ZK menu (`zk`
// true: IsZIDuru above 0) whose data source exists, ordered by group, data source, name.
QList<MenuSync> MenuSyncs(bool zk);

// The latest run of each e-commerce group of syncs (GroupNr, its latest LastDate).
QList<QPair<QString, QVariant>> ECommerceLastRuns();

// The folder syncs, in name order, each with its last run (Null when never run).
QList<QPair<QString, QVariant>> FolderSyncRuns();

// The caption of a folder sync's run item: its name, then " ( dd-MMM-yyyy HH:mm )" when it
// has run.
QString FolderRunCaption(const QString& name, const QVariant& lastDate);
