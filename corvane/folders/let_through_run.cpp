#include "corvane/folders/let_through_run.h"

#include <QSet>

#include "corvane/folders/counted_let_through.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/shared/log.h"

namespace corvane::folders {

namespace {

// The files let through in this run, by web name in lower case: folders hold no edit.
QSet<QString>& letThroughFiles() {
    static QSet<QString> files;
    return files;
}

QString keptEditText() {
    return DirSyncText("strlasciatamodificata",
                       QStringLiteral("Eliminazione lasciata passare ma non eseguita: il file è "
                                      "stato modificato dopo il conteggio, e la modifica resta e "
                                      "si sincronizza: %1"));
}

}  // namespace

void NoteLetThroughOfThisRun(EmptySide side, const std::vector<SideItem>& items) {
    HoldCountedLetThrough(side, items);
    for (const SideItem& item : items) {
        if (item.dtype == 0) {
            letThroughFiles().insert(
                (side == EmptySide::Local ? ToWebName(item.name) : item.name).toLower());
        }
    }
}

void ForgetLetThroughOfThisRun() {
    letThroughFiles().clear();
    DropHeldLetThrough();
}

void KeepEditsMadeSinceLetThrough(const QString& cartellaName) {
    // What this scan let through, and what an earlier run counted and did not carry out.
    RecordCountedLetThrough(cartellaName, EmptySide::Web);
    letThroughFiles().unite(CountedLetThroughFiles(cartellaName));
    if (letThroughFiles().isEmpty()) {
        return;
    }
    // Each file recorded on both sides, deleted on one and changed on the other.
    const auto met = selectLocal(
        QStringLiteral("select w.fname, d.fname, d.status = 'D' from [dir_%1] d join [web_%1] w "
                       "on w.fname = replace(d.fname, '\\', '/') and w.dtype = 0 where d.dtype = "
                       "0 and ((d.status = 'D' and w.status in ('I', 'U')) or (w.status = 'D' "
                       "and d.status in ('I', 'U'))) order by w.fname")
            .arg(cartellaName));
    for (const QVariantList& row : met) {
        const QString fname = row.at(0).toString();
        if (!letThroughFiles().contains(fname.toLower())) {
            continue;
        }
        const bool deletedHere = row.at(2).toInt() != 0;
        execLocal(
            QStringLiteral("delete from [%1_%2] where fname = ? and dtype = 0")
                .arg(deletedHere ? QStringLiteral("dir") : QStringLiteral("web"), cartellaName),
            {deletedHere ? row.at(1) : row.at(0)});
        WriteLog(keptEditText().arg(fname));
    }
}

}  // namespace corvane::folders
