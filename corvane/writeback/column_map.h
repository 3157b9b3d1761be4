#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include "platform/ado/ado_types.h"

class Specifica;

// The map between the web's column names (which the sync's local copy shares) and the
// source table's, and the small SQL builders every write-back statement uses.

// Both directions of the map; names compare without regard to letter case, and the
// entries keep the order in which they were added.
class ColumnMap {
  public:
    // Adds one pair; false when either name is in the map already.
    bool add(const QString& webName, const QString& sourceName);
    void clear();
    // The source column of a web column, the web column of a source column; empty when
    // the map has no such name.
    QString sourceOf(const QString& webName) const;
    QString webOf(const QString& sourceName) const;
    int size() const { return static_cast<int>(webNames_.size()); }
    const QList<QString>& webNames() const { return webNames_; }

  private:
    QList<QString> webNames_;
    QList<QString> sourceNames_;
};

// Fills `map` for the sync: a web-product sync from its mapping rows (PRG_As, rows with a
// source column), a database sync with every column of its local copy but the bookkeeping
// ones, each to itself. False for a web-product sync without mapping rows (the map is
// empty then). Throws CorvaneError when the configuration cannot be read or a name is
// mapped twice.
bool FillColl(const Specifica& sync, ColumnMap& map);

// The web column of source column `sourceName` by the sync's mapping rows; the name itself
// for a database sync or an unmapped column.
QString CheckIfIsZk(const Specifica& sync, const QString& sourceName);

// The SQL term that finds one key value of a row in a table of the sync store:
// "[name] IS NULL" for a Null, else "[name]=" and the value's literal. Throws CorvaneError
// for a type without literal: a term that matches every row would mark them all.
QString BuildKeyCondition(const QString& name, platform::ado::DataType type, const QVariant& value);

// The sync's default values of source columns, as rows of PRG_SoloPrelievo give them
// (empty values left out), in row order. Throws CorvaneError, its text in the user's words
// and kept as the failure for the user, when they wait for the user's look
// (DefaultValuesAwaitReview) or cannot be read.
struct DefaultValue {
    QString column;
    QString value;  // an SQL literal as the operator typed it
};
QList<DefaultValue> syncDefaultValues(const QString& syncId);

// Whether the sync's default values wait for its user to save them again, since the program
// made their table anew (a configuration older than that note has none waiting; without an
// open configuration none is known to wait).
bool DefaultValuesAwaitReview(const QString& syncId);

// The user's words for default values of `syncId` that cannot be read, with the database's
// `reason`: the write-back stops and the web's changes wait.
QString DefaultValuesUnreadText(const QString& syncId, const QString& reason);

// The default-valued columns as a list: their names (`onlyNames`), "value as name"
// (`withAs`), or the values alone; names in brackets when `brackets`. Empty without any.
QString GiveMeTheDefaultValues(const QList<DefaultValue>& defaults, bool onlyNames, bool withAs,
                               bool brackets);

// The condition that the default-valued columns hold their defaults ("[t].[a] = 1  AND
// [t].[b] = 'x'"), with `alias` before each name when not empty; empty without any.
QString GiveMeCriteriaForDefaultValues(const QList<DefaultValue>& defaults, const QString& alias,
                                       bool brackets);
// The same with the quotes the source's names take (`open`, `close`).
QString GiveMeCriteriaForDefaultValues(const QList<DefaultValue>& defaults, const QString& alias,
                                       const QString& open, const QString& close);
