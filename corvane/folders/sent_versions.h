#pragma once

#include <QSet>
#include <QString>
#include <optional>

#include "corvane/folders/given_way_notes.h"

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

// A file that goes up under a name new on the web holding the bytes last synchronised of a file
// deleted here in the same run was renamed or moved here, not edited: the other installation's
// edit that replaces it later (following the rename) loses nothing of this side's, and no line
// may say this side's edit gave way. Such an upload keeps no `fsent`. The bytes of the files
// deleted here are read once a run, and only where a name new on the web goes up.
class MovedHereBytes {
  public:
    explicit MovedHereBytes(const QString& cartella) : cartella_(cartella) {}

    // After the upload of `fname` (web form), a name the web scan did not list, was recorded
    // with its bytes: forgets its send time where those bytes moved here from a deleted file.
    void unmarkIfMoved(const QString& fname);

  private:
    const QString cartella_;
    std::optional<QSet<QString>> digests_;
};

// Before the web's copy of `fname` (web form) takes the place of the local file `localName`
// (local form) of the folder `folderPath`: where the local file is the version this side sent,
// unchanged since, and either no scan of this side found that version on the web since the run
// that sent it (a later edit made elsewhere then replaces it as any edit does), or another
// installation's conflict rule discarded it, as `givenWay` notes, logs that the web's copy
// replaces it, with when it was saved here and when it was sent; and where the other
// installation kept it aside in a clash, under which name this run placed it. A scan that found
// the version on the web moves its send time from `fsent` to `fsent_seen`.
void NameSentVersionReplaced(const QString& folderPath, const QString& webTable,
                             const QString& dirTable, const QString& fname,
                             const QString& localName, GivenWayNote& givenWay);

// The same before the local file `localName` goes because the web deleted `fname`: where it is the
// version this side sent and another installation's note names it as discarded there (its
// deletion won by the priority), logs that the web deleted it. A version only unseen since is
// not named: the web's deletion may be a rename no scan here can follow.
void NameSentVersionDeleted(const QString& webTable, const QString& dirTable, const QString& fname,
                            const QString& localName, GivenWayNote& givenWay);

// Another installation may have renamed or moved the folder of a file whose edit this side sent,
// and kept the edit under the old name there: each version sent from here by an earlier run that
// is still the web's, and that another installation noted so (`givenWay`), is named here as there
// and counted as kept, once. Whether a scan here found it on the web before that installation's
// run noted it is a matter of timing only, and so is whether that run changed the web after its
// note: the note is read where the web changed in this run (`webChanged`) or a file came from
// elsewhere lately, and never in a folder only this side writes into.
void NameSentVersionsKeptUnderOldNames(const QString& webTable, GivenWayNote& givenWay,
                                       bool webChanged);

}  // namespace corvane::folders
