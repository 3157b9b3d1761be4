#pragma once

#include <QString>
#include <optional>

#include "corvane/shared/errors.h"

// A run decides what to do with a web file from the listing it read at its start; another
// installation may change the file before the run acts on it. An action that would take or
// replace a web file (a deletion, an upload over it, each block of a download) names the version
// the run saw, and the site carries it out only while the file is still that version, checking
// in the same request. A site that knows nothing of the condition ignores it and acts as before.

// A web file's version as a listing gave it: its time in seconds since 1970 and, where the site
// listed it, its size. An upload of a name the listing did not show names that nothing stood
// there (`absent`): the site then puts it in place only while nothing does, so that it never
// replaces a file another client made under the same name meanwhile.
struct WebFileVersion {
    qint64 lastModif = 0;
    std::optional<qint64> size;
    bool absent = false;

    static WebFileVersion Absent() {
        WebFileVersion none;
        none.absent = true;
        return none;
    }
};

namespace corvane::web {

class FormBody;

// Adds the fields that make the site act only on `seen` (if_modif, and if_size where known; or
// if_absent).
// Nothing is added without a version. `suffix` ends the field names of one file of a request
// that names several (if_modif_3).
void AddVersionCondition(FormBody& form, const std::optional<WebFileVersion>& seen,
                         const QString& suffix = QString());

// Whether `given`, a version the site named, is `seen`: the same time, and the same size where
// `seen` knows it.
inline bool IsSeenVersion(const WebFileVersion& given, const WebFileVersion& seen) {
    return given.lastModif == seen.lastModif && (!seen.size || given.size == seen.size);
}

// The number the site answers when the file is no longer the version named.
inline constexpr double kChangedSinceListed = 8;

}  // namespace corvane::web

// Thrown by an upload the site refused because the web file is no longer the version the
// upload named: nothing was written, and the web file stays as another client left it. Thrown
// too by a download whose blocks would come from another version than the one it named:
// nothing of it is kept.
struct WebFileChanged : CorvaneError {
    explicit WebFileChanged(const QString& source, const QString& file)
        : CorvaneError(source, QStringLiteral("Changed on the web since listed: ") + file) {}
};
