/*
 * Composes the messages shown or logged when a folder has lost so many recorded items that
 * deleting them on the other side needs consent. FilledGuardTexts builds one opening, which says
 * what was lost, and joins it to three endings: a question, a refusal and a notice that the option
 * let the deletions pass. Each sentence comes from DirSyncText with a key and an Italian wording,
 * and its numbered markers are filled here. The last three functions return wordings on their own,
 * two of them with markers still open for the caller. No state is kept between calls.
 */
#include "corvane/folders/guard_texts.h"

#include "corvane/folders/cartelli.h"
#include "corvane/folders/folder_names.h"

namespace corvane::folders {

namespace {

// `text` with its markers %1 to %9 filled in one pass: a name that holds "%1" stays as it is.
QString filled(const QString& text, const QStringList& values) {
    // Only `text` is scanned and the values go straight to the result, so a value is never
    // searched for markers. With the values "A%2" and "B", "%1 - %2" becomes "A%2 - B"; two
    // chained arg calls would also replace the marker inside the first name.
    QString result;
    result.reserve(text.size() + 64);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A marker is a percent sign and exactly one digit, so "%12" is value 1 followed by a
        // plain "2". The length test comes before the look ahead, so a percent sign at the very
        // end is copied as it stands.
        if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const int index = text.at(i + 1).digitValue() - 1;
            // A marker without a value stays visible: "%0" gives index -1, and "%3" with two
            // values gives index 2, which is out of range. The percent sign is then copied below
            // and the digit on the next turn.
            if (index >= 0 && index < values.size()) {
                result += values.at(index);
                // Steps over the digit; the loop's own increment steps over the percent sign.
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

// What the side lost: %1 the folder, %2 the sync, %3 the items recorded, %4 the items that
// would go, %5 the first items listed.
QString opening(bool local, GuardCase guardCase) {
    // Every wording receives the same five values and uses those it needs: the empty case leaves
    // out %4 and %5, the only-new case %4, and the last one %5. As the markers are numbered, a
    // wording may place them in any order.
    switch (guardCase) {
        case GuardCase::Empty:
            return local ? DirSyncText("strguardiavuotalocale",
                                       QStringLiteral("La cartella locale %1 è vuota, ma la "
                                                      "sincronizzazione di cartella %2 vi "
                                                      "registra %3 elementi"))
                         : DirSyncText("strguardiavuotaweb",
                                       QStringLiteral("La cartella WEB %1 è vuota, ma la "
                                                      "sincronizzazione di cartella %2 vi "
                                                      "registra %3 elementi"));
        case GuardCase::OnlyNew:
            return local ? DirSyncText("strguardiasolonuovilocale",
                                       QStringLiteral("La cartella locale %1 non contiene nessuno "
                                                      "dei %3 elementi che la sincronizzazione di "
                                                      "cartella %2 vi registra, solo elementi "
                                                      "nuovi (%5)"))
                         : DirSyncText("strguardiasolonuoviweb",
                                       QStringLiteral("La cartella WEB %1 non contiene nessuno dei "
                                                      "%3 elementi che la sincronizzazione di "
                                                      "cartella %2 vi registra, solo elementi "
                                                      "nuovi (%5)"));
        // Leaves the switch for the wording below it. There is no default branch, so a GuardCase
        // added without a case of its own would get that wording too.
        case GuardCase::MostGone:
            break;
    }
    return local ? DirSyncText("strguardiapersilocale",
                               QStringLiteral("La cartella locale %1 non contiene più %4 dei %3 "
                                              "elementi che la sincronizzazione di cartella %2 vi "
                                              "registra"))
                 : DirSyncText("strguardiapersiweb",
                               QStringLiteral("La cartella WEB %1 non contiene più %4 dei %3 "
                                              "elementi che la sincronizzazione di cartella %2 vi "
                                              "registra"));
}

// After the opening: %1 the items that would go, %2 the first of them. Only a clean-up of the
// local folder is noted for the other installations (`noted`).
QString questionTail(bool local, bool noted) {
    // `noted` makes a difference for the local folder only. The web question promises deletions on
    // this installation alone, whatever the flag says. The three wordings tell the operator
    // different consequences of a yes, so a change in what is noted on the site has to be matched
    // here.
    if (local && noted) {
        return DirSyncText("strguardiadomandalocale",
                           QStringLiteral("Andrebbero eliminati anche sul WEB %1 elementi: %2. Sì "
                                          "li elimina e lo annota sul sito, così le altre "
                                          "installazioni della cartella non lo chiedono di nuovo; "
                                          "No non elimina nulla e interrompe la "
                                          "sincronizzazione. Se la cartella non è montata o è "
                                          "stata svuotata per errore, rispondere No. Eliminare "
                                          "quegli elementi anche sul WEB?"));
    }
    return local ? DirSyncText("strguardiadomandalocalesola",
                               QStringLiteral("Andrebbero eliminati anche sul WEB %1 elementi: "
                                              "%2. Sì li elimina sul WEB, ma non lo annota per le "
                                              "altre installazioni della cartella, che hanno "
                                              "ancora i file e lo chiederanno ciascuna per sé; No "
                                              "non elimina nulla e interrompe la "
                                              "sincronizzazione. Se la cartella non è montata o è "
                                              "stata svuotata per errore, rispondere No. Eliminare "
                                              "quegli elementi anche sul WEB?"))
                 : DirSyncText("strguardiadomandaweb",
                               QStringLiteral("Andrebbero eliminati anche in locale %1 elementi: "
                                              "%2. Sì li elimina qui soltanto: le altre "
                                              "installazioni della cartella lo chiederanno "
                                              "ciascuna per sé; No non elimina nulla e interrompe "
                                              "la sincronizzazione. Se quegli elementi non sono "
                                              "stati eliminati di proposito (un sito ripristinato "
                                              "o spostato senza i suoi file, un'eliminazione per "
                                              "errore), rispondere No. Eliminare quegli elementi "
                                              "anche in locale?"));
}

// After the opening: %1 the items that would have gone, %2 the first of them, %3 the sync.
QString refusalTail(bool local) {
    // Starts in lower case because it follows a colon, whereas the question and the notice begin a
    // new sentence. The sync's name is %3 here but %2 in the opening. For a sync named "Foto" the
    // command reads "corvane --allow-deletions /Foto/c", with "c" as the type of a folder-sync
    // run.
    return local ? DirSyncText("strguardiarifiutolocale",
                               QStringLiteral("nulla è stato eliminato sul WEB. Sarebbero stati "
                                              "eliminati %1 elementi: %2. Se l'eliminazione è "
                                              "voluta, avviare il processo una volta con "
                                              "l'opzione --allow-deletions (corvane "
                                              "--allow-deletions /%3/c) o avviare la "
                                              "sincronizzazione dalla finestra e rispondere Sì; "
                                              "se la cartella manca, rimetterla a posto: il "
                                              "processo seguente prosegue da sé."))
                 : DirSyncText("strguardiarifiutoweb",
                               QStringLiteral("nessun file locale è stato eliminato. Sarebbero "
                                              "stati eliminati %1 elementi: %2. Se "
                                              "l'eliminazione è voluta, avviare il processo una "
                                              "volta con l'opzione --allow-deletions (corvane "
                                              "--allow-deletions /%3/c) o avviare la "
                                              "sincronizzazione dalla finestra e rispondere Sì; "
                                              "se i file mancano sul WEB, rimetterli a posto: il "
                                              "processo seguente prosegue da sé."));
}

// After the opening: %1 the items that go, %2 the first of them.
QString allowedTail(bool noted) {
    // Takes no side: the wording speaks of deletions without saying where, so it fits after either
    // opening, and only the sentence about the other installations changes.
    return noted ? DirSyncText("strguardiaopzione",
                               QStringLiteral("L'opzione --allow-deletions lascia passare "
                                              "l'eliminazione di %1 elementi: %2. Lo annota sul "
                                              "sito, così le altre installazioni della cartella "
                                              "non lo chiedono di nuovo."))
                 : DirSyncText("strguardiaopzionesola",
                               QStringLiteral("L'opzione --allow-deletions lascia passare "
                                              "l'eliminazione di %1 elementi: %2. Non lo annota "
                                              "per le altre installazioni della cartella, che "
                                              "hanno ancora i file e lo chiederanno ciascuna per "
                                              "sé."));
}

// After the opening of a web folder's texts, where the web lost the items because another
// installation let through the loss of its local folder.
QString lostElsewhereText() {
    // Has no markers, so it is joined on without being filled. Its subject is the web folder named
    // in the opening, so it reads correctly only after a web opening.
    return DirSyncText("strguardiapersaaltrove",
                       QStringLiteral("li ha persi perché un'altra installazione della cartella "
                                      "ha lasciato passare la perdita della sua cartella locale "
                                      "(non montata, o non più quella registrata), che non è una "
                                      "pulizia"));
}

}  // namespace

// The caller supplies all the counts and name lists ready made; nothing is counted here. `noted`
// must tell what will really happen on the site, since both the question and the notice repeat it
// to the user.
GuardTexts FilledGuardTexts(const Cartella& cartella, EmptySide side, GuardCase guardCase,
                            const GuardCounts& counts, bool noted) {
    const bool local = side == EmptySide::Local;
    const QString taken = QString::number(counts.taken);
    // For a local folder "/dati" of the sync "Foto" with 10 items recorded and 7 to go, the
    // most-gone case gives "La cartella locale /dati non contiene più 7 dei 10 elementi che la
    // sincronizzazione di cartella Foto vi registra". The clause about another installation is
    // added on counts.lostElsewhere alone, without a look at the side, so the flag belongs with a
    // web folder.
    const QString opened =
        filled(opening(local, guardCase),
               {local ? cartella.Path : cartella.WEBFolder, cartella.Name,
                QString::number(counts.recorded), taken, counts.listedNames}) +
        (counts.lostElsewhere ? QStringLiteral("; ") + lostElsewhereText() : QString());
    // The order is question, refusal, notice, and it must match the fields of GuardTexts, which
    // are set by position. Each ending is filled before it is joined, because its markers start
    // again at %1: filled together with the opening, its %1 would take the folder instead of the
    // count. The finished opening is not filled again either, so a folder name holding "%1"
    // survives.
    return {opened + QStringLiteral(". ") +
                filled(questionTail(local, noted), {taken, counts.takenNames}),
            opened + QStringLiteral(": ") +
                filled(refusalTail(local), {taken, counts.takenNames, cartella.Name}),
            opened + QStringLiteral(". ") + filled(allowedTail(noted), {taken, counts.takenNames})};
}

QString OperatorConfirmedText() {
    return DirSyncText("strvuotaconfermata", QStringLiteral("confermato dall'operatore"));
}

// Returned with its markers open: %1 is the web folder and %2 the reason the note was not kept.
QString LetThroughNotNotedText() {
    return DirSyncText("strguardianonannotata",
                       QStringLiteral("Le eliminazioni lasciate passare nella cartella WEB %1 non "
                                      "sono state annotate sul sito (%2): le altre installazioni "
                                      "della cartella le chiederanno di nuovo."));
}

// Also left for the caller to fill, but here %2 is the number of deletions that another
// installation let through.
QString LetElsewhereText() {
    return DirSyncText("strguardiaaltrainstallazione",
                       QStringLiteral("Cartella WEB %1: %2 eliminazioni lasciate passare da "
                                      "un'altra installazione, non chieste di nuovo."));
}

}  // namespace corvane::folders
