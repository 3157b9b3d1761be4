/*
 * Finds Italian wording left in a window by comparing its texts with a set drawn from the
 * translation table. The set is built on first use and kept for the process: Italian rows are
 * paired with English ones by key, and those whose wording is also English are dropped. The scan
 * then walks the window's descendants and its actions, and passes each text to one check that
 * normalises it, looks it up and adds an entry. Texts match whole or not at all, so an Italian
 * phrase with a value filled in goes unnoticed.
 */
#include "tests/support/italian_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTabBar>
#include <QWidget>
#include <optional>

namespace {

// A text as compared: without access-key marks, ellipses and blanks at either end.
QString plain(QString text) {
    // The doubled mark is a literal ampersand and must be set aside before single marks are
    // removed: "&Sale && Pepe" becomes "Sale & Pepe".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    // The one-character ellipsis becomes three dots, so both spellings compare equal, but "Apri"
    // and "Apri..." stay different.
    text.replace(QChar(0x2026), QStringLiteral("..."));
    return text.trimmed();
}

// Goes character by character, so an escaped backslash followed by n gives a backslash and an n,
// not a line break. A lone backslash at the end is kept.
QString unescaped(const QString& field) {
    QString text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != u'\\' || i + 1 == field.size()) {
            text.append(field[i]);
            continue;
        }
        const QChar next = field[++i];
        text.append(next == u't'   ? QChar(u'\t')
                    : next == u'n' ? QChar(u'\n')
                    : next == u'r' ? QChar(u'\r')
                                   : next);
    }
    return text;
}

// The Italian texts an English session must not show, read once from the translation data file.
// Nothing when the file cannot be read.
const std::optional<QSet<QString>>& italianOnly() {
    // Initialised once, a failed read included: changing CORVANE_SOURCE_DIR after the first call
    // has no effect.
    static const std::optional<QSet<QString>> texts = [] {
        QFile file(qEnvironmentVariable("CORVANE_SOURCE_DIR") +
                   QStringLiteral("/corvane/resources/translations.tsv"));
        QSet<QString> result;
        if (!file.open(QIODevice::ReadOnly)) {
            return std::optional<QSet<QString>>();
        }
        QHash<QString, QString> italian;
        QHash<QString, QString> english;
        QSet<QString> anyEnglish;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const QStringList fields = line.split(u'\t');
            // The \N mark is tested on the raw field, as unescaping would turn it into a plain N.
            if (line.startsWith(u'#') || fields.size() < 5 || fields[4] == QLatin1String("\\N")) {
                continue;
            }
            // The first three columns form the key, in lower case, so rows that differ only in
            // case still pair up.
            const QString key = QStringList(fields.mid(0, 3)).join(u'\t').toLower();
            const QString text = plain(unescaped(fields[4]));
            if (fields[3] == QLatin1String("italian")) {
                italian.insert(key, text);
            } else if (fields[3] == QLatin1String("english")) {
                english.insert(key, text);
                anyEnglish.insert(text);
            }
        }
        for (auto it = italian.cbegin(); it != italian.cend(); ++it) {
            // A key without an English row yields an empty string here, so its Italian text is
            // kept and gets reported.
            if (!it.value().isEmpty() && english.value(it.key()) != it.value() &&
                !anyEnglish.contains(it.value())) {
                result.insert(it.value());
            }
        }
        return std::optional<QSet<QString>>(result);
    }();
    return texts;
}

// Labels, column headers and menu items also show the user's data: a table, column or sync
// named with an Italian word. A single word without an access key may be such a name, and is
// passed over there; a caption of one word usually carries its access key.
bool mayBeData(const QString& text) {
    // "Ordini" may be data; "&Ordini" and "Data ordine" may not. It needs the raw text, since
    // plain() drops the mark.
    const QString trimmed = text.trimmed();
    return !trimmed.contains(u'&') && !trimmed.contains(u' ');
}

// Dereferences the set unchecked: ItalianTexts must first have made sure it was read.
void check(const QObject& object, const QString& text, QStringList& found, bool showsData = false) {
    if (!italianOnly()->contains(plain(text)) || (showsData && mayBeData(text))) {
        return;
    }
    const QString name = object.objectName().isEmpty()
                             ? QString::fromLatin1(object.metaObject()->className())
                             : object.objectName();
    const QString line = name + QStringLiteral(" \"") + text + u'"';
    if (!found.contains(line)) {
        found << line;
    }
}

void headerTexts(const QHeaderView& header, QStringList& found) {
    if (header.model() == nullptr) {
        return;
    }
    for (int section = 0; section < header.count(); ++section) {
        if (!header.isSectionHidden(section)) {
            check(header, header.model()->headerData(section, header.orientation()).toString(),
                  found, true);
        }
    }
}

}  // namespace

QStringList ItalianTexts(QWidget& window) {
    // An entry instead of an empty list, so that an unread file cannot pass for a window without
    // Italian.
    if (!italianOnly()) {
        return {QStringLiteral("(the translation data file cannot be read)")};
    }
    QStringList found;
    // findChildren() leaves out the window itself, so its title is checked apart.
    check(window, window.windowTitle(), found);
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Handled before the visibility test, because a closed menu is a hidden widget.
        if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
            check(*menu, menu->title(), found, true);
            continue;
        }
        // Relative to the window, so one not yet shown can be examined too.
        if (!widget->isVisibleTo(&window)) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            check(*label, label->text(), found, true);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            check(*button, button->text(), found);
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            check(*group, group->title(), found);
        } else if (const auto* dock = qobject_cast<const QDockWidget*>(widget)) {
            check(*dock, dock->windowTitle(), found);
        } else if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < bar->count(); ++i) {
                check(*bar, bar->tabText(i), found);
            }
        } else if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
            headerTexts(*header, found);
        }
    }
    // Menu items, shown or not: a hidden one shows as soon as its condition holds.
    for (const QAction* action : window.findChildren<QAction*>()) {
        if (!action->isSeparator()) {
            check(*action, action->text(), found, true);
        }
    }
    return found;
}
