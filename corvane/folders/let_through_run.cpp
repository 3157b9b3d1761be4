#include "corvane/folders/let_through_run.h"

#include <QSet>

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
    for (const SideItem& item : items) {
        if (item.dtype == 0) {
            letThroughFiles().insert(
                (side == EmptySide::Local ? ToWebName(item.name) : item.name).toLower());
        }
    }
}

void ForgetLetThroughOfThisRun() {
    letThroughFiles().clear();
}

void KeepEditsMadeSinceLetThrough(const QString& dyncTable) {
    if (letThroughFiles().isEmpty()) {
        return;
    }
    const auto met = selectLocal(
        QStringLiteral("select d.fname, d.dove from %1 d where d.status = 'D' and d.dtype = 0 and "
                       "exists (select 1 from %1 e where e.fname = d.fname and e.dtype = 0 and "
                       "e.dove <> d.dove and e.status in ('I', 'U')) order by d.fname")
            .arg(dyncTable));
    for (const QVariantList& row : met) {
        const QString fname = row.at(0).toString();
        if (!letThroughFiles().contains(fname.toLower())) {
            continue;
        }
        execLocal(QStringLiteral("delete from ") + dyncTable +
                      QStringLiteral(" where fname = ? and dtype = 0 and dove = ?"),
                  {fname, row.at(1)});
        WriteLog(keptEditText().arg(fname));
    }
}

}  // namespace corvane::folders
