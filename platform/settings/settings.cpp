/*
 * Keeps per-user settings in an INI file, opening the store afresh for each call and sharing no
 * state between calls. Section and key are escaped separately and then joined with "/", so
 * QSettings sees one group and one key whatever the text holds. Listing the keys undoes the
 * escape.
 */
#include "platform/settings/settings.h"

#include <QFile>
#include <QSettings>
#include <memory>

namespace platform {
namespace {

// QSettings treats "/" and "\" as group separators; "%" starts our own escape.
QString escapePart(const QString& text) {
    // Escaping "%" as well keeps different keys apart: "a/b" becomes "a%2Fb", while a key already
    // written "a%2Fb" becomes "a%252Fb".
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == '%') {
            out += "%25";
        } else if (c == '/') {
            out += "%2F";
        } else if (c == '\\') {
            out += "%5C";
        } else {
            out += c;
        }
    }
    return out;
}

QString unescapePart(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Fewer than three characters near the end, or an unknown code such as "%41", match
        // nothing and are copied as they stand.
        const QString code = text.mid(i, 3).toUpper();
        if (code == "%25" || code == "%2F" || code == "%5C") {
            out += code == "%25" ? QChar('%') : code == "%2F" ? QChar('/') : QChar('\\');
            // The loop's own step passes the third character. Decoded text is not scanned again,
            // so "%252F" gives "%2F" and not "/".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::unique_ptr<QSettings> open(const QString& application) {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Corvane",
                                       application);
}

void restrictToOwner(const QSettings& settings) {
    QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString path(const QString& section, const QString& key) {
    return escapePart(section) + "/" + escapePart(key);
}

}  // namespace

QString getSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue) {
    const auto settings = open(application);
    const QVariant value = settings->value(path(section, key));
    // The default stands in only for a missing key; a key saved with empty text returns that text.
    return value.isValid() ? value.toString() : defaultValue;
}

void saveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value) {
    const auto settings = open(application);
    settings->setValue(path(section, key), value);
    // Writes the file out first, so that the permissions are set on a file that exists and already
    // holds the new value.
    settings->sync();
    restrictToOwner(*settings);
}

void deleteSetting(const QString& application, const QString& section, const QString& key) {
    const auto settings = open(application);
    // The section's path alone names a group, and remove() then deletes all the keys under it.
    settings->remove(key.isEmpty() ? escapePart(section) : path(section, key));
    settings->sync();
}

QStringList settingKeys(const QString& application, const QString& section) {
    const auto settings = open(application);
    settings->beginGroup(escapePart(section));
    QStringList keys;
    for (const QString& k : settings->childKeys()) {
        keys << unescapePart(k);
    }
    return keys;
}

void deleteAllSettings(const QString& application) {
    const auto settings = open(application);
    settings->clear();
    settings->sync();
}

}  // namespace platform
