/*
 * Decides whether a folder can feed the text-file wizard and which tables find their file in it.
 * The path is checked before the folder is listed, and a refusal carries its message while the
 * list of found tables stays empty.
 */
#include "corvane/ecommerce/text_folder_check.h"

#include <QDir>
#include <QFileInfo>

#include "corvane/shared/translation.h"

TextFolderCheck CheckTextFolder(const QString& path, const QStringList& tables) {
    TextFolderCheck check;
    // 255 characters still pass, 256 are refused.
    if (path.size() >= 256) {
        check.message = TranslateString(
            QStringLiteral("cartelli"), QStringLiteral("vars"), QStringLiteral("strmsg3"),
            QStringLiteral("Il Path del cartella può essere lungo fino a 255 caratteri."));
        return check;
    }
    const QDir folder(path);
    // The blank test is needed because QDir takes an empty path as the current directory, which
    // would exist and be readable.
    if (path.trimmed().isEmpty() || !folder.exists() || !folder.isReadable()) {
        check.message =
            TranslateString(QStringLiteral("cartella"), QStringLiteral("vars"),
                            QStringLiteral("strmsg4"), QStringLiteral("Percorso non valido"));
        return check;
    }
    const QStringList files = folder.entryList(QDir::Files);
    for (const QString& table : tables) {
        for (const QString& file : files) {
            if (file.trimmed().toUpper() == table.trimmed().toUpper() + QStringLiteral(".TXT")) {
                check.found.append(table);
                // Stops at the first match so that a table is listed once, even where the file
                // system holds both ORDERS.TXT and orders.txt.
                break;
            }
        }
    }
    // One file is enough for the folder to serve; tables without a file are simply not in found.
    if (check.found.isEmpty()) {
        QStringList names;
        for (const QString& table : tables) {
            names.append(table + QStringLiteral(".txt"));
        }
        check.message =
            TranslateString(
                QStringLiteral("frmtxtsync"), QStringLiteral("vars"), QStringLiteral("strmsg3"),
                QStringLiteral("La cartella specificata non contiene nessuno dei file:")) +
            QStringLiteral("\r\n") + names.join(QStringLiteral(", "));
    }
    return check;
}

QString FolderOfChosenFile(const QString& chosenFile, const QString& current) {
    if (chosenFile.isEmpty()) {
        return current;
    }
    // Blank text is handed back as it is, and CheckTextFolder then refuses it; absolutePath would
    // turn it into a real folder.
    if (chosenFile.trimmed().isEmpty()) {
        return chosenFile;
    }
    return QFileInfo(chosenFile).absolutePath();
}
