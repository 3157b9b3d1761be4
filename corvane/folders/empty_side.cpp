#include "corvane/folders/empty_side.h"

#include <QSet>
#include <algorithm>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/folder_names.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/failure_for_user.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"

namespace corvane::folders {

namespace {

// A record of one item gone is the ordinary deletion of a folder's only file, which no share
// that failed to mount tells apart: asking at each would teach the operator to answer Yes.
constexpr qint64 kFewestRecordedToAsk = 2;

// The question an interactive run asks and the failure a refused run reports, for a side
// listed empty (emptyTexts) or holding new items alone (onlyNewTexts): %1 the folder, %2 the
// sync, %3 the count recorded, %4 the first names listed.
struct GuardTexts {
    QString question;
    QString refusal;
};

GuardTexts emptyTexts(bool local) {
    if (local) {
        return {DirSyncText("strvuotalocaledomanda",
                            QStringLiteral("La cartella locale %1 è vuota, ma la "
                                           "sincronizzazione di cartella %2 vi registra %3 "
                                           "elementi. Se la cartella non è montata o è stata "
                                           "svuotata per errore, rispondere No. Eliminare "
                                           "quegli elementi anche sul WEB?")),
                DirSyncText("strvuotalocale",
                            QStringLiteral("La cartella locale %1 è vuota, ma la "
                                           "sincronizzazione di cartella %2 vi registra %3 "
                                           "elementi: nulla è stato eliminato sul WEB. Se la "
                                           "cartella è stata svuotata di proposito, avviare la "
                                           "sincronizzazione dalla finestra e confermare."))};
    }
    return {DirSyncText("strvuotawebdomanda",
                        QStringLiteral("La cartella WEB %1 è vuota, ma la sincronizzazione di "
                                       "cartella %2 vi registra %3 elementi. Se il sito è stato "
                                       "ripristinato o spostato senza i suoi file, rispondere "
                                       "No. Eliminare quegli elementi anche in locale?")),
            DirSyncText("strvuotaweb",
                        QStringLiteral("La cartella WEB %1 è vuota, ma la sincronizzazione di "
                                       "cartella %2 vi registra %3 elementi: nessun file locale "
                                       "è stato eliminato. Se la cartella è stata svuotata di "
                                       "proposito, avviare la sincronizzazione dalla finestra e "
                                       "confermare."))};
}

GuardTexts onlyNewTexts(bool local) {
    if (local) {
        return {DirSyncText("strsolonuovilocaledomanda",
                            QStringLiteral("La cartella locale %1 non contiene nessuno dei %3 "
                                           "elementi che la sincronizzazione di cartella %2 vi "
                                           "registra, solo elementi nuovi (%4). Se la cartella "
                                           "non è montata o è stata svuotata per errore, "
                                           "rispondere No. Eliminare quegli elementi anche sul "
                                           "WEB?")),
                DirSyncText("strsolonuovilocale",
                            QStringLiteral("La cartella locale %1 non contiene nessuno dei %3 "
                                           "elementi che la sincronizzazione di cartella %2 vi "
                                           "registra, solo elementi nuovi (%4): nulla è stato "
                                           "eliminato sul WEB. Se quegli elementi sono stati "
                                           "eliminati di proposito, avviare la sincronizzazione "
                                           "dalla finestra e confermare."))};
    }
    return {DirSyncText("strsolonuoviwebdomanda",
                        QStringLiteral("La cartella WEB %1 non contiene nessuno dei %3 elementi "
                                       "che la sincronizzazione di cartella %2 vi registra, solo "
                                       "elementi nuovi (%4). Se il sito è stato ripristinato o "
                                       "spostato senza i suoi file, rispondere No. Eliminare "
                                       "quegli elementi anche in locale?")),
            DirSyncText("strsolonuoviweb",
                        QStringLiteral("La cartella WEB %1 non contiene nessuno dei %3 elementi "
                                       "che la sincronizzazione di cartella %2 vi registra, solo "
                                       "elementi nuovi (%4): nessun file locale è stato "
                                       "eliminato. Se quegli elementi sono stati eliminati di "
                                       "proposito, avviare la sincronizzazione dalla finestra e "
                                       "confermare."))};
}

// The first names of `listed`, in the web form, and "…" where there are more.
QString shownNames(const QStringList& listed) {
    QStringList shown;
    for (qsizetype i = 0; i < listed.size() && i < kEmptySideNamesShown; ++i) {
        shown.append(ToWebName(listed.at(i)));
    }
    if (listed.size() > kEmptySideNamesShown) {
        shown.append(QStringLiteral("…"));
    }
    return shown.join(QStringLiteral(", "));
}

// `text` with its markers filled in one pass: a name that holds "%1" stays as it is.
QString filled(const QString& text, const QString& folder, const QString& sync, qint64 recorded,
               const QStringList& listed) {
    const QString count = QString::number(recorded);
    return listed.isEmpty() ? text.arg(folder, sync, count)
                            : text.arg(folder, sync, count, shownNames(listed));
}

}  // namespace

bool HoldsRecordedItemsElsewhere(const std::vector<SideItem>& recorded,
                                 const std::vector<SideItem>& listed, QChar separator) {
    const auto ownName = [separator](const QString& name) {
        return name.mid(name.lastIndexOf(separator) + 1).toLower();
    };
    QSet<QString> names;
    QSet<QString> fileNames;
    for (const SideItem& item : recorded) {
        names.insert(item.name.toLower());
        if (item.dtype == 0) {
            fileNames.insert(ownName(item.name));
        }
    }
    return std::any_of(listed.begin(), listed.end(), [&](const SideItem& item) {
        return names.contains(item.name.toLower()) ||
               (item.dtype == 0 && fileNames.contains(ownName(item.name)));
    });
}

bool MayTakeEmptySideForDeleted(const Cartella& cartella, EmptySide side, qint64 recorded,
                                const QStringList& listed) {
    if (recorded < kFewestRecordedToAsk) {
        return true;
    }
    const bool local = side == EmptySide::Local;
    const QString folder = local ? cartella.Path : cartella.WEBFolder;
    const GuardTexts texts = listed.isEmpty() ? emptyTexts(local) : onlyNewTexts(local);
    if (!gblnSilentMode) {
        const QString asked = filled(texts.question, folder, cartella.Name, recorded, listed);
        if (AskYesNo(asked, 48 + kNoByDefault)) {
            WriteLog(
                asked + QStringLiteral(" - ") +
                DirSyncText("strvuotaconfermata", QStringLiteral("confermato dall'operatore")));
            return true;
        }
    }
    WriteFailureForUser(filled(texts.refusal, folder, cartella.Name, recorded, listed));
    return false;
}

}  // namespace corvane::folders
