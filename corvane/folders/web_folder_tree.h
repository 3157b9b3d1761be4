#pragma once

#include <QString>
#include <vector>

class WebListing;

// The tree of the site's folders that the web folder picker shows, built from one listing of
// folders only. A node's key is the folder's path as listed ("&amp;" decoded), which is what
// the picker hands back; keys compare exactly, as paths do on the site's disk.

namespace corvane::folders {

// The two top nodes: the whole file store, and the upload and download area.
inline const QString kSiteRootKey = QStringLiteral("/");
inline const QString kSiteRootText = QStringLiteral("SITO");
inline const QString kUploadAreaKey = QStringLiteral("*upload_download*");
inline const QString kUploadAreaText = QStringLiteral("UPLOAD DOWNLOAD");

struct WebFolderNode {
    QString key;
    QString text;
    QString parentKey;  // "" for the two top nodes
};

// The nodes in the order they are added: the two top nodes, then one per listed folder
// (files are passed over; so is the upload area's own folder, whose folders hang under its
// fixed node). Throws CorvaneError when a folder's parent was not listed before
// it or a key is listed twice.
std::vector<WebFolderNode> WebFolderNodes(const WebListing& listing);

// Whether a typed folder name can be created: a blank name means nothing to do; one of
// the characters / \ | * ? > < " : cannot stand in a folder's name.
enum class NewFolderName { Accepted, Empty, Invalid };
NewFolderName CheckNewFolderName(const QString& name);

// The key of a folder created under the node `parentKey` (the name alone under the site's
// root), and the path sent to the site to create it (under the root "//" + name).
QString NewFolderKey(const QString& parentKey, const QString& name);
QString NewFolderRequestPath(const QString& parentKey, const QString& name);

// What the picker returns for a chosen node: "" for the site's root, else the key.
QString ChosenWebFolder(const QString& key);

}  // namespace corvane::folders
