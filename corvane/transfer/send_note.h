#pragma once

#include <QString>
#include <QStringList>

class clsGeneralData;
namespace platform::ado {
class Connection;
}

// Whether a stopped two-way send committed, known from the side it wrote: the side keeps one
// note table of this installation's profile, made the first time a send needs it and kept
// from run to run (one row, no statement that changes the database's tables at each run).
// Each send first notes in the work database a mark of its own, with the note table it writes
// and what that note holds, then, first thing in its transaction, writes that mark into the
// note's row. The row holds the mark exactly when the send committed, whatever the side's
// users changed since; the mark an earlier send left there is never this send's.
//
// An account that may not make or write the note still runs the profile: the send goes without
// a note, and a stopped send is told row by row (TakeRowsAStoppedRunDelivered).

// The note table's name on a side (unquoted): "corvane_sent_" + the installation's mark + "_"
// + the profile's number, at most 36 characters. Empty when the installation has no mark.
QString SendNoteTable(const clsGeneralData& profile);

// Before the transaction of a send the run noted as begun (NoteSendBegun): the side's note
// table, made when missing, with its one row, and a new mark noted in the work database.
// False when the send goes without a note (the side refused the table or its row, or the send
// was not noted as begun); nothing is ever refused here.
bool PrepareSendNote(clsGeneralData& profile, bool toDestination, platform::ado::Connection& side);

// First thing inside the send's transaction, through its own connection: the mark into the
// note's row. False when the side refused it: the caller rolls back, calls ForgoSendNote and
// begins the transaction again.
bool WriteSendNote(clsGeneralData& profile, bool toDestination, platform::ado::Connection& side);

// The send goes on without a note: its mark is forgotten, so that a stop is told row by row.
void ForgoSendNote(clsGeneralData& profile, bool toDestination);

// What the side says of a stopped send, from the note the send wrote (noted with its mark):
// the note holds the send's mark (committed), what it held before the send (not committed),
// or nothing to tell (the send wrote no note, the side cannot be read, its note is gone, or
// it holds a mark this installation never wrote: another installation sharing the note sent
// since, and the stop is told row by row; the log says so).
enum class SideNote { Committed, NotCommitted, Unknown };
SideNote ReadSendNote(clsGeneralData& profile, bool toDestination);

// Once the run has settled what a stopped send delivered: the staged rows a set-based send
// left on the side go (the note table stays for the next send).
void DropWhatAStoppedSendLeft(clsGeneralData& profile, bool toDestination);

// Once in a run that sent two ways: the log line saying, for each side it wrote, whether a
// stop would be told from the side's note or row by row.
void LogSendNoteWays(const clsGeneralData& profile);

// When the profile is deleted: its note tables go from both sides, as far as they can. Only a
// table the side is known to hold is dropped (an account with row rights alone is refused the
// statement whether or not the table is there). Each line names the table, the side and its
// connection; a line of `left` or `untold` ends with the side's error.
struct RemovedNotes {
    QStringList dropped;
    QStringList left;    // the side refused to drop it
    QStringList untold;  // the side could not be reached, or could not tell whether it is there
    // What each side's server said where it refused or could not be reached, in its own words
    // (often English): for the log alone, the lines above saying it in the program's.
    QStringList serverSaid;
};
RemovedNotes RemoveSendNotes(clsGeneralData& profile);
