#pragma once

#include <QString>

class clsGeneralData;
namespace platform::ado {
class Connection;
}

// Whether a stopped two-way send committed, known from the side it wrote: before the send's
// transaction begins, the side gets an empty note table of the run's; inside the transaction
// the send puts one row into it. The row is there exactly when the send committed, whatever
// the side's users changed since. The table lives only while a send is in doubt: the run that
// knows the send's outcome drops it.

// The note table's name on a side (unquoted).
QString SendNoteTable(const clsGeneralData& profile);

// Before the transaction of a send the run noted as begun (NoteSendBegun): the side's note
// table, made empty. Nothing for another send. False with `error`.
bool PrepareSendNote(clsGeneralData& profile, bool toDestination, platform::ado::Connection& side,
                     QString* error);

// Inside the send's transaction, through its own connection: the note's row. False with
// `error`: the send is then not to be committed.
bool WriteSendNote(clsGeneralData& profile, bool toDestination, platform::ado::Connection& side,
                   QString* error);

// What the side says of a stopped send: its note's row (committed), its empty note (not
// committed), or nothing to tell (the side cannot be read, or its note is gone).
enum class SideNote { Committed, NotCommitted, Unknown };
SideNote ReadSendNote(clsGeneralData& profile, bool toDestination);

// Once the run knows what the send did: the side's note table goes (as far as it can).
void DropSendNote(clsGeneralData& profile, bool toDestination);

// Once the run has settled what a stopped send delivered: the send's note and its staged rows
// go from the side, which the run may not write again.
void DropWhatAStoppedSendLeft(clsGeneralData& profile, bool toDestination);
