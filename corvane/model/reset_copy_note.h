#pragma once

#include <QString>
#include <optional>

// The configuration database notes the copy a reset makes of the web's counted changes
// (ResetCopyName) before the copy is made, and forgets it once the copy is dropped: a copy
// that a stopped reset left on the web is known without asking the site, and a reset the
// note names made its copy under the name of this version. One row a sync in table
// SyncResetCopie: the sync's name and the web database of the copy.

// Notes the copy of the sync `sync`'s reset on web database `webDatabase`. False, with the
// database's reason in `error`, when it could not.
bool NoteResetCopy(const QString& sync, short webDatabase, QString* error);

// The web database of the copy noted for `sync`; nullopt when none is noted, or when the note
// cannot be read (the reason in `error`, empty otherwise).
std::optional<short> NotedResetCopy(const QString& sync, QString* error);

// The statement that forgets the note of `sync`, for a transaction of the caller's on the
// configuration database (a configuration without notes fails it); and the same on its own.
QString ForgetResetCopyNoteStatement(const QString& sync);
bool ForgetResetCopyNote(const QString& sync, QString* error);
