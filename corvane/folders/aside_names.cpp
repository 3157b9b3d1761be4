#include "corvane/folders/aside_names.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <climits>

#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"

namespace corvane::folders {
namespace {

// The longest relative name the work tables hold; the site's disk keeps a name in its code
// page, one byte a character, within the same length.
constexpr qsizetype kLongestName = 255;

// How many numbered names are tried before giving up.
constexpr int kLastNumber = 10000;

// The longest name of one level, in bytes, that the local file system takes in `folder`.
qsizetype longestLocalLevel(const QString& folder) {
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return longest > 0 ? longest : NAME_MAX;
}

// `text` without its last character (a surrogate pair is one character).
void chopCharacter(QString& text) {
    const bool pair = text.size() >= 2 && text.back().isLowSurrogate() &&
                      text.at(text.size() - 2).isHighSurrogate();
    text.chop(pair ? 2 : 1);
}

// The names, in lower case, the local folder `folder` holds.
QSet<QString> localNamesIn(const QString& folder) {
    QSet<QString> names;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                       QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        names.insert(entry.toLower());
    }
    return names;
}

// The names, in lower case as the run compares them, that either side's rows record within
// the folder `prefix` (web form, "" or ending in "/"). The tables compare names with a letter
// case that folds ASCII alone, so the names are folded here instead: "CAFFÈ (LOCALE)" takes
// "caffè (locale)" as the run does.
QSet<QString> recordedNamesIn(const QString& cartellaName, const QString& prefix) {
    QSet<QString> names;
    for (const QVariantList& row :
         selectLocal(QStringLiteral("select fname from web_%1 union all select replace(fname, "
                                    "'\\', '/') from dir_%1")
                         .arg(cartellaName))) {
        const QString fname = row.at(0).toString();
        if (fname.size() > prefix.size() && fname.startsWith(prefix, Qt::CaseInsensitive) &&
            !fname.mid(prefix.size()).contains(QLatin1Char('/'))) {
            names.insert(fname.mid(prefix.size()).toLower());
        }
    }
    return names;
}

}  // namespace

std::optional<QString> FreeAsideName(const QString& folderPath, const QString& fname,
                                     const QString& cartellaName, AsideSide side, bool file) {
    const QString parent = ParentOf(fname);
    const QString prefix = parent.isEmpty() ? QString() : parent + QLatin1Char('/');
    // A file keeps its extension last, so that it still opens as what it is.
    const QString whole = fname.mid(prefix.size());
    const qsizetype dot = file ? whole.lastIndexOf(QLatin1Char('.')) : -1;
    const QString extension = dot > 0 ? whole.mid(dot) : QString();
    const QString level = whole.left(whole.size() - extension.size());
    const QString parentPath = parent.isEmpty() ? folderPath : LocalPathOf(folderPath, parent);
    const qsizetype longestLevel = longestLocalLevel(parentPath);
    const QSet<QString> taken = localNamesIn(parentPath) + recordedNamesIn(cartellaName, prefix);
    const QString word = side == AsideSide::Web ? QStringLiteral("WEB") : QStringLiteral("locale");
    for (int number = 1; number <= kLastNumber; ++number) {
        const QString suffix = (number == 1 ? QStringLiteral(" (%1)").arg(word)
                                            : QStringLiteral(" (%1 %2)").arg(word).arg(number)) +
                               extension;
        QString base = level;
        const auto fits = [&](const QString& candidate) {
            return QFile::encodeName(candidate).size() <= longestLevel &&
                   candidate.size() <= kLongestName &&
                   prefix.size() + candidate.size() <= kLongestName;
        };
        while (!base.isEmpty() && !fits(base + suffix)) {
            chopCharacter(base);
        }
        if (base.isEmpty()) {
            return std::nullopt;
        }
        const QString aside = base + suffix;
        if (!taken.contains(aside.toLower())) {
            return prefix + aside;
        }
    }
    return std::nullopt;
}

}  // namespace corvane::folders
