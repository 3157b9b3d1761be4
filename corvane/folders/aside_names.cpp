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

// Whether either side's rows record `name` (web form), letter case aside.
bool recorded(const QString& cartellaName, const QString& name) {
    return !selectLocal(QStringLiteral("select 1 from web_%1 where fname = ? union all select 1 "
                                       "from dir_%1 where fname = ? limit 1")
                            .arg(cartellaName),
                        {name, ToLocalName(name)})
                .isEmpty();
}

}  // namespace

std::optional<QString> FreeAsideName(const QString& folderPath, const QString& fname,
                                     const QString& cartellaName) {
    const QString parent = ParentOf(fname);
    const QString prefix = parent.isEmpty() ? QString() : parent + QLatin1Char('/');
    const QString level = fname.mid(prefix.size());
    const QString parentPath = parent.isEmpty() ? folderPath : LocalPathOf(folderPath, parent);
    const qsizetype longestLevel = longestLocalLevel(parentPath);
    const QSet<QString> taken = localNamesIn(parentPath);
    for (int number = 1; number <= kLastNumber; ++number) {
        const QString suffix =
            number == 1 ? QStringLiteral(" (locale)") : QStringLiteral(" (locale %1)").arg(number);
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
        if (!taken.contains(aside.toLower()) && !recorded(cartellaName, prefix + aside)) {
            return prefix + aside;
        }
    }
    return std::nullopt;
}

}  // namespace corvane::folders
