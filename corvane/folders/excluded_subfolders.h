#pragma once

#include <QString>
#include <QStringList>

// The subfolders a folder sync leaves out (table Prg_ExcludeFolders): each a single name
// below the folder sync's local folder, stored exactly as listed or typed.

namespace corvane::folders {

// The stored names of the folder sync `cartella`, in the order stored. Throws CorvaneError.
QStringList ExcludedSubfolders(const QString& cartella);

// Replaces the stored list of `cartella` by `names` as one change: when any name is
// refused (too long, twice under the table's key) nothing changes, and `error` says why.
bool SaveExcludedSubfolders(const QString& cartella, const QStringList& names, QString& error);

// Removes from the work tables of the existing folder sync `cartella` the rows of every
// stored excluded subfolder and of everything below it, so that the next run finds no trace
// of them. False with `error` when a statement fails (a missing work table among them).
bool ApplyExcludedSubfolders(const QString& cartella, QString& error);

// The direct subfolders of a local folder, the candidates of the exclusion list, by name.
// Throws CorvaneError when the folder does not exist or cannot be read.
QStringList DirectSubfolders(const QString& folder);

}  // namespace corvane::folders
