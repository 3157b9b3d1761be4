#pragma once

#include <QString>
#include <functional>

// Run slots: at most five unattended runs work at once, each in a slot 1 to 5 recorded as a
// row of PRG_CommandID (gcnnLocale) from its start to its end. A run that died leaves its
// row; when all five rows are taken, the rows of runs that no longer appear in the instance
// registry are purged.

// Takes a slot: 1 to 5, or -1 when all five are held by live runs or the table cannot be
// used (the reason is logged, and given in `failure`: a database that cannot take the
// slot's row is no full house). The choice, the purge, the row's insertion and `publish`
// (which makes the slot known to other instances, in the instance registry) happen in one
// exclusive transaction of the database, so two runs starting at the same moment never
// share a slot, and no run can purge another's row before that one is published. A
// `publish` that returns false gives the slot back and the result is -1.
int GiveMeANumber(const std::function<bool(int slot)>& publish = {}, QString* failure = nullptr);

// Deletes the row of a slot taken by this run; slots of 0 or less are nothing to free.
// `unpublish` (which takes the slot out of the instance registry) runs in the same exclusive
// transaction as the delete, so no run starting meanwhile takes the slot while the registry
// still names it here; it runs also when the row cannot be deleted (the next full house
// purges a row that no live run names). False when the row could not be deleted.
bool FreeRunSlot(int slot, const std::function<void()>& unpublish = {});
