#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class WebListing;

// The names of a web listing's entries read from the bytes the site stores them by.
//
// The site keeps each name in the bytes a request sent, the code page's (Windows-1252), and
// lists it as UTF-8 text; a name another program stored in UTF-8 it lists as that text. Some
// code-page bytes are valid UTF-8 as well ("É–" is the UTF-8 of "ɖ"), and the same text may
// be stored twice, once in each encoding: for such names the listing's text alone cannot tell
// which bytes it stands for, so the site also gives the bytes (field fname_hex).

namespace corvane::folders {

// Whether `fname` (web form) of kind `dtype` is a name this folder sync knows: recorded for the
// web side, or held on the local disk.
using KnownWebName = std::function<bool(const QString& fname, int dtype)>;

// The name read for a listed entry.
struct ListedName {
    QString fname;
    // For an entry whose UTF-8 reading is also the text of another entry's code-page bytes:
    // that text. No request can reach this one by it (a request in the code page reaches the
    // other), and `fname` is then its bytes read in the code page, which no other entry holds.
    QString twinReading;
    // The listing gives the entry's bytes in a form that cannot be read (a faulty proxy or
    // site): it has no name this run can trust, and `fname` is empty.
    bool unreadable = false;
};

class ListedNameReader {
  public:
    // Notes the stored bytes `listing` gives, so that a name stored twice is told.
    explicit ListedNameReader(const WebListing& listing);

    // The name of the listing's row `row` of kind `dtype`, from its stored bytes; nothing when
    // the listing gives none for it (a plain name, or a site that lists text only). A level
    // whose bytes read one way in the code page and another in UTF-8 is the code page's when
    // `known` names it so: a name this program sent reads back as it was sent. Otherwise it
    // is the UTF-8 text another program stored, unless that text holds characters the code
    // page lacks: no request could name it by that text, and the code page's reading, which
    // reaches the same bytes, is taken on every installation, whatever it recorded.
    std::optional<ListedName> read(int row, int dtype, const KnownWebName& known) const;

  private:
    const WebListing& listing_;
    QSet<QByteArray> storedPaths_;
    bool anyBytes_ = false;
};

// The text the site lists for the name `fname` this program sent (web form): each level's
// code-page bytes read as UTF-8 where they are UTF-8, else the level itself.
QString ListedTextOf(const QString& fname);

// A KnownWebName for the names recorded in web_<cartellaName>, read from the table at the
// first question only: most listings give no stored bytes and never ask.
KnownWebName RecordedWebNames(const QString& cartellaName);

}  // namespace corvane::folders
