#include "corvane/folders/empty_side.h"

#include "corvane/folders/cartelli.h"
#include "corvane/folders/folder_names.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/failure_for_user.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"

namespace corvane::folders {

namespace {

constexpr int kExclamationNoByDefault = 48 + 256;

// A record of one item gone is the ordinary deletion of a folder's only file, which no share
// that failed to mount tells apart: asking at each would teach the operator to answer Yes.
constexpr qint64 kFewestRecordedToAsk = 2;

}  // namespace

bool MayTakeEmptySideForDeleted(const Cartella& cartella, EmptySide side, qint64 recorded) {
    if (recorded < kFewestRecordedToAsk) {
        return true;
    }
    const bool local = side == EmptySide::Local;
    const QString folder = local ? cartella.Path : cartella.WEBFolder;
    if (!gblnSilentMode) {
        const QString question =
            local ? DirSyncText("strvuotalocaledomanda",
                                QStringLiteral("La cartella locale %1 è vuota, ma la "
                                               "sincronizzazione di cartella %2 vi registra %3 "
                                               "elementi. Se la cartella non è montata o è stata "
                                               "svuotata per errore, rispondere No. Eliminare "
                                               "quegli elementi anche sul WEB?"))
                  : DirSyncText("strvuotawebdomanda",
                                QStringLiteral("La cartella WEB %1 è vuota, ma la "
                                               "sincronizzazione di cartella %2 vi registra %3 "
                                               "elementi. Se il sito è stato ripristinato o "
                                               "spostato senza i suoi file, rispondere No. "
                                               "Eliminare quegli elementi anche in locale?"));
        const QString asked = question.arg(folder, cartella.Name).arg(recorded);
        if (AskYesNo(asked, kExclamationNoByDefault)) {
            WriteLog(
                asked + QStringLiteral(" - ") +
                DirSyncText("strvuotaconfermata", QStringLiteral("confermato dall'operatore")));
            return true;
        }
    }
    const QString refusal =
        local ? DirSyncText("strvuotalocale",
                            QStringLiteral("La cartella locale %1 è vuota, ma la sincronizzazione "
                                           "di cartella %2 vi registra %3 elementi: nulla è stato "
                                           "eliminato sul WEB. Se la cartella è stata svuotata "
                                           "di proposito, avviare la sincronizzazione dalla "
                                           "finestra e confermare."))
              : DirSyncText("strvuotaweb",
                            QStringLiteral("La cartella WEB %1 è vuota, ma la sincronizzazione "
                                           "di cartella %2 vi registra %3 elementi: nessun file "
                                           "locale è stato eliminato. Se la cartella è stata "
                                           "svuotata di proposito, avviare la sincronizzazione "
                                           "dalla finestra e confermare."));
    WriteFailureForUser(refusal.arg(folder, cartella.Name).arg(recorded));
    return false;
}

}  // namespace corvane::folders
