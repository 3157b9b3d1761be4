/*
 * Builds the messages that the two helper programs print, each in Italian or English. They pass
 * through one chooser, which reads the language from the user's settings file at each call, so the
 * choice follows the file as it stands at that moment. Placeholders are filled only after the
 * language is chosen, which lets the two versions order them differently. The functions return
 * text and print nothing; the announcement has to be asked for before the removal, since it lists
 * the sections still in the file.
 */
#include "setup/helper_texts.h"

#include <QFile>

#include "platform/settings/settings.h"
#include "setup/settings_removal.h"

namespace setup {
namespace {

QString said(const char* italian, const char* english) {
    return QString::fromUtf8(UserChoseEnglish() ? english : italian);
}

// Every section the removal takes, in the order it takes them.
QStringList removedSections() {
    QStringList sections;
    for (const char* section : kCorvaneSections) {
        sections << QString::fromLatin1(section);
    }
    // removeSections and PresentCorvaneSections walk the same two lists in the same order; a list
    // added there has to be added here too, or the usage would name fewer sections than are
    // removed.
    for (const char* section : kImportLibrarySections) {
        sections << QString::fromLatin1(section);
    }
    return sections;
}

}  // namespace

// The match is exact and takes case into account, so "--HELP" is no help word. purvane tests each
// word by itself, lorvent its joined command line: there "--help x" counts as a folder.
bool IsHelpWord(const QString& word) {
    return word == QLatin1String("--help") || word == QLatin1String("-h");
}

bool UserChoseEnglish() {
    // Read only from the user's own plain file: a link is not followed, nor a pipe waited on.
    if (CorvaneSettingsFileKind() != SettingsFileKind::OwnPlainFile) {
        return false;
    }
    // Case does not matter, but the whole word does: "English" gives true, "en" gives false and so
    // Italian.
    return platform::getSetting(QString::fromLatin1(kCorvaneApplication),
                                QStringLiteral("Startup"), QStringLiteral("Language"))
               .compare(QLatin1String("english"), Qt::CaseInsensitive) == 0;
}

// Both values go in with one call of arg, which replaces the placeholders in a single pass: a "%2"
// inside the path stays as it is, where two chained calls would put the sections there.
QString PurvaneUsage() {
    return said("Uso: purvane\n"
                "Rimuove le impostazioni di Corvane di questo utente dal file\n"
                "  %1\n"
                "cioè le sezioni %2\n"
                "(lingua, finestra di accesso all'avvio, schedulatore, registrazione della\n"
                "libreria di importazione ordini), e il file stesso quando non vi resta altro.\n"
                "La esegue la disinstallazione. Altre parole della riga di comando non contano;\n"
                "un'opzione sconosciuta non rimuove nulla. Modifica solo un file semplice\n"
                "dell'utente che la esegue: altrimenti (un collegamento simbolico, il file di un\n"
                "altro utente) non rimuove nulla, lo dice ed esce con lo stato 1.\n"
                "  --help, -h   mostra questo testo e non rimuove nulla",
                "Usage: purvane\n"
                "Removes this user's Corvane settings from the file\n"
                "  %1\n"
                "that is the sections %2\n"
                "(language, login window at start, scheduler, registration of the order-import\n"
                "library), and the file itself when nothing else is left in it.\n"
                "The uninstallation runs it. Other words on the command line do not count; an\n"
                "unknown option removes nothing. It changes only a plain file of the user who\n"
                "runs it: otherwise (a symbolic link, another user's file) it removes nothing,\n"
                "says so and exits with status 1.\n"
                "  --help, -h   shows this text and removes nothing")
        .arg(CorvaneSettingsFile(), removedSections().join(QStringLiteral(", ")));
}

QString PurvaneAnnouncement() {
    const QStringList present = PresentCorvaneSections();
    if (present.isEmpty()) {
        return said("purvane: nessuna impostazione di Corvane da rimuovere in %1",
                    "purvane: no Corvane settings to remove in %1")
            .arg(CorvaneSettingsFile());
    }
    // The Italian text names the file first, the English one the sections; the numbered
    // placeholders let one argument order serve both.
    return said("purvane: rimuovo da %1 le sezioni di Corvane %2",
                "purvane: removing Corvane's sections %2 from %1")
        .arg(CorvaneSettingsFile(), present.join(QStringLiteral(", ")));
}

QString PurvaneUnknownOption(const QString& word) {
    return said("purvane: opzione sconosciuta \"%1\": nulla è stato rimosso.",
                "purvane: unknown option \"%1\": nothing was removed.")
        .arg(word);
}

QString PurvaneNothingRemoved(const SettingsRemoval& removal) {
    QString found;
    switch (removal.found) {
        case SettingsFileKind::Link:
            found = said("è un collegamento simbolico", "is a symbolic link");
            break;
        case SettingsFileKind::NotAFile:
            found = said("non è un file semplice", "is not a plain file");
            break;
        case SettingsFileKind::OtherOwner:
            found = said("è il file di un altro utente", "is another user's file");
            break;
        // Found just before the swap, when the path no longer leads to the device and inode that
        // were read.
        case SettingsFileKind::Replaced:
            found = said("è stato sostituito da un altro file durante la rimozione",
                         "was replaced by another file during the removal");
            break;
        case SettingsFileKind::Missing:
        case SettingsFileKind::OwnPlainFile:
        case SettingsFileKind::Unreadable:
            // The one reason that carries a detail, either the system's error text or a fixed
            // English phrase; it is put in here, before the finished reason goes into the sentence
            // below.
            found = said("non può essere letto o sostituito (%1)",
                         "cannot be read or replaced (%1)")
                        .arg(removal.failure);
            break;
    }
    return said("purvane: %1 %2: purvane modifica solo un file semplice dell'utente che lo "
                "esegue, e nulla è stato rimosso.",
                "purvane: %1 %2: purvane changes only a plain file of the user who runs it, and "
                "nothing was removed.")
        .arg(CorvaneSettingsFile(), found);
}

// The statement that nothing is started rests on PackageClassAvailable returning true; a change
// there makes this text wrong.
QString LorventUsage() {
    return said("Uso: lorvent CARTELLA\n"
                "Registra le librerie dei pacchetti di trasferimento della CARTELLA (tutta la\n"
                "riga di comando, spazi compresi) quando nessun pacchetto può essere creato;\n"
                "Corvane ha il suo motore di pacchetti, e così lorvent non avvia nulla.\n"
                "La esegue l'installazione; non aspetta e non segnala nulla.\n"
                "  --help, -h   mostra questo testo e non registra nulla",
                "Usage: lorvent FOLDER\n"
                "Registers the transfer-package libraries of FOLDER (the whole command line,\n"
                "blanks included) when no package can be created; Corvane has its own\n"
                "package engine, so lorvent starts nothing.\n"
                "The installation runs it; it waits for nothing and reports nothing.\n"
                "  --help, -h   shows this text and registers nothing");
}

}  // namespace setup
