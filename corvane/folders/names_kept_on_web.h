#pragma once

#include <QSet>
#include <QString>

namespace corvane::folders {

struct WebItem;

// The web entries a scan leaves on the web, unread or unreachable (a link, a name no request
// can carry, a name the listing gives in a form that cannot be read), and the recorded items
// they may stand for. Such an entry is no web deletion of what this side recorded: the recorded
// item, and all below it, stays as it is, with its local copy and any edit of it.
class NamesKeptOnWeb {
  public:
    void add(const WebItem& item);

    // Whether the recorded web item `fname` (web form) may be one of the entries left on the
    // web, or lie below one.
    bool covers(const QString& fname) const;

    bool isEmpty() const { return names_.isEmpty() && !unnamedEntry_; }

  private:
    // The names and listed texts of the entries, in lower case.
    QSet<QString> names_;
    // An entry whose bytes cannot be read and whose text is empty: it may be any name the site
    // gives bytes for.
    bool unnamedEntry_ = false;
};

}  // namespace corvane::folders
