#pragma once

#include <QString>

class Cartella;

// An item that gives way in a clash of a file and a folder under one name keeps what it holds
// that the winning side never had: it moves beside the winner, on its own side, under a name
// neither side holds ("<name> (locale)" here, "<name> (WEB)" for the web's), and goes to the
// other side in the same run. A local folder moved aside is counted as such; any other item
// among the items moved aside.

namespace corvane::folders {

enum class AsideOutcome {
    Moved,    // moved aside and noted to go to the other side in this run
    Nothing,  // it holds nothing the winning side lacks: it may go
    Failed,   // left where it was, `error` set
    // The web's file changed since the run's scan, while its copy was being taken: nothing
    // moved, the file is named in the log as left to the next run, which meets the clash anew.
    LeftAsChanged,
};

// Whether nothing of the clash moved: both items stay as they were for the next run.
inline bool LeftAsItWas(AsideOutcome outcome) {
    return outcome == AsideOutcome::Failed || outcome == AsideOutcome::LeftAsChanged;
}

// Where moving aside failed, names `error` in the log and counts the run as not all synced; a
// file left as changed is named already, and the run still ends well.
void LogFailedAside(AsideOutcome outcome, const QString& error);

// Moves aside the item `fname` (web form) of kind `dtype` (0 file, 1 folder) that loses its
// name to the other side's item of the other kind, or of the same kind where `sameKind` (two
// files new under one name). `onTheWeb`: the loser is the web's. Called
// before the rows at and below the name are settled. A moved item is named in the log; its copy
// is recorded as a new local item, in dir_<name> and in Dync_<name>, and its old rows are the
// caller's to settle.
AsideOutcome MoveClashLoserAside(const Cartella& cartella, const QString& fname, int dtype,
                                 bool onTheWeb, QString& error, bool sameKind = false);

// A file new on both sides under one name, with other bytes on each (two installations, or
// another program and this side, adding it at once): the loser's file moves aside as above
// instead of being discarded by the conflict rule, and its Dync_<name> row goes. Files of the
// same bytes are left to the conflict rule, which loses nothing there.
void KeepBothNewFilesApart(const Cartella& cartella, bool localWins);

}  // namespace corvane::folders
