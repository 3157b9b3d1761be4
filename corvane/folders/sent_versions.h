#pragma once

#include <QString>

// A folder sync notes in the web row of each file it sends when it sent that version (column
// `fsent`, in local seconds, LocalSeconds); a version it received, or learnt another way, has
// none.
// Another installation's edit may replace that version on the web: made later, or made at the
// same time and kept by that installation's priority, which throws this installation's edit away
// there. This side then receives the web's copy over the file it sent, and its log says so,
// naming the version it sent, so that its user learns the edit gave way.

namespace corvane::folders {

// The value of `fsent` for a version sent now.
qint64 SentVersionTime();

// Before the web's copy of `fname` (web form) takes the place of the local file `localName`
// (local form) of the folder `folderPath`: where the local file is the version this side sent,
// unchanged since, and no scan of this side found that version on the web since the run that
// sent it (a later edit made elsewhere then replaces it as any edit does), logs that the web's
// copy replaces it, with when it was saved here and when it was sent; and where the other
// installation kept it aside in a clash, under which name this run placed it.
void NameSentVersionReplaced(const QString& folderPath, const QString& webTable,
                             const QString& dirTable, const QString& fname,
                             const QString& localName);

}  // namespace corvane::folders
