#include "corvane/transfer/send_note.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <optional>

#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/transfer/delivered_values.h"
#include "corvane/transfer/installation_id.h"
#include "corvane/transfer/send_statements.h"
#include "corvane/transfer/transfer_profile.h"
#include "platform/ado/connection.h"

namespace {

const clsConnections& SideConnection(const clsGeneralData& profile, bool toDestination) {
    return toDestination ? profile.conD : profile.conS;
}

QString Said(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

int& WayOf(clsGeneralData& profile, bool toDestination) {
    return profile.SendNoteWay[toDestination ? 1 : 0];
}

// The values of the side's note, one a row; nothing when it cannot be read (it is not there).
std::optional<QStringList> NoteValues(platform::ado::Connection& side, const QString& note) {
    QSqlQuery query(side.Database());
    if (!query.exec(QStringLiteral("SELECT Sent FROM ") + note)) {
        return std::nullopt;
    }
    QStringList values;
    while (query.next()) {
        values << query.value(0).toString().trimmed();
    }
    return values;
}

// What the work database notes of a send's note before the send begins: the send's own mark,
// the note table it writes (the installation's mark may change before the rerun reads it) and
// what the note held just before, "<mark> <table> <held>". An older release noted the mark
// alone.
struct NotedSend {
    QString mark;
    QString table;
    QString held;
};

NotedSend ReadNotedSend(clsGeneralData& profile, bool toDestination) {
    const QString noted = SendMark(profile, toDestination);
    return {noted.section(u' ', 0, 0), noted.section(u' ', 1, 1), noted.section(u' ', 2)};
}

QString NotedTable(const clsGeneralData& profile, const NotedSend& noted) {
    return noted.table.isEmpty() ? SendNoteTable(profile) : noted.table;
}

QString NoteTableOf(const QString& installation, const clsGeneralData& profile) {
    return QStringLiteral("corvane_sent_") + installation + QLatin1Char('_') +
           QString::number(profile.lngId);
}

QString SideWord(bool toDestination) {
    return toDestination ? Said("strlatod", "destinazione") : Said("strlatos", "sorgente");
}

// The notes the profile left on the side under the marks the installation had before its
// folder was moved belong to no installation any more: each one the side shows goes, once,
// and one it refuses to drop is named at each run until someone drops it.
void DropFormerNotes(const clsGeneralData& profile, bool toDestination,
                     platform::ado::Connection& side) {
    const clsConnections& c = SideConnection(profile, toDestination);
    for (const QString& former : FormerInstallationIds()) {
        const QString table = NoteTableOf(former, profile);
        const QString quoted = QuotedName(c, table);
        if (!NoteValues(side, quoted)) {
            continue;
        }
        if (side.Execute(QStringLiteral("DROP TABLE ") + quoted)) {
            WriteLog(Said("strnotaspostataeliminata",
                          "Tabella di nota %1 eliminata dal lato %2, connessione \"%3\": "
                          "questa installazione la lasciò prima che la sua cartella fosse "
                          "spostata, e non è più di nessuna installazione")
                         .arg(table, SideWord(toDestination), c.strName));
        } else {
            WriteLog(
                Said("strnotaspostatarestata",
                     "La tabella di nota %1 del lato %2, connessione \"%3\", lasciata da "
                     "questa installazione prima che la sua cartella fosse spostata, non è "
                     "più di nessuna installazione e resta, da eliminare a mano: %4")
                    .arg(table, SideWord(toDestination), c.strName, side.LastError().trimmed()));
        }
    }
}

}  // namespace

QString SendNoteTable(const clsGeneralData& profile) {
    const QString installation = InstallationId();
    if (installation.isEmpty()) {
        return {};
    }
    return NoteTableOf(installation, profile);
}

bool PrepareSendNote(clsGeneralData& profile, bool toDestination, platform::ado::Connection& side) {
    if (!SendNoted(profile, toDestination)) {
        return false;
    }
    WayOf(profile, toDestination) = 2;
    const QString table = SendNoteTable(profile);
    if (table.isEmpty()) {
        return false;
    }
    // Made and filled outside the transaction: a server whose schema statements commit what
    // came before them would otherwise commit the send's first rows. Only the first send
    // makes it; later ones only read it.
    const QString note = QuotedName(SideConnection(profile, toDestination), table);
    std::optional<QStringList> held = NoteValues(side, note);
    if (!held) {
        if (!side.Execute(QStringLiteral("CREATE TABLE ") + note +
                          QStringLiteral(" (Sent varchar(40))"))) {
            return false;
        }
        held = QStringList();
    }
    if (held->size() != 1) {
        if (!side.Execute(QStringLiteral("DELETE FROM ") + note) ||
            !side.Execute(QStringLiteral("INSERT INTO ") + note +
                          QStringLiteral(" (Sent) VALUES ('')"))) {
            return false;
        }
        held = QStringList{QString()};
    }
    // The mark is noted (and committed) before the send begins: a stop from here on finds it,
    // with what the note held before, which only a send that never committed leaves there.
    const QString mark = QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16,
                                                  QLatin1Char('0'));
    if (!NoteSendMark(profile, toDestination,
                      mark + u' ' + table + u' ' + held->front())) {
        return false;
    }
    WayOf(profile, toDestination) = 1;
    // Once the send's own note is noted, nothing of this run reads a former one.
    DropFormerNotes(profile, toDestination, side);
    return true;
}

bool WriteSendNote(clsGeneralData& profile, bool toDestination, platform::ado::Connection& side) {
    const NotedSend noted = ReadNotedSend(profile, toDestination);
    const QString table = NotedTable(profile, noted);
    return !noted.mark.isEmpty() && !table.isEmpty() &&
           side.Execute(QStringLiteral("UPDATE ") +
                        QuotedName(SideConnection(profile, toDestination), table) +
                        QStringLiteral(" SET Sent = '") + noted.mark + u'\'');
}

void ForgoSendNote(clsGeneralData& profile, bool toDestination) {
    ForgetSendMark(profile, toDestination);
    WayOf(profile, toDestination) = 2;
}

SideNote ReadSendNote(clsGeneralData& profile, bool toDestination) {
    const NotedSend noted = ReadNotedSend(profile, toDestination);
    const QString table = NotedTable(profile, noted);
    if (noted.mark.isEmpty() || table.isEmpty()) {
        return SideNote::Unknown;
    }
    const clsConnections& c = SideConnection(profile, toDestination);
    platform::ado::Connection side;
    if (!side.Open(c.strConnect, c.strUser, c.strPass)) {
        return SideNote::Unknown;
    }
    const std::optional<QStringList> held = NoteValues(side, QuotedName(c, table));
    // A note gone or emptied since tells nothing.
    if (!held || held->isEmpty()) {
        return SideNote::Unknown;
    }
    if (held->contains(noted.mark)) {
        return SideNote::Committed;
    }
    // What the note held before the send: the send never committed (an older release's note
    // did not keep it, and took any other mark for this).
    if (noted.table.isEmpty() || held->contains(noted.held)) {
        return SideNote::NotCommitted;
    }
    // A mark this installation never wrote: another one sharing the note (a copy of its
    // folder) sent since, and may have replaced this send's mark.
    WriteLog(Said("strnotaaltrui",
                  "La tabella di nota %1 del lato %2 contiene un contrassegno che questa "
                  "installazione non ha scritto (vi ha inviato un'altra installazione con lo "
                  "stesso contrassegno, per esempio una copia della sua cartella): l'esito "
                  "dell'invio interrotto si giudica record per record")
                 .arg(table, toDestination ? Said("strlatod", "destinazione")
                                           : Said("strlatos", "sorgente")));
    return SideNote::Unknown;
}

void DropWhatAStoppedSendLeft(clsGeneralData& profile, bool toDestination) {
    const clsConnections& c = SideConnection(profile, toDestination);
    // Only a set-based send stages its rows on the side.
    if (!SendsSetBased(c.strType)) {
        return;
    }
    platform::ado::Connection side;
    if (side.Open(c.strConnect, c.strUser, c.strPass)) {
        side.Execute(QStringLiteral("DROP TABLE IF EXISTS ") + QuotedName(c, profile.TMP));
    }
}

void LogSendNoteWays(const clsGeneralData& profile) {
    QStringList ways;
    for (const bool destination : {true, false}) {
        const int way = profile.SendNoteWay[destination ? 1 : 0];
        if (way == 0) {
            continue;
        }
        const QString side =
            destination ? Said("strlatod", "destinazione") : Said("strlatos", "sorgente");
        ways << (way == 1 ? Said("strnotainvio", "lato %1: dalla tabella di nota %2")
                          : Said("strnotaassente",
                                 "lato %1: record per record (l'account non può creare o "
                                 "scrivere la tabella di nota %2)"))
                    .arg(side, SendNoteTable(profile));
    }
    if (!ways.isEmpty()) {
        WriteLog(Said("strnotemodo", "Se un invio si interrompe, il suo esito si saprà: ") +
                 ways.join(QStringLiteral("; ")));
    }
}

namespace {

// Whether the side holds the table, as far as its account sees: read, or listed in its
// catalogue. A server may hide from the catalogue what the account has no right on.
bool NoteSeen(platform::ado::Connection& side, const QString& table, const QString& quoted) {
    if (NoteValues(side, quoted)) {
        return true;
    }
    const QStringList tables = side.Database().tables(QSql::Tables);
    return tables.contains(table, Qt::CaseInsensitive);
}

// Notes `why` (the program's words) against the side `named` in `list`, and what its server
// said for the log.
void NoteRefusal(QStringList& list, const QString& named, const QString& why,
                 const platform::ado::Connection& side, RemovedNotes& notes) {
    list << named + QStringLiteral(": ") + why;
    notes.serverSaid << named + QStringLiteral(": ") + side.LastError().trimmed();
}

QString DropRefused() {
    return Said("strnotadroprifiutato",
                "il database non ha permesso all'utente della connessione di eliminarla");
}

void RemoveNote(const clsGeneralData& profile, const QString& table, RemovedNotes& notes) {
    for (const bool destination : {true, false}) {
        const clsConnections& c = SideConnection(profile, destination);
        if (c.strConnect.isEmpty()) {
            continue;
        }
        const QString named =
            Said("strnotalato", "%1, lato %2, connessione \"%3\"")
                .arg(table,
                     destination ? Said("strlatod", "destinazione") : Said("strlatos", "sorgente"),
                     c.strName);
        platform::ado::Connection side;
        if (!side.Open(c.strConnect, c.strUser, c.strPass)) {
            NoteRefusal(notes.untold, named,
                        Said("strnotanonaperta", "la connessione non si è aperta"), side, notes);
            continue;
        }
        const QString quoted = QuotedName(c, table);
        if (NoteSeen(side, table, quoted)) {
            if (side.Execute(QStringLiteral("DROP TABLE ") + quoted)) {
                notes.dropped << named;
            } else {
                NoteRefusal(notes.left, named, DropRefused(), side, notes);
            }
            continue;
        }
        // Not seen: most often not there. A server that refuses the statement to an account
        // with row rights alone before it looks for the table leaves that untold.
        if (!side.Execute(QStringLiteral("DROP TABLE IF EXISTS ") + quoted)) {
            NoteRefusal(notes.untold, named, DropRefused(), side, notes);
        }
    }
}

}  // namespace

RemovedNotes RemoveSendNotes(clsGeneralData& profile) {
    RemovedNotes notes;
    if (SendNoteTable(profile).isEmpty()) {
        return notes;
    }
    // The notes kept under the marks of the folder's former places go with the profile too.
    QStringList tables{SendNoteTable(profile)};
    for (const QString& former : FormerInstallationIds()) {
        tables << NoteTableOf(former, profile);
    }
    for (const QString& table : tables) {
        RemoveNote(profile, table, notes);
    }
    return notes;
}
