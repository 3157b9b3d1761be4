/*
 * Keeps the exclusion list of each folder sync in Prg_ExcludeFolders and carries it over to the
 * work tables. Saving and applying are separate steps, each in its own transaction: the apply step
 * reads back the committed list, so it must follow a successful save. Both turn a CorvaneError
 * into false and a text, while the two functions that return lists let it pass to the caller.
 */
#include "corvane/folders/excluded_subfolders.h"

#include <QDir>
#include <QFileInfo>

#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/shared/errors.h"

namespace corvane::folders {

namespace {

// A LIKE pattern matching what lies below `name` with `separator` between levels: the
// wildcards a folder's name may hold stand for themselves.
QString belowPattern(const QString& name, QChar separator) {
    // '!' is the escape character named in the LIKE below, so it must be escaped itself. With '/'
    // the name "a_b" gives "a!_b/%", which matches "a_b/x" but not "axb/x".
    QString escaped;
    for (const QChar c : name) {
        if (c == u'%' || c == u'_' || c == u'!') {
            escaped += u'!';
        }
        escaped += c;
    }
    return escaped + separator + u'%';
}

}  // namespace

QStringList ExcludedSubfolders(const QString& cartella) {
    QStringList names;
    for (const QVariantList& row :
         selectLocal(QStringLiteral("Select NomeSubFolder from Prg_ExcludeFolders where "
                                    "NomeCartella = ? order by rowid"),
                     {cartella})) {
        names.append(row.at(0).toString());
    }
    return names;
}

bool SaveExcludedSubfolders(const QString& cartella, const QStringList& names, QString& error) {
    try {
        LocalTransaction transaction;
        execLocal(QStringLiteral("Delete from Prg_ExcludeFolders where NomeCartella = ?"),
                  {cartella});
        for (const QString& name : names) {
            // The length counts UTF-16 units: 100 pass, 101 are refused. The throw leaves before
            // commit, so the old list, deleted above, is not lost.
            if (name.size() > 100) {
                throw CorvaneError(
                    QStringLiteral("SaveUpdate"),
                    QStringLiteral("The name is longer than 100 characters: ") + name);
            }
            if (execLocal(QStringLiteral("Insert into Prg_ExcludeFolders (NomeCartella, "
                                         "NomeSubFolder) values (?, ?)"),
                          {cartella, name}) != 1) {
                throw CorvaneError(QStringLiteral("SaveUpdate"),
                                   QStringLiteral("The name was not stored: ") + name);
            }
        }
        transaction.commit();
        return true;
    } catch (const CorvaneError& failure) {
        error = failure.description;
        return false;
    }
}

bool ApplyExcludedSubfolders(const QString& cartella, QString& error) {
    try {
        // A table name cannot be bound as a parameter and goes into the statement's text, so it is
        // checked before the first statement is built.
        if (!IsPlainTableSuffix(cartella)) {
            throw CorvaneError(QStringLiteral("ApplyChanges"),
                               QStringLiteral("Invalid table name: dir_") + cartella);
        }
        LocalTransaction transaction;
        for (const QString& name : ExcludedSubfolders(cartella)) {
            // Each table is paired with the separator its names use: for "Docs", dir_ loses "Docs"
            // and "Docs\a", while Dync_ and web_ lose "Docs" and "Docs/a". "Docs2" stays in all
            // three.
            const std::pair<const char*, QChar> tables[] = {
                {"dir_", u'\\'}, {"Dync_", u'/'}, {"web_", u'/'}};
            for (const auto& [prefix, separator] : tables) {
                execLocal(QStringLiteral("Delete from [") + QLatin1String(prefix) + cartella +
                              QStringLiteral("] where fname = ? OR fname like ? ESCAPE '!'"),
                          {name, belowPattern(name, separator)});
            }
        }
        transaction.commit();
        return true;
    } catch (const CorvaneError& failure) {
        error = failure.description;
        return false;
    }
}

QStringList DirectSubfolders(const QString& folder) {
    const QFileInfo info(folder);
    // entryList gives an empty list for a missing folder, which would look just like a folder
    // without subfolders, so the error is raised here.
    if (folder.trimmed().isEmpty() || !info.isDir() || !info.isReadable()) {
        throw CorvaneError(QStringLiteral("frmExcludeFolders"),
                           QStringLiteral("Path not found: ") + folder);
    }
    // Hidden folders are listed too, so they can be chosen for exclusion like the others.
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

}  // namespace corvane::folders
