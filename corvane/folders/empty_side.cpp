#include "corvane/folders/empty_side.h"

#include <QHash>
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

constexpr int kExclamationNoByDefault = 48 + kNoByDefault;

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

// The question and the failure for a side that lost most of its recorded items while still
// listing some: %1 the folder, %2 the sync, %3 the count taken for deleted, %4 the count
// recorded.
GuardTexts mostTakenTexts(bool local) {
    if (local) {
        return {DirSyncText("strpersilocaledomanda",
                            QStringLiteral("La cartella locale %1 non contiene più %3 dei %4 "
                                           "elementi che la sincronizzazione di cartella %2 vi "
                                           "registra. Se la cartella non è montata o è stata "
                                           "svuotata per errore, rispondere No. Eliminare "
                                           "quegli elementi anche sul WEB?")),
                DirSyncText("strpersilocale",
                            QStringLiteral("La cartella locale %1 non contiene più %3 dei %4 "
                                           "elementi che la sincronizzazione di cartella %2 vi "
                                           "registra: nulla è stato eliminato sul WEB. Se quegli "
                                           "elementi sono stati eliminati di proposito, avviare "
                                           "la sincronizzazione dalla finestra e confermare."))};
    }
    return {DirSyncText("strpersiwebdomanda",
                        QStringLiteral("La cartella WEB %1 non contiene più %3 dei %4 elementi "
                                       "che la sincronizzazione di cartella %2 vi registra. Se il "
                                       "sito è stato ripristinato o spostato senza i suoi file, "
                                       "rispondere No. Eliminare quegli elementi anche in "
                                       "locale?")),
            DirSyncText("strpersiweb",
                        QStringLiteral("La cartella WEB %1 non contiene più %3 dei %4 elementi "
                                       "che la sincronizzazione di cartella %2 vi registra: "
                                       "nessun file locale è stato eliminato. Se quegli elementi "
                                       "sono stati eliminati di proposito, avviare la "
                                       "sincronizzazione dalla finestra e confermare."))};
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

// Whether the operator lets the run go on: the question `filledTexts.question` for an
// interactive run, No being the default; else, or on a No, `filledTexts.refusal` goes to the
// log as the run's failure for its user.
bool operatorConfirms(const GuardTexts& filledTexts) {
    if (!gblnSilentMode && AskYesNo(filledTexts.question, kExclamationNoByDefault)) {
        WriteLog(filledTexts.question + QStringLiteral(" - ") +
                 DirSyncText("strvuotaconfermata", QStringLiteral("confermato dall'operatore")));
        return true;
    }
    WriteFailureForUser(filledTexts.refusal);
    return false;
}

QString lowerKey(const QString& name, int dtype) {
    return name.toLower() + QLatin1Char('|') + QString::number(dtype);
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
    return operatorConfirms({filled(texts.question, folder, cartella.Name, recorded, listed),
                             filled(texts.refusal, folder, cartella.Name, recorded, listed)});
}

qint64 RecordedItemsTaken(const std::vector<SideItem>& recorded,
                          const std::vector<SideItem>& listed, QChar separator) {
    const auto ownKey = [separator](const SideItem& item) {
        return lowerKey(item.name.mid(item.name.lastIndexOf(separator) + 1), item.dtype);
    };
    QSet<QString> recordedKeys;
    for (const SideItem& item : recorded) {
        recordedKeys.insert(lowerKey(item.name, item.dtype));
    }
    QSet<QString> listedKeys;
    QHash<QString, qint64> newByOwnName;
    for (const SideItem& item : listed) {
        const QString key = lowerKey(item.name, item.dtype);
        listedKeys.insert(key);
        if (!recordedKeys.contains(key)) {
            ++newByOwnName[ownKey(item)];
        }
    }
    qint64 taken = 0;
    for (const SideItem& item : recorded) {
        if (listedKeys.contains(lowerKey(item.name, item.dtype))) {
            continue;
        }
        const auto moved = newByOwnName.find(ownKey(item));
        if (moved != newByOwnName.end() && *moved > 0) {
            --*moved;
        } else {
            ++taken;
        }
    }
    return taken;
}

bool MayTakeMostOfSideForDeleted(const Cartella& cartella, EmptySide side, qint64 taken,
                                 qint64 recorded) {
    if (taken < kFewestTakenToAsk || taken * 2 <= recorded) {
        return true;
    }
    const bool local = side == EmptySide::Local;
    const QString folder = local ? cartella.Path : cartella.WEBFolder;
    const GuardTexts texts = mostTakenTexts(local);
    const auto fill = [&](const QString& text) {
        return text.arg(folder, cartella.Name, QString::number(taken), QString::number(recorded));
    };
    return operatorConfirms({fill(texts.question), fill(texts.refusal)});
}

}  // namespace corvane::folders
