#pragma once

#include <QString>

class Cartelli;

// What the folder-sync editor does with its values, apart from its window.

namespace corvane::folders {

struct FolderEditorValues {
    QString name;
    QString path;       // the local folder
    QString webPath;    // the stored web path (not shown)
    QString webFolder;  // the folder of the site's file store
    bool localWins = true;
};

// Before saving: one trailing separator leaves the local path (never the root "/" itself),
// one trailing "/" and then one leading "/" the web path; "\" in the web folder become "/".
void NormaliseEditorValues(FolderEditorValues& values);

// The site's own area "sync" (in any letter case), or a folder below it: a folder sync there
// would upload into and delete from the site's exchange files.
bool IsRefusedWebPath(const QString& webPath);

// The text of the editor's form ("frmcartella", "vars", key) in the current language.
QString EditorText(const char* key, const QString& italian);

// The folder syncs of the interactive program, loaded at the first use.
Cartelli& FolderSyncs();

// Deletes the folder sync `name` after the operator's answers: the first question ("Delete
// folder?") always; then, when it has a web folder, whether to delete that too, and once
// more whether the operator is sure. False when the operator said No to the first question
// or the deletion failed (the failure is shown).
bool DeleteFolderSyncAsking(const QString& name);

}  // namespace corvane::folders
