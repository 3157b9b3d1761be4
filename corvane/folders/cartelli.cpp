/*
 * Keeps the folder sync definitions both in PRG_Cartelli and in an in-memory collection that the
 * constructor fills from that table. Crea, Elimina and Salva write the database first and touch
 * the collection only once the database has taken the change, so a refused change leaves the
 * loaded objects as they were. Crea and Elimina also make and drop the three work tables that
 * carry the sync's name. Failures leave these three as a CorvaneError whose source names the
 * operation; errors from below are reworded on the way out, and the handlers tell the two apart by
 * comparing that source.
 */
#include "corvane/folders/cartelli.h"

#include <QFileInfo>

#include "corvane/folders/counted_let_through.h"
#include "corvane/folders/download_intents.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/upload_intents.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_folders.h"

using corvane::folders::execLocal;
using corvane::folders::execLocalDdl;
using corvane::folders::execLocalQuietly;
using corvane::folders::LocalTransaction;
using corvane::folders::selectLocal;

// Empty until a collection is put in it; Salva falls back on it for a Cartella without a Parent,
// and tests it for null first.
std::unique_ptr<Cartelli> gobjCartelli;

namespace {

// Looks the message up in the "cartelli" section, with the Italian text as the default. The key
// alone does not name a message: strmsg7 here is a failed creation, while in the "cartella"
// section it is a sync that does not exist.
QString cartelliText(const char* key, const QString& defaultText) {
    return TranslateString(QStringLiteral("cartelli"), QStringLiteral("vars"),
                           QString::fromLatin1(key), defaultText);
}

// The same for the "cartella" section, which Salva uses for its own messages and Crea for the
// invalid path (strmsg4).
QString cartellaText(const char* key, const QString& defaultText) {
    return TranslateString(QStringLiteral("cartella"), QStringLiteral("vars"),
                           QString::fromLatin1(key), defaultText);
}

// Shared by Crea and Salva, so that a refused insert and a refused update read the same.
QString duplicateText() {
    return cartelliText("strmsg10",
                        QStringLiteral("La cartella non può essere creata perché un'altra cartella "
                                       "ha lo stesso nome oppure lo stesso percorso per la "
                                       "sincronizzazione!"));
}

// A run-time error that none of the checks caught, as the definitions report it.
QString runTimeText(const CorvaneError& error) {
    // Source "Locale", description "disk full" and number 5 give "Locale - disk full (5)".
    return error.source + QStringLiteral(" - ") + error.description + QStringLiteral(" (") +
           QString::number(error.number) + QStringLiteral(")");
}

// The three work tables of a folder sync, in Jet's words. Names compare without regard to
// letter case, as everywhere in the configuration database.
QStringList workTableStatements(const QString& name) {
    // The primary keys include dtype, so a file and a folder of the same name are two rows, while
    // "Doc.txt" and "doc.txt" of one dtype collide under NOCASE. Dync_ adds dove to its key, so
    // one item can have a row for each value of it within a run. The name is joined into the
    // statement text, also within the constraint names, so callers must have checked it with
    // IsPlainTableSuffix.
    return {
        QStringLiteral("create table dir_") + name +
            QStringLiteral(" (fname varchar(255) COLLATE NOCASE not null, last_modif long not "
                           "null, dtype long not null, status char(1) not null, constraint "
                           "pk_dir_") +
            name + QStringLiteral(" primary key (fname, dtype))"),
        QStringLiteral("create table web_") + name +
            QStringLiteral(" (fname varchar(255) COLLATE NOCASE not null, last_modif long not "
                           "null, dtype long not null, status char(1) not null, constraint "
                           "pk_web_") +
            name + QStringLiteral(" primary key (fname, dtype))"),
        QStringLiteral("create table Dync_") + name +
            QStringLiteral(" (fname varchar(255) COLLATE NOCASE not null, dtype long not null, "
                           "status char(1) not null, dove char(1) not null, constraint pk_Dync_") +
            name + QStringLiteral(" primary key (dtype, fname, dove))"),
    };
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Cartelli

Cartelli::Cartelli() {
    // The handler stands outside the loop, so one unreadable row ends the loading instead of being
    // skipped; the constructor itself still completes, with a shorter collection.
    try {
        const auto rows = selectLocal(QStringLiteral(
            "SELECT name, path, web_path, WebFolder, priority FROM PRG_Cartelli ORDER BY name"));
        for (const QVariantList& row : rows) {
            // Name, path, web_path and WebFolder must not be null. With syncs A, B and C where B
            // has a null path, only A is loaded. The priority is left out of the check: a null
            // there reads as 0, the web side.
            for (int column = 0; column < 4; ++column) {
                if (row.at(column).isNull()) {
                    throw CorvaneError(QStringLiteral("Cartelli"),
                                       QStringLiteral("Invalid use of Null"));
                }
            }
            auto item = std::make_unique<Cartella>();
            item->Name = row.at(0).toString();
            item->Path = row.at(1).toString();
            item->WEBPath = row.at(2).toString();
            item->WEBFolder = row.at(3).toString();
            item->Priority = row.at(4).toInt() != 0;
            add(std::move(item));
        }
    } catch (const CorvaneError& error) {
        WriteLog(error.source + QStringLiteral(" - Cartelli class_initialize:\r\n") +
                 error.description + QStringLiteral(" (") + QString::number(error.number) +
                 QStringLiteral(") "));
    }
}

Cartelli::~Cartelli() = default;

// A linear search by key, letter case ignored, that gives -1 when nothing matches. Positions shift
// when Elimina erases an entry, so an index must not be kept across calls.
int Cartelli::indexOf(const QString& key) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].key.compare(key, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Takes ownership and makes the item's current Name its key. The raw pointer and the key are taken
// before the move, since `item` is empty after it. Duplicates are not looked for here: the callers
// rely on the database for that.
Cartella* Cartelli::add(std::unique_ptr<Cartella> item) {
    item->Parent = this;
    Cartella* raw = item.get();
    const QString key = raw->Name;
    entries_.push_back(Entry{key, std::move(item)});
    return raw;
}

// The collection keeps ownership: the pointer is good until Elimina removes the entry or the
// collection is destroyed.
Cartella* Cartelli::Item(const QString& vntIndexKey) const {
    const int index = indexOf(vntIndexKey);
    return index < 0 ? nullptr : entries_[static_cast<size_t>(index)].item.get();
}

int Cartelli::Count() const {
    return static_cast<int>(entries_.size());
}

// Does nothing, without a report, when `vOld` is unknown or `vNew` belongs to another entry, which
// keeps the keys distinct. A match with the entry itself is let through, so that "docs" can become
// "Docs". Only memory changes, and the next load takes the key from the stored name again.
void Cartelli::CambiaChiave(const QString& vOld, const QString& vNew) {
    const int index = indexOf(vOld);
    if (index >= 0 && (indexOf(vNew) < 0 || indexOf(vNew) == index)) {
        entries_[static_cast<size_t>(index)].key = vNew;
    }
}

// A sync made by Crea stands last, whatever its name: after loading "Beta" and "Gamma", a new
// "Alfa" follows them until the next load sorts it first. Each key is what Item expects, even
// where CambiaChiave made it differ from Name.
QStringList Cartelli::Elenco() const {
    QStringList keys;
    for (const Entry& entry : entries_) {
        keys.append(entry.key);
    }
    return keys;
}

Cartella* Cartelli::Crea(QString name, QString path, QString webPath, bool priority,
                         QString& strMsgError, const QString& strNewWebPath) {
    const QString source = QStringLiteral("Cartella: Crea");
    name = name.trimmed();
    path = path.trimmed();
    webPath = webPath.trimmed();
    // The checks do not stop at the first failure: each one overwrites `m`, so the last that fails
    // is reported. A name of 60 characters with a path that is no directory gives the path's
    // message. Nothing has been written yet when it is thrown.
    QString m;
    if (name.isEmpty()) {
        m = cartelliText("strmsg0",
                         QStringLiteral("Nome del cartella da aggiungere non specificato."));
    }
    if (name.size() > 50) {
        m = cartelliText("strmsg1", QStringLiteral("Il nome del cartella può essere lungo fino a "
                                                   "50 caratteri."));
    }
    if (path.isEmpty()) {
        m = cartelliText("strmsg2",
                         QStringLiteral("Path del cartella da aggiungere non specificato."));
    }
    if (path.size() > 255) {
        m = cartelliText("strmsg3", QStringLiteral("Il Path del cartella può essere lungo fino a "
                                                   "255 caratteri."));
    }
    if (webPath.isEmpty()) {
        // web_path must hold something, so a blank one gets this filler; the folder on the site is
        // kept apart, in WebFolder.
        webPath = QStringLiteral("aa");
    }
    if (strNewWebPath.size() > 255) {
        m = cartelliText("strmsg5", QStringLiteral("Il WEBPath del cartella può essere lungo "
                                                   "fino a 255 caratteri."));
    }
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        m = cartellaText("strmsg4", QStringLiteral("Percorso non valido"));
    }
    if (!m.isEmpty()) {
        throw CorvaneError(source, m);
    }
    // Errors thrown inside with this operation's source already carry their final text and pass
    // the outer handler unchanged; those of the database helpers carry another source and get
    // theirs through runTimeText.
    try {
        if (!selectLocal(QStringLiteral("SELECT name FROM PRG_Cartelli WHERE name = ?"), {name})
                 .isEmpty()) {
            throw CorvaneError(source, cartelliText("strmsg6", QStringLiteral("Il cartella "
                                                                              "indicato da creare "
                                                                              "esiste già.")));
        }
        // The name becomes part of three table names: only a plain identifier may.
        if (!corvane::folders::IsPlainTableSuffix(name)) {
            throw CorvaneError(source, runTimeText(CorvaneError(
                                           -2147217900, QStringLiteral("Locale"),
                                           QStringLiteral("Invalid table name: dir_") + name)));
        }
        // Null would make the definition unreadable at the next load.
        const QString folder =
            strNewWebPath.trimmed().isEmpty() ? QStringLiteral("") : strNewWebPath;
        // The tables and the row are one change: a refused row leaves no tables behind.
        LocalTransaction transaction;
        // Tables left under this name without a definition would make the create statements below
        // fail.
        for (const char* prefix : {"dir_", "web_", "Dync_"}) {
            execLocalQuietly(QStringLiteral("drop table if exists ") + QLatin1String(prefix) +
                             name);
        }
        try {
            for (const QString& statement : workTableStatements(name)) {
                execLocalDdl(statement);
            }
            // Whatever these three keep under the name belonged to an earlier sync and must not be
            // taken for the new one's.
            corvane::folders::ClearUploadIntents(name);
            corvane::folders::ClearDownloadIntents(name);
            corvane::folders::ClearCountedLetThrough(name);
        } catch (const CorvaneError& error) {
            throw CorvaneError(source, runTimeText(error));
        }
        // `strMsgError` is filled for a refused insert alone. The name was found free above, but
        // the path may still clash with another sync's, hence a message that speaks of both.
        qint64 inserted = 0;
        try {
            inserted = execLocal(QStringLiteral("INSERT INTO PRG_Cartelli (name, path, web_path, "
                                                "priority,WebFolder) VALUES (?, ?, ?, ?, ?)"),
                                 {name, path, webPath, priority ? 1 : 0, folder});
        } catch (const CorvaneError&) {
            strMsgError = duplicateText();
            throw CorvaneError(source, strMsgError);
        }
        if (inserted != 1) {
            throw CorvaneError(source, cartelliText("strmsg7", QStringLiteral("Creazione del "
                                                                              "Cartella non "
                                                                              "avvenuta "
                                                                              "correttamente.")));
        }
        // The object joins the collection only after the commit, so every failure above leaves the
        // collection without an entry that has no row.
        transaction.commit();
        auto item = std::make_unique<Cartella>();
        item->Name = name;
        item->Path = path;
        item->WEBPath = webPath;
        item->WEBFolder = folder;
        item->Priority = priority;
        return add(std::move(item));
    } catch (const CorvaneError& error) {
        if (error.source == source) {
            throw;
        }
        throw CorvaneError(source, runTimeText(error));
    }
}

void Cartelli::Elimina(QString nomeCartella, const QString& strFolderWebToBeDeleted) {
    const QString source = QStringLiteral("Cartella: Elimina");
    nomeCartella = nomeCartella.trimmed();
    if (nomeCartella.isEmpty()) {
        throw CorvaneError(source, cartelliText("strmsg8", QStringLiteral("Nome del Cartella da "
                                                                          "eliminare non "
                                                                          "specificato.")));
    }
    qint64 deleted = 0;
    try {
        // The tables are named after the stored spelling, not the caller's. A stored name that is
        // no plain identifier is not put into a drop statement. With no matching row the loop does
        // nothing, and the count of deleted definitions below reports it.
        const auto rows =
            selectLocal(QStringLiteral("select distinct name from prg_cartelli where name = ?"),
                        {nomeCartella});
        for (const QVariantList& row : rows) {
            const QString stored = row.at(0).toString();
            if (corvane::folders::IsPlainTableSuffix(stored)) {
                for (const char* prefix : {"dir_", "web_", "Dync_"}) {
                    execLocalQuietly(QStringLiteral("drop table [") + QLatin1String(prefix) +
                                     stored + QStringLiteral("]"));
                }
            }
            SetStatusBar(QString(), 0);
        }
        execLocal(QStringLiteral("Delete from Prg_ExcludeFolders where NomeCartella = ?"),
                  {nomeCartella});
        corvane::folders::ClearUploadIntents(nomeCartella);
        corvane::folders::ClearDownloadIntents(nomeCartella);
        corvane::folders::ClearCountedLetThrough(nomeCartella);
        // The condition on sway spares rows of another kind that happen to have the same Sync
        // value.
        execLocal(QStringLiteral("Delete from Scheduler where Sync = ? and sway = 'c'"),
                  {nomeCartella});
        // The definition goes last: an error thrown by an earlier delete leaves it in place, so
        // the sync stays listed and Elimina can be called again.
        deleted =
            execLocal(QStringLiteral("DELETE FROM PRG_Cartelli WHERE name = ?"), {nomeCartella});
    } catch (const CorvaneError& error) {
        throw CorvaneError(source, runTimeText(error));
    }
    // Thrown before the web folder and the collection are touched, so both stay as they were when
    // no definition was deleted.
    if (deleted != 1) {
        throw CorvaneError(source, cartelliText("strmsg9", QStringLiteral("Eliminazione del "
                                                                          "cartella non riuscita "
                                                                          "correttamente.")));
    }
    if (!strFolderWebToBeDeleted.trimmed().isEmpty()) {
        QString err;
        try {
            Remote_RmDir(strFolderWebToBeDeleted, err);
        } catch (const CorvaneError&) {
            // The definition is gone either way; the operator learns it from the log.
            WriteLog(err);
        }
    }
    // The sync may be in the table without being loaded, hence the test. Erasing the entry
    // destroys its Cartella, so no pointer got from Item or Crea may be used after this call.
    const int index = indexOf(nomeCartella);
    if (index >= 0) {
        entries_[static_cast<size_t>(index)].item->Parent = nullptr;
        entries_.erase(entries_.begin() + index);
    }
}

// ---------------------------------------------------------------------------------------
// Cartella

void Cartella::Salva(QString name, QString path, QString webPath, bool priority, QString& strError,
                     const QString& strNewWEBFolder) {
    // `name` selects the definition and is not itself changed: a sync cannot be renamed through
    // here. As in Crea, the last failing check supplies the message.
    const QString source = QStringLiteral("Cartella: Salva");
    name = name.trimmed();
    path = path.trimmed();
    webPath = webPath.trimmed();
    QString m;
    if (name.isEmpty()) {
        m = cartellaText("strmsg0",
                         QStringLiteral("Nome del cartella da aggiungere non specificato."));
    }
    if (name.size() > 50) {
        m = cartellaText("strmsg1", QStringLiteral("Il nome del cartella può essere lungo fino a "
                                                   "50 caratteri."));
    }
    if (path.isEmpty()) {
        m = cartellaText("strmsg2",
                         QStringLiteral("Path del cartella da aggiungere non specificato."));
    }
    if (path.size() > 255) {
        m = cartellaText("strmsg3", QStringLiteral("Il Path del cartella può essere lungo fino a "
                                                   "255 caratteri."));
    }
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        m = cartellaText("strmsg4", QStringLiteral("Percorso non valido"));
    }
    if (webPath.isEmpty()) {
        webPath = QStringLiteral("aa");
    }
    if (strNewWEBFolder.size() > 255) {
        m = cartellaText("strmsg6", QStringLiteral("Il WEBPath del cartella può essere lungo "
                                                   "fino a 255 caratteri."));
    }
    if (!m.isEmpty()) {
        throw CorvaneError(source, m);
    }
    qint64 updated = 0;
    try {
        // Looked up first so that an unknown name gets its own message; otherwise the update would
        // merely change no row and end in strmsg8.
        if (selectLocal(QStringLiteral("SELECT name FROM PRG_Cartelli WHERE name = ?"), {name})
                .isEmpty()) {
            throw CorvaneError(source,
                               cartellaText("strmsg7", QStringLiteral("Il cartella indicato da "
                                                                      "salvare non esiste.")));
        }
        try {
            // A null QString would be stored as a database null, at which the constructor stops
            // loading, so it is turned into an empty text.
            updated =
                execLocal(QStringLiteral("UPDATE PRG_Cartelli SET priority = ?, path = ?, "
                                         "webFOlder = ? WHERE name = ?"),
                          {priority ? 1 : 0, path,
                           strNewWEBFolder.isNull() ? QStringLiteral("") : strNewWEBFolder, name});
        } catch (const CorvaneError&) {
            strError = duplicateText();
            throw CorvaneError(source, strError);
        }
    } catch (const CorvaneError& error) {
        if (error.source == source) {
            throw;
        }
        throw CorvaneError(source, runTimeText(error));
    }
    if (updated != 1) {
        throw CorvaneError(source, cartellaText("strmsg8", QStringLiteral("Creazione del Cartella "
                                                                          "non avvenuta "
                                                                          "correttamente.")));
    }
    // The object to refresh is found by name and need not be this one: a Cartella filled in by
    // hand, without a Parent, can save a definition, and the loaded object still follows. Without
    // a collection, or when the sync is not in it, only the database changes.
    Cartelli* owner = Parent != nullptr ? Parent : gobjCartelli.get();
    if (Cartella* item = owner != nullptr ? owner->Item(name) : nullptr) {
        item->Path = path;
        item->WEBPath = webPath;
        item->WEBFolder = strNewWEBFolder;
        item->Priority = priority;
    }
}
