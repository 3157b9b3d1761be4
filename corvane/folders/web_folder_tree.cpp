/*
 * Turns a flat listing into tree nodes ordered parent first, and holds the string rules that tie a
 * node's key to the name typed, the path requested and the path handed back. The functions keep no
 * state between calls, so the dialog can use each on its own.
 */
#include "corvane/folders/web_folder_tree.h"

#include <QSet>

#include "corvane/folders/web_listing_items.h"
#include "corvane/shared/errors.h"

namespace corvane::folders {

std::vector<WebFolderNode> WebFolderNodes(const WebListing& listing) {
    std::vector<WebFolderNode> nodes{{kSiteRootKey, kSiteRootText, QString()},
                                     {kUploadAreaKey, kUploadAreaText, QString()}};
    // Seeded with the two top nodes, so that folders directly under them pass the parent check
    // below.
    QSet<QString> keys{kSiteRootKey, kUploadAreaKey};
    for (const WebItem& item : ReadWebItems(listing)) {
        // The upload area's own folder, made on the site with the first folder created under
        // it, is the fixed node already.
        if (item.dtype != 1 || item.fname == kUploadAreaKey) {
            continue;
        }
        const QString& name = item.fname;
        // Starts as a child of the root. A slash changes that: "a/b/c" gets parent "a/b" and text
        // "c".
        WebFolderNode node{name, name, kSiteRootKey};
        const qsizetype slash = name.lastIndexOf(u'/');
        if (slash >= 0) {
            node.parentKey = name.left(slash);
            node.text = name.mid(slash + 1);
        } else if (name.startsWith(kUploadAreaKey, Qt::CaseInsensitive)) {
            node.parentKey = kUploadAreaKey;
            // The area's prefix is cut from the shown text only; the key keeps it.
            node.text = QString(name).remove(kUploadAreaKey, Qt::CaseInsensitive);
        }
        // The picker looks up each parent while adding nodes, so a missing one has to stop here.
        if (!keys.contains(node.parentKey)) {
            throw CorvaneError(QStringLiteral("FillTree"),
                               QStringLiteral("The folder ") + name +
                                   QStringLiteral(" is listed before its parent."));
        }
        // With two nodes under one key, a lookup by key would only ever reach the first.
        if (keys.contains(name)) {
            throw CorvaneError(QStringLiteral("FillTree"), QStringLiteral("The folder ") + name +
                                                               QStringLiteral(" is listed twice."));
        }
        keys.insert(name);
        nodes.push_back(std::move(node));
    }
    return nodes;
}

NewFolderName CheckNewFolderName(const QString& name) {
    if (name.trimmed().isEmpty()) {
        return NewFolderName::Empty;
    }
    // A slash in a name would be read as a further folder level.
    static const QString refused = QStringLiteral("/\\|*?><\":");
    for (const QChar c : name) {
        if (refused.contains(c)) {
            return NewFolderName::Invalid;
        }
    }
    return NewFolderName::Accepted;
}

QString NewFolderKey(const QString& parentKey, const QString& name) {
    return parentKey == kSiteRootKey ? name : parentKey + u'/' + name;
}

QString NewFolderRequestPath(const QString& parentKey, const QString& name) {
    return parentKey + u'/' + name;
}

QString ChosenWebFolder(const QString& key) {
    return key == kSiteRootKey ? QString() : key;
}

}  // namespace corvane::folders
