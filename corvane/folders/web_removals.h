#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

// A web folder this side deleted goes item by item: the run removes the items it knows in it,
// then the folder, only where nothing is left in it. Another installation sharing the web folder
// may put an item there after this run listed the web; removing the folder whole would take that
// item, and the other installation's next run would take its loss for the web's deletion. Such an
// item keeps the folder on the web, and the next run brings both here.

namespace corvane::folders {

// Orders the deletions on the web among `changes` (rows fname, dtype, status, dove, in the order
// the run carries them out), of which those from `firstLeft` on come after every other change
// (PutWebDeletionsLast): a deletion at or below a folder deleted before `firstLeft` joins it
// there, and within each part what lies below a folder goes before it. Returns the position of
// the first deletion left after every other change.
qsizetype PutWhatFoldersHoldFirst(QList<QVariantList>& changes, qsizetype firstLeft);

// Removes the web folder `webPath` (the item `fname`, web form) once the items the run knows in
// it are gone, only where nothing is left in it. A folder something else holds stays, named in
// the log; the run goes on. A refusal of another kind throws CorvaneError, `err` set. False
// where the folder stays.
bool RemoveWebFolderWhenEmpty(const QString& fname, const QString& webPath, QString& err);

// What the web side's rows of `webTable` record of the item `fname` (web form) of kind `dtype`
// that this side deleted.
enum class RecordedCopy {
    // No row under that name: the item never reached the web (its upload failed, and it was
    // deleted here since), and there is nothing to delete there.
    None,
    // Its row waits for a rename made here ("R"): the web holds the item under the name it had
    // before, which goes once every item of the rename is up (SettleLocalRenames).
    UnderOldName,
    Recorded,
    // Its row says this program's upload of it was under way ("P"): the web may hold no copy.
    UploadUnderWay,
};
RecordedCopy RecordedWebCopy(const QString& webTable, const QString& fname, int dtype);

}  // namespace corvane::folders
