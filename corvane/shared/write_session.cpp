/*
 * Turns the connection's own check of its session into a message, where an empty text is the
 * permission to write.
 */
#include "corvane/shared/write_session.h"

#include "corvane/shared/translation.h"
#include "platform/ado/connection.h"

QString WhyTheSessionMayNotWrite(platform::ado::Connection& connection, const QString& table) {
    switch (connection.CheckWriteSession()) {
        case platform::ado::SessionState::Refusing:
            return {};
        case platform::ado::SessionState::Failed:
            // The table's name keeps this text from being empty, so a failed check stops the
            // writes even when the error says nothing.
            return table + QStringLiteral(": ") + connection.LastError();
        case platform::ado::SessionState::Lax:
            break;
    }
    // Only a break or an unlisted state leads here, so a state without a case refuses the write.
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                           QStringLiteral("strsessionelax"),
                           QStringLiteral("%1: la sessione del server non rifiuta i valori che "
                                          "le colonne non possono tenere (il suo sql_mode non ha "
                                          "STRICT_ALL_TABLES, nemmeno chiesto di nuovo): non è "
                                          "stato scritto nulla, i record restano per il "
                                          "prossimo avvio."))
        .arg(table);
}
