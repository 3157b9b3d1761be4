#pragma once

#include <QString>
#include <functional>

class Cartella;
class WebListing;

// The folder-sync engine: one run is the local scan, the web scan and the kernel, in that
// order, stopping at the first step that fails.

// The state of the engine, kept between runs for the life of the process: the name and
// local path of the folder sync being run, whether the kernel failed to transfer some
// item, how many local names the run's local scan kept out of the sync (the site cannot take
// them, or the scan cannot), how many web names the web scan kept out of it, how many
// edits the conflict rule discarded, how many local folders moved aside to make room for
// a web file of their name, how many other items moved aside in a clash so that their
// content survives, and how many files moved on the web that a local edit followed.
extern QString mstrCartellaName;
extern QString mstrCartellaPath;
extern bool mblnSomeFilesNotSynced;
extern qint64 mlngNamesKeptLocal;
extern qint64 mlngNamesKeptOnWeb;
extern qint64 mlngEditsDiscarded;
extern qint64 mlngFoldersMovedAside;
extern qint64 mlngItemsMovedAside;
extern qint64 mlngWebMovesFollowed;
// Edits kept under their old name, as the other side may have moved the file rather than
// deleted it (moved_edits.h).
extern qint64 mlngEditsKeptFromMoves;

// Whether the operator's answer stopped the run before it changed anything (a No to the
// guard's question over a side that lost its items): the run ends as chosen, not as failed.
extern bool mblnStoppedByOperator;

// One run of `cartella` (run type as Cartella::Sincronizza). True when every step of the
// type succeeded.
bool DirSyncMain(Cartella& cartella, int syncType);

// The local scan: walks the local directory into dir_<name>, marking rows new ("I"),
// changed ("U") or deleted ("D").
bool DirSync_LocalToWEB(Cartella& cartella);

// Gives dir_<name> the columns `fmodif_ns` and `fsize` (LocalStamp's finer time and size of
// the version the local scan recorded) when it has none yet; a table made before them holds
// none, and the next local scan learns them as no change.
void EnsureLocalVersionColumns(const QString& cartellaName);

// The web scan: lists the web folder into web_<name>, marking rows "I", "U" or "D".
bool DirSync_WEBToLocal(Cartella& cartella);

// Merges both sides' changes into Dync_<name>, settles conflicts by the folder sync's
// priority and carries out the changes. True when it finished and nothing failed.
bool DirSync_Kernel(Cartella& cartella, int syncType);

// True when Prg_ExcludeFolders excludes `subFolder` from the folder sync `cartellaName`
// (letter case ignored). A database error gives false.
bool DirSync_IsExcluded(const QString& subFolder, const QString& cartellaName);

// Empties the local folder `base` + `relative` (a file there is deleted), leaving the folder
// itself. Stops silently at the first error.
void DirSync_DeleteLocalFolder(const QString& base, const QString& relative);

// What the folder-sync list window installs to be rebuilt after an interactive run (the
// list and the run menu). Empty: nothing to rebuild.
void SetFolderListRefresh(std::function<void()> refresh);
void RefreshFolderList();
