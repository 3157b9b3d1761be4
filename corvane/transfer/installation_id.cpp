#include "corvane/transfer/installation_id.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSysInfo>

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

// Where this process finds the mark: the folder of the transfer database (its canonical
// path, so that a link to it is the same place) and the machine.
Kept Here(const QString& file) {
    QString machine = QString::fromLatin1(QSysInfo::machineUniqueId());
    if (machine.isEmpty()) {
        machine = QSysInfo::machineHostName();
    }
    return {{}, QFileInfo(file).canonicalPath(), machine};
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
                 .arg(was.place, was.machine, now.id, was.id));
}

// Makes the mark where there is none, records its place where an older release left it
// without one, and makes a new one where the place or machine differ from those recorded.
// Two processes doing it at once keep one mark: each writes only where the row still holds
// what it read, and both take what is there.
QString Settle(platform::ado::Connection& sync, const Kept& kept, const Kept& here) {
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
    } else if (kept.place.isEmpty() && kept.machine.isEmpty()) {
        sync.Execute(QStringLiteral("UPDATE App_Installation SET ins_Place = %1, ins_Machine = %2 "
                                    "WHERE ins_Id = '%3'")
                         .arg(place, machine, kept.id));
    } else {
        const Kept made{NewMark(), here.place, here.machine};
        QSqlQuery update(sync.Database());
        if (update.exec(QStringLiteral("UPDATE App_Installation SET ins_Id = '%1', ins_Place = "
                                       "%2, ins_Machine = %3 WHERE ins_Id = '%4'")
                            .arg(made.id, place, machine, kept.id)) &&
            update.numRowsAffected() > 0) {
            LogNewMark(kept, made);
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
    const Kept here = Here(file);
    // A folder whose place cannot be told keeps the mark it holds.
    if (!kept.id.isEmpty() && (here.place.isEmpty() || (kept.place == here.place &&
                                                        kept.machine == here.machine))) {
        checkedFile = file;
        checked = kept;
        return kept.id;
    }
    const QString id = Settle(sync, kept, here);
    if (!id.isEmpty()) {
        checkedFile = file;
        checked = {id, here.place, here.machine};
    }
    return id;
}
