#pragma once

#include <QString>
#include <QStringList>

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

// Deletes the folder syncs `names`, in that order, after the operator's answers: the first
// question ("Delete folder?") once for all of them, naming the scheduled tasks that go too; then,
// for each one that has a web folder, whether to delete that too, and once more whether the
// operator is sure. A failure is shown and stops the deletion; those deleted before it stay
// deleted. True when at least one was deleted (the caller relists them; the tasks of those deleted
// have been told, with the lines that take them out of cron and systemd), false when the operator
// said No to the first question or none could be deleted.
bool DeleteFolderSyncsAsking(const QStringList& names);
inline bool DeleteFolderSyncAsking(const QString& name) {
    return DeleteFolderSyncsAsking({name});
}

}  // namespace corvane::folders
