/*
 * Carries the files a guard let go from memory into the table PRG_CartelliLasciate and compares
 * them there with both sides' rows. They are first held in one list shared by the whole process,
 * then written one side at a time, which takes them off the list. From then on the table and the
 * dir_ and web_ rows decide which deletions still stand, so the answer outlives the process.
 */
#include "corvane/folders/counted_let_through.h"

#include "corvane/folders/local_store.h"

namespace corvane::folders {

namespace {

struct HeldFile {
    EmptySide side;
    SideItem item;
};

// The files this run's guard let go, until their scan's transaction records them.
std::vector<HeldFile>& heldFiles() {
    static std::vector<HeldFile> files;
    return files;
}

QString sideLetter(EmptySide side) {
    return side == EmptySide::Local ? QStringLiteral("L") : QStringLiteral("W");
}

// The counted files of the folder sync `cartellaName` (`c`) whose side's row still marks the
// file deleted at the version counted (`standing`) or no longer does: the web name, the side
// and the name as the side records it.
QList<QVariantList> countedFiles(const QString& cartellaName, bool standing) {
    // A null size on either row matches any size, leaving last_modif to decide. A row that is
    // gone, is no longer 'D' or has another last_modif fails the test: counted at 10:00 and now
    // marked at 10:05, the file no longer stands.
    const QString marked = QStringLiteral(
        "exists (select 1 from [%1_%2] r where r.fname = c.fname and r.dtype = 0 and r.status "
        "= 'D' and r.last_modif = c.last_modif and (c.fsize is null or r.fsize is null or "
        "r.fsize = c.fsize))");
    const QString local = marked.arg(QStringLiteral("dir"), cartellaName);
    const QString web = marked.arg(QStringLiteral("web"), cartellaName);
    return selectLocal(
        QStringLiteral("select replace(c.fname, '\\', '/'), c.lato, c.fname from "
                       "PRG_CartelliLasciate c where c.NomeCartella = ? and %1((c.lato = 'L' and "
                       "%2) or (c.lato = 'W' and %3))")
            .arg(standing ? QString() : QStringLiteral("not "), local, web),
        {cartellaName});
}

}  // namespace

void HoldCountedLetThrough(EmptySide side, const std::vector<SideItem>& items) {
    for (const SideItem& item : items) {
        // Folders are passed over: countedFiles matches rows of dtype 0 only.
        if (item.dtype == 0) {
            heldFiles().push_back(HeldFile{side, item});
        }
    }
}

void DropHeldLetThrough() {
    heldFiles().clear();
}

void RecordCountedLetThrough(const QString& cartellaName, EmptySide side) {
    std::vector<HeldFile>& held = heldFiles();
    for (const HeldFile& file : held) {
        if (file.side == side) {
            execLocal(QStringLiteral("insert or replace into PRG_CartelliLasciate (NomeCartella, "
                                     "lato, fname, last_modif, fsize) values (?, ?, ?, ?, ?)"),
                      {cartellaName, sideLetter(side), file.item.name, file.item.lastModif,
                       NumberOrNull(file.item.size)});
        }
    }
    // Files held for the other side stay for that side's own call.
    std::erase_if(held, [side](const HeldFile& file) { return file.side == side; });
}

QSet<QString> CountedLetThroughFiles(const QString& cartellaName) {
    QSet<QString> files;
    for (const QVariantList& row : countedFiles(cartellaName, true)) {
        files.insert(row.at(0).toString().toLower());
    }
    return files;
}

void ForgetCarriedOutLetThrough(const QString& cartellaName) {
    // The list is complete before the first delete. The delete needs the name as recorded,
    // row.at(2), since the web form in row.at(0) can differ in its slashes.
    for (const QVariantList& row : countedFiles(cartellaName, false)) {
        execLocal(QStringLiteral("delete from PRG_CartelliLasciate where NomeCartella = ? and "
                                 "lato = ? and fname = ?"),
                  {cartellaName, row.at(1), row.at(2)});
    }
}

void ClearCountedLetThrough(const QString& cartellaName) {
    execLocal(QStringLiteral("delete from PRG_CartelliLasciate where NomeCartella = ?"),
              {cartellaName});
}

}  // namespace corvane::folders
