#include "corvane/transfer/installation_id.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "platform/ado/connection.h"

namespace {

// The mark as the transfer database holds it, with the folder and machine it was kept for
// (empty for a mark kept by an older release, which recorded neither).
struct Kept {
    QString id;
    QString place;
    QString machine;
};

bool WellFormed(const QString& id) {
    static const QRegularExpression kForm(QStringLiteral("^[0-9a-f]{12}$"));
    return kForm.match(id).hasMatch();
}

Kept Stored(platform::ado::Connection& sync) {
    QSqlQuery query(sync.Database());
    if (!query.exec(QStringLiteral("SELECT ins_Id, ins_Place, ins_Machine FROM App_Installation"))) {
        // A table of an older release: the mark alone.
        if (!query.exec(QStringLiteral("SELECT ins_Id, '', '' FROM App_Installation"))) {
            return {};
        }
    }
    if (!query.next() || !WellFormed(query.value(0).toString())) {
        return {};
    }
    return {query.value(0).toString(), query.value(1).toString(), query.value(2).toString()};
}

// The machine's id is not for applications to show or keep: they keep a value derived from
// it for themselves (here HMAC-SHA256 of the id under a fixed key of this program, shaped as a
// version 4 UUID), from which the id cannot be read back.
QString ForThisProgram(const QByteArray& machineId) {
    static const QByteArray kProgram = QByteArray::fromHex("6c3f1a9e0b7d4e52a8c41f07d2b96e3a");
    QByteArray derived = QMessageAuthenticationCode::hash(kProgram, QByteArray::fromHex(machineId),
                                                          QCryptographicHash::Sha256)
                             .left(16);
    derived[6] = static_cast<char>((derived[6] & 0x0F) | 0x40);
    derived[8] = static_cast<char>((derived[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(derived).toString(QUuid::WithoutBraces);
}

bool IsMachineId(const QString& text) {
    static const QRegularExpression kForm(QStringLiteral("^[0-9a-f]{32}$"));
    return kForm.match(text).hasMatch();
}

// A machine as it may be shown: an id an older release kept as it is, as the value derived.
QString Shown(const QString& machine) {
    return IsMachineId(machine) ? ForThisProgram(machine.toLatin1()) : machine;
}

// Where this process finds the mark: the folder of the transfer database (its canonical
// path, so that a link to it is the same place) and the machine. `formerMachine` is the
// machine's id as an older release kept it, which still names this machine.
struct HereAndNow : Kept {
    QString formerMachine;
};

HereAndNow Here(const QString& file) {
    const QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty()) {
        return {{{}, QFileInfo(file).canonicalPath(), QSysInfo::machineHostName()}, {}};
    }
    return {{{}, QFileInfo(file).canonicalPath(), ForThisProgram(id)}, QString::fromLatin1(id)};
}

bool SameMachine(const Kept& kept, const HereAndNow& here) {
    return kept.machine == here.machine ||
           (!here.formerMachine.isEmpty() && kept.machine == here.formerMachine);
}

bool SameMark(const Kept& a, const Kept& b) {
    return a.id == b.id && a.place == b.place && a.machine == b.machine;
}

QString NewMark() {
    const quint64 random = QRandomGenerator::system()->generate64() & 0xffffffffffffULL;
    return QStringLiteral("%1").arg(random, 12, 16, QLatin1Char('0'));
}

QString Quoted(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(u'\'', QStringLiteral("''")) +
           QLatin1Char('\'');
}

bool EnsureTable(platform::ado::Connection& sync) {
    if (!sync.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS App_Installation (ins_Id "
                                     "varchar(12), ins_Place text, ins_Machine text)"))) {
        return false;
    }
    QSqlQuery query(sync.Database());
    if (!query.exec(QStringLiteral("SELECT ins_Place FROM App_Installation"))) {
        query.finish();
        return sync.Execute(QStringLiteral("ALTER TABLE App_Installation ADD COLUMN ins_Place "
                                           "text")) &&
               sync.Execute(QStringLiteral("ALTER TABLE App_Installation ADD COLUMN ins_Machine "
                                           "text"));
    }
    return true;
}

void LogNewMark(const Kept& was, const Kept& now) {
    WriteLog(TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                             QStringLiteral("strnuovocontrassegno"),
                             QStringLiteral("La cartella o la macchina di questa installazione "
                                            "non sono quelle annotate con il suo contrassegno "
                                            "(cartella %1, macchina %2): è una copia, o è stata "
                                            "spostata; prende un contrassegno suo, %3, al posto "
                                            "di %4, le cui tabelle di nota restano "
                                            "all'installazione da cui viene"))
                 .arg(was.place, Shown(was.machine), now.id, was.id));
}

// Whether the folder `kept` was recorded for, on this machine, still holds a transfer
// database of that mark and place: then this one is a copy and the mark stays the original's.
// Gone, or holding another mark, the folder was moved (or its original deleted since).
bool PlaceStillHoldsMark(const Kept& kept, const QString& file) {
    const QString original = kept.place + u'/' + QFileInfo(file).fileName();
    if (!QFileInfo::exists(original)) {
        return false;
    }
    const QString name = QStringLiteral("corvane-original-mark");
    bool holds = true;  // what cannot be read is taken for the original's
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(original);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT ins_Id, ins_Place FROM "
                                                   "App_Installation"))) {
            holds = query.next() && query.value(0).toString() == kept.id &&
                    query.value(1).toString() == kept.place;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return holds;
}

// The marks this installation had before its folder was moved: the note tables named for them
// belong to no installation any more.
bool NoteFormerMark(platform::ado::Connection& sync, const QString& id) {
    return sync.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS App_FormerMarks (frm_Id "
                                       "varchar(12) PRIMARY KEY)")) &&
           sync.Execute(
               QStringLiteral("INSERT OR IGNORE INTO App_FormerMarks (frm_Id) VALUES ('%1')")
                   .arg(id));
}

void LogMovedMark(const Kept& was, const Kept& now) {
    WriteLog(TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                             QStringLiteral("strcontrassegnospostato"),
                             QStringLiteral("La cartella di questa installazione è stata "
                                            "spostata da %1: prende un contrassegno suo, %2, al "
                                            "posto di %3; le tabelle di nota di %3 non sono più "
                                            "di nessuna installazione e vanno via alle prossime "
                                            "esecuzioni dei suoi profili"))
                 .arg(was.place, now.id, was.id));
}

// Makes the mark where there is none, records its place where an older release left it
// without one, and makes a new one where the place or machine differ from those recorded.
// Two processes doing it at once keep one mark: each writes only where the row still holds
// what it read, and both take what is there.
QString Settle(platform::ado::Connection& sync, const Kept& kept, const HereAndNow& here,
               const QString& file) {
    if (!EnsureTable(sync)) {
        return {};
    }
    const QString place = Quoted(here.place);
    const QString machine = Quoted(here.machine);
    if (kept.id.isEmpty()) {
        sync.Execute(
            QStringLiteral("DELETE FROM App_Installation WHERE length(ins_Id) <> 12 OR "
                           "ins_Id GLOB '*[^0-9a-f]*' OR ins_Id IS NULL"));
        sync.Execute(QStringLiteral("INSERT INTO App_Installation (ins_Id, ins_Place, ins_Machine) "
                                    "SELECT '%1', %2, %3 WHERE NOT EXISTS (SELECT 1 FROM "
                                    "App_Installation)")
                         .arg(NewMark(), place, machine));
    } else if ((kept.place.isEmpty() && kept.machine.isEmpty()) ||
               (kept.place == here.place && SameMachine(kept, here))) {
        // An older release's mark: without its place, or with the machine's id as it is.
        sync.Execute(QStringLiteral("UPDATE App_Installation SET ins_Place = %1, ins_Machine = %2 "
                                    "WHERE ins_Id = '%3'")
                         .arg(place, machine, kept.id));
    } else {
        const bool moved = SameMachine(kept, here) && !PlaceStillHoldsMark(kept, file);
        const Kept made{NewMark(), here.place, here.machine};
        QSqlQuery update(sync.Database());
        if (update.exec(QStringLiteral("UPDATE App_Installation SET ins_Id = '%1', ins_Place = "
                                       "%2, ins_Machine = %3 WHERE ins_Id = '%4'")
                            .arg(made.id, place, machine, kept.id)) &&
            update.numRowsAffected() > 0) {
            if (moved && NoteFormerMark(sync, kept.id)) {
                LogMovedMark(kept, made);
            } else {
                LogNewMark(kept, made);
            }
        }
    }
    const Kept settled = Stored(sync);
    return settled.place == here.place && settled.machine == here.machine ? settled.id : QString();
}

}  // namespace

QString InstallationId() {
    if (!gcnnSyncDB || !gcnnSyncDB->IsOpen()) {
        return {};
    }
    platform::ado::Connection& sync = *gcnnSyncDB;
    const Kept kept = Stored(sync);
    // The place and machine are compared once a process for each database file and mark it
    // meets: later calls cost one read, as a mark without them did.
    static QString checkedFile;
    static Kept checked;
    const QString file = sync.Database().databaseName();
    if (!kept.id.isEmpty() && file == checkedFile && SameMark(kept, checked)) {
        return kept.id;
    }
    const HereAndNow here = Here(file);
    // A folder whose place cannot be told keeps the mark it holds.
    if (!kept.id.isEmpty() && (here.place.isEmpty() || (kept.place == here.place &&
                                                        kept.machine == here.machine))) {
        checkedFile = file;
        checked = kept;
        return kept.id;
    }
    const QString id = Settle(sync, kept, here, file);
    if (!id.isEmpty()) {
        checkedFile = file;
        checked = {id, here.place, here.machine};
    }
    return id;
}

QStringList FormerInstallationIds() {
    QStringList ids;
    if (!gcnnSyncDB || !gcnnSyncDB->IsOpen()) {
        return ids;
    }
    QSqlQuery query(gcnnSyncDB->Database());
    if (query.exec(QStringLiteral("SELECT frm_Id FROM App_FormerMarks ORDER BY frm_Id"))) {
        while (query.next()) {
            if (WellFormed(query.value(0).toString())) {
                ids << query.value(0).toString();
            }
        }
    }
    return ids;
}
