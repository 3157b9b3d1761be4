#include "corvane/transfer/send_note.h"

#include <QSqlQuery>
#include <QStringList>

#include "corvane/transfer/delivered_values.h"
#include "corvane/transfer/transfer_profile.h"
#include "platform/ado/connection.h"

namespace {

const clsConnections& SideConnection(const clsGeneralData& profile, bool toDestination) {
    return toDestination ? profile.conD : profile.conS;
}

QString QuotedNote(const clsGeneralData& profile, bool toDestination) {
    return QuotedName(SideConnection(profile, toDestination), SendNoteTable(profile));
}

bool Failed(platform::ado::Connection& side, QString* error) {
    *error = side.LastError();
    return false;
}

}  // namespace

QString SendNoteTable(const clsGeneralData& profile) {
    return profile.TMP + QStringLiteral("_sent");
}

bool PrepareSendNote(clsGeneralData& profile, bool toDestination, platform::ado::Connection& side,
                     QString* error) {
    if (!SendNoted(profile, toDestination)) {
        return true;
    }
    // Made outside the transaction: a server whose schema statements commit what came before
    // them would otherwise commit the send's first rows.
    const QString note = QuotedNote(profile, toDestination);
    side.Execute(QStringLiteral("DROP TABLE IF EXISTS ") + note);
    return side.Execute(QStringLiteral("CREATE TABLE ") + note + QStringLiteral(" (Sent int)")) ||
           Failed(side, error);
}

bool WriteSendNote(clsGeneralData& profile, bool toDestination, platform::ado::Connection& side,
                   QString* error) {
    return side.Execute(QStringLiteral("INSERT INTO ") + QuotedNote(profile, toDestination) +
                        QStringLiteral(" (Sent) VALUES (1)")) ||
           Failed(side, error);
}

SideNote ReadSendNote(clsGeneralData& profile, bool toDestination) {
    const clsConnections& c = SideConnection(profile, toDestination);
    platform::ado::Connection side;
    if (!side.Open(c.strConnect, c.strUser, c.strPass)) {
        return SideNote::Unknown;
    }
    QSqlQuery query(side.Database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QuotedNote(profile, toDestination)) ||
        !query.next()) {
        return SideNote::Unknown;
    }
    return query.value(0).toLongLong() > 0 ? SideNote::Committed : SideNote::NotCommitted;
}

namespace {

// Drops `tables` of the side (unquoted names), as far as it can.
void DropFromSide(clsGeneralData& profile, bool toDestination, const QStringList& tables) {
    const clsConnections& c = SideConnection(profile, toDestination);
    platform::ado::Connection side;
    if (side.Open(c.strConnect, c.strUser, c.strPass)) {
        for (const QString& table : tables) {
            side.Execute(QStringLiteral("DROP TABLE IF EXISTS ") + QuotedName(c, table));
        }
    }
}

}  // namespace

void DropSendNote(clsGeneralData& profile, bool toDestination) {
    DropFromSide(profile, toDestination, {SendNoteTable(profile)});
}

void DropWhatAStoppedSendLeft(clsGeneralData& profile, bool toDestination) {
    DropFromSide(profile, toDestination, {SendNoteTable(profile), profile.TMP});
}
