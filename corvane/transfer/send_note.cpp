#include "corvane/transfer/send_note.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>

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

QString QuotedNote(const clsGeneralData& profile, bool toDestination) {
    return QuotedName(SideConnection(profile, toDestination), SendNoteTable(profile));
}

int& WayOf(clsGeneralData& profile, bool toDestination) {
    return profile.SendNoteWay[toDestination ? 1 : 0];
}

// The number of rows of the side's note; -1 when it cannot be read (it is not there).
qint64 NoteRows(platform::ado::Connection& side, const QString& note) {
    QSqlQuery query(side.Database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + note) || !query.next()) {
        return -1;
    }
    return query.value(0).toLongLong();
}

QString Said(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

}  // namespace

QString SendNoteTable(const clsGeneralData& profile) {
    const QString installation = InstallationId();
    if (installation.isEmpty()) {
        return {};
    }
    return QStringLiteral("corvane_sent_") + installation + QLatin1Char('_') +
           QString::number(profile.lngId);
}

bool PrepareSendNote(clsGeneralData& profile, bool toDestination, platform::ado::Connection& side) {
    if (!SendNoted(profile, toDestination)) {
        return false;
    }
    WayOf(profile, toDestination) = 2;
    if (SendNoteTable(profile).isEmpty()) {
        return false;
    }
    // Made and filled outside the transaction: a server whose schema statements commit what
    // came before them would otherwise commit the send's first rows. Only the first send
    // makes it; later ones only read it.
    const QString note = QuotedNote(profile, toDestination);
    qint64 rows = NoteRows(side, note);
    if (rows < 0) {
        if (!side.Execute(QStringLiteral("CREATE TABLE ") + note +
                          QStringLiteral(" (Sent varchar(40))"))) {
            return false;
        }
        rows = 0;
    }
    if (rows != 1 && (!side.Execute(QStringLiteral("DELETE FROM ") + note) ||
                      !side.Execute(QStringLiteral("INSERT INTO ") + note +
                                    QStringLiteral(" (Sent) VALUES ('')")))) {
        return false;
    }
    // The mark is noted (and committed) before the send begins: a stop from here on finds it.
    const QString mark = QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16,
                                                  QLatin1Char('0'));
    if (!NoteSendMark(profile, toDestination, mark)) {
        return false;
    }
    WayOf(profile, toDestination) = 1;
    return true;
}

bool WriteSendNote(clsGeneralData& profile, bool toDestination, platform::ado::Connection& side) {
    const QString mark = SendMark(profile, toDestination);
    return !mark.isEmpty() &&
           side.Execute(QStringLiteral("UPDATE ") + QuotedNote(profile, toDestination) +
                        QStringLiteral(" SET Sent = '") + mark + u'\'');
}

void ForgoSendNote(clsGeneralData& profile, bool toDestination) {
    ForgetSendMark(profile, toDestination);
    WayOf(profile, toDestination) = 2;
}

SideNote ReadSendNote(clsGeneralData& profile, bool toDestination) {
    const QString mark = SendMark(profile, toDestination);
    if (mark.isEmpty() || SendNoteTable(profile).isEmpty()) {
        return SideNote::Unknown;
    }
    const clsConnections& c = SideConnection(profile, toDestination);
    platform::ado::Connection side;
    if (!side.Open(c.strConnect, c.strUser, c.strPass)) {
        return SideNote::Unknown;
    }
    QSqlQuery query(side.Database());
    if (!query.exec(QStringLiteral("SELECT Sent FROM ") + QuotedNote(profile, toDestination))) {
        return SideNote::Unknown;
    }
    bool any = false;
    while (query.next()) {
        any = true;
        if (query.value(0).toString().trimmed() == mark) {
            return SideNote::Committed;
        }
    }
    // A note emptied since tells nothing.
    return any ? SideNote::NotCommitted : SideNote::Unknown;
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

QStringList RemoveSendNotes(clsGeneralData& profile) {
    QStringList left;
    if (SendNoteTable(profile).isEmpty()) {
        return left;
    }
    for (const bool destination : {true, false}) {
        const clsConnections& c = SideConnection(profile, destination);
        if (c.strConnect.isEmpty()) {
            continue;
        }
        platform::ado::Connection side;
        if (side.Open(c.strConnect, c.strUser, c.strPass) &&
            side.Execute(QStringLiteral("DROP TABLE IF EXISTS ") +
                         QuotedNote(profile, destination))) {
            continue;
        }
        left << Said("strnotarestata", "%1, lato %2, connessione \"%3\": %4")
                    .arg(SendNoteTable(profile),
                         destination ? Said("strlatod", "destinazione")
                                     : Said("strlatos", "sorgente"),
                         c.strName, side.LastError().trimmed());
    }
    return left;
}
