#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "corvane/engine/sync_table.h"

// The web's download may hold rows a web application marked with a letter that is no change
// the site's version reads (neither "S" nor one of its change letters). Such a row takes no
// part in the run: it stays on the web as it is, and the run names it in its log, with its
// key and its letter. Where the source changed the row's key meanwhile, that change must not
// land on the row either: it waits, and the log says so (LetSourceChangesWait).
class UnreadWebMarks {
  public:
    // `columns` and `isKey`: the download's columns after the status, as readFetchedRow takes
    // them.
    UnreadWebMarks(const QList<SyncColumn>& columns, const QList<bool>& isKey);
    UnreadWebMarks() = default;

    // True when the download's line `fields` is a web change ("A", "U" or "D"); else the row
    // is noted to be named, and false.
    bool isChange(const QList<std::optional<QString>>& fields);

    // The noted rows' lines, each with its mark and key fields only (the other fields Null).
    const QList<QList<std::optional<QString>>>& keyLines() const { return keyLines_; }

    // Names the noted rows in the run's log; nothing when there are none. The rows whose
    // `waits` is true are named apart, as rows the source's change of the same key waits for.
    void writeLog(const QList<bool>& waits = {}) const;

  private:
    QList<qsizetype> keyFields_;
    QStringList keyNames_;
    QStringList rows_;
    QList<QList<std::optional<QString>>> keyLines_;
};
