#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

#include "corvane/writeback/row_statements.h"

struct WebRow;

// Which source row a web row belongs to. Identity across the two sides is the key as the
// source spells it, never a guess: the web's key (whose column drops trailing blanks and takes
// letter case and most accents for the same) stands for the local copy's spelling only where
// the local copy holds exactly one key the web takes for it, since the local copy records the
// rows the source had; the source row is then the one of exactly that spelling. A change of a
// row the source no longer holds meets a source deletion, and the sync's priority decides it.
class KeyIdentity {
  public:
    explicit KeyIdentity(const QList<WriteBackColumn>& columns);

    // The web's fold of a row's key: equal for keys that are one row on the web.
    QByteArray webFold(const QVariantList& values) const;
    // The key of a row (its key columns' values) as one text, spelled exactly, for lookups.
    QString spelling(const QVariantList& values) const;

    // Gives each row that asks the source for something the local copy's spelling of its
    // key (keeping the web's own in `webKey` when it differs) and says whether the local
    // copy holds the key at all, or holds several keys the web takes for it.
    // `localTable` is the bracketed local copy on `localCopy`.
    void matchToLocalCopy(const QSqlDatabase& localCopy, const QString& localTable,
                          QList<WebRow>& rows) const;

    // What becomes of a change whose source row, in the local copy's spelling, is missing.
    enum class Missing {
        Insert,          // the web's row reaches the source as a new row
        DeletionStands,  // the source's deletion wins: the web's change is discarded
        SourceRowWins,   // the source holds a row of another spelling the web takes for it
        Unreachable,     // the source holds the key, in a row the sync's default values leave out
        // The run read the row from the source and the source lacks it now: another program
        // is reloading the table. The web's change waits for the next run, named.
        GoneSinceRead,
    };
    // `sourceKeys` reads the key of every source row (once, when first needed).
    Missing decideMissing(const WebRow& row, bool webWins,
                          const std::function<QList<QVariantList>()>& sourceKeys);

    // Names the web changes and source deletions the decisions discard, in the run's log
    // under the losing side's heading, and counts them; nothing when none.
    void nameDiscarded(const WebRow& row, Missing decision);
    void writeNames() const;

  private:
    QVariantList keyOf(const QVariantList& values) const;
    // The fold of a key given as its key columns' values in order.
    QByteArray foldOfKey(const QVariantList& key) const;
    static QString spellingOfKey(const QVariantList& key);
    static bool sameTrimmed(const QVariantList& a, const QVariantList& b);
    // Whether the row's key met the local copy's through more than trailing blanks (letter
    // case, accents), which the exchange's conflict rule does not see.
    bool metAnotherSpelling(const WebRow& row) const;

    QList<int> keyAt_;
    QList<bool> textKey_;
    QStringList keyNames_;
    std::optional<QSet<QByteArray>> sourceFolds_;
    QSet<QString> sourceSpellings_;
    QStringList webLost_, sourceLost_, spellingLost_, webWaiting_;
};
