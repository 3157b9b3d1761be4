/*
 * Keeps a run's tallies and log wording in function-local statics that the public functions share:
 * each logged move raises one tally and writes one line, and the closing line reads the four
 * tallies back. ClearMovedItems has to come before the first item of a run, or the tallies and
 * texts of the previous run carry over.
 */
#include "corvane/folders/moved_items_log.h"

#include <array>

#include "corvane/folders/folder_names.h"
#include "corvane/shared/log.h"

using corvane::folders::DirSyncText;

namespace {

// Indexed by the numeric value of MovedItem, as the texts below are, so a new enumerator needs
// both arrays enlarged.
std::array<qint64, 4>& counts() {
    static std::array<qint64, 4> moved{};
    return moved;
}

// Each line's text, looked up once a run: a lookup reads the translations, which costs far
// more than the line itself where a run moves thousands of files.
std::array<QString, 4>& lines() {
    static std::array<QString, 4> texts;
    return texts;
}

QString lookUpLine(MovedItem how) {
    switch (how) {
        case MovedItem::Sent:
            return DirSyncText("strinviato", QStringLiteral("Inviato al WEB: %1"));
        case MovedItem::Received:
            return DirSyncText("strricevuto", QStringLiteral("Ricevuto dal WEB: %1"));
        case MovedItem::DeletedLocally:
            return DirSyncText("streliminatolocale", QStringLiteral("Eliminato in locale: %1"));
        case MovedItem::DeletedOnWeb:
            return DirSyncText("streliminatoweb", QStringLiteral("Eliminato sul WEB: %1"));
    }
    return QStringLiteral("%1");
}

const QString& lineOf(MovedItem how) {
    QString& line = lines()[static_cast<size_t>(how)];
    // An empty text means not looked up yet since the last clear.
    if (line.isEmpty()) {
        line = lookUpLine(how);
    }
    return line;
}

QString& sentVersionLine() {
    static QString text;
    return text;
}

}  // namespace

void ClearMovedItems() {
    counts().fill(0);
    // The language may have changed since the last run.
    lines().fill(QString());
    sentVersionLine().clear();
}

// Returns the unfilled text, with %1 to %3 left for the caller. The reference is to shared storage
// that ClearMovedItems empties, so it must not be kept across runs.
const QString& SentVersionReplacedLine() {
    QString& line = sentVersionLine();
    if (line.isEmpty()) {
        line =
            DirSyncText("strinviatasostituita",
                        QStringLiteral("Modifica inviata da qui sostituita dal WEB con quella di "
                                       "un'altra installazione (vinta per la priorità, o fatta "
                                       "dopo): %1 (salvata qui il %2, inviata il %3)"));
    }
    return line;
}

void LogMovedItem(MovedItem how, const QString& name, int dtype) {
    ++counts()[static_cast<size_t>(how)];
    // Any dtype but 0 gets the slash: `a/b` with dtype 1 is logged as `a/b/`.
    WriteLog(lineOf(how).arg(dtype == 0 ? name : name + QLatin1Char('/')));
}

QString MovedItemsCounts() {
    const auto& moved = counts();
    // Each arg call fills the lowest-numbered marker left, so their order has to follow %1 to %4.
    return DirSyncText("strcontati", QStringLiteral("File e cartelle inviati al WEB: %1; ricevuti "
                                                    "dal WEB: %2; eliminati in locale: %3; "
                                                    "eliminati sul WEB: %4."))
        .arg(moved[static_cast<size_t>(MovedItem::Sent)])
        .arg(moved[static_cast<size_t>(MovedItem::Received)])
        .arg(moved[static_cast<size_t>(MovedItem::DeletedLocally)])
        .arg(moved[static_cast<size_t>(MovedItem::DeletedOnWeb)]);
}
