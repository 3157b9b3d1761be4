#include "corvane/folders/empty_side.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/guard_texts.h"
#include "corvane/folders/let_deletions.h"
#include "corvane/folders/let_through_run.h"
#include "corvane/folders/lost_let_through.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/failure_for_user.h"
#include "corvane/shared/globals.h"
#include "corvane/folders/local_store.h"
#include "corvane/shared/log.h"

namespace corvane::folders {

namespace {

constexpr int kExclamationNoByDefault = 48 + kNoByDefault;

// A record of one item gone is the ordinary deletion of a folder's only file, which no share
// that failed to mount tells apart: asking at each would teach the operator to answer Yes.
constexpr qint64 kFewestRecordedToAsk = 2;

QChar separatorOf(EmptySide side) {
    return side == EmptySide::Local ? QLatin1Char('\\') : QLatin1Char('/');
}

QString lowerKey(const QString& name, int dtype) {
    return name.toLower() + QLatin1Char('|') + QString::number(dtype);
}

// Where a moved or renamed item may stand now: under its own name elsewhere, or in its
// own folder under another name. The look-ups hold the added items' indexes.
struct AddedItems {
    const std::vector<SideItem>& items;
    QChar separator;
    // Where a move does not keep a file's time: whether an added file holds a gone one's bytes.
    const std::function<bool(const SideItem&, const SideItem&)>& sameBytes;
    QHash<QString, std::vector<size_t>> byOwnName;
    QHash<QString, std::vector<size_t>> byFolder;
    std::vector<bool> used = std::vector<bool>(items.size());
    QSet<QString> names;  // every added name, whatever its kind

    AddedItems(const SideCount& count, EmptySide side)
        : items(count.added), separator(separatorOf(side)), sameBytes(count.sameBytes) {
        for (size_t i = 0; i < items.size(); ++i) {
            const SideItem& item = items[i];
            byOwnName[lowerKey(ownName(item.name), item.dtype)].push_back(i);
            if (item.dtype == 0) {
                byFolder[lowerKey(folderOf(item.name), 0)].push_back(i);
            }
            names.insert(item.name.toLower());
        }
    }

    QString ownName(const QString& name) const { return name.mid(name.lastIndexOf(separator) + 1); }
    QString folderOf(const QString& name) const {
        return name.left(std::max<qsizetype>(name.lastIndexOf(separator), 0));
    }

    // Whether the added `item` can hold the gone file `gone`'s content.
    bool mayBe(const SideItem& item, const SideItem& gone) const {
        if (item.dtype != gone.dtype) {
            return false;
        }
        if (gone.dtype != 0) {
            return true;
        }
        if (!gone.size || item.size != gone.size) {
            return false;
        }
        return sameBytes ? sameBytes(gone, item) : item.lastModif == gone.lastModif;
    }

    // Takes the first unused added item of `candidates` that may be `gone`.
    bool take(const std::vector<size_t>* candidates, const SideItem& gone) {
        if (candidates == nullptr) {
            return false;
        }
        for (const size_t i : *candidates) {
            if (!used[i] && mayBe(items[i], gone)) {
                used[i] = true;
                return true;
            }
        }
        return false;
    }

    // Whether an added item stands for `gone`, moved or renamed; that item is then used.
    bool standFor(const SideItem& gone) {
        const auto candidatesOf = [](const QHash<QString, std::vector<size_t>>& map,
                                     const QString& key) -> const std::vector<size_t>* {
            const auto found = map.constFind(key);
            return found == map.constEnd() ? nullptr : &*found;
        };
        return take(candidatesOf(byOwnName, lowerKey(ownName(gone.name), gone.dtype)), gone) ||
               (gone.dtype == 0 &&
                take(candidatesOf(byFolder, lowerKey(folderOf(gone.name), 0)), gone));
    }
};

// The first of `names` a text shows, in the web form, and "…" where there are more.
QString shownNames(const QStringList& names) {
    QStringList shown;
    for (qsizetype i = 0; i < names.size() && i < kEmptySideNamesShown; ++i) {
        shown.append(ToWebName(names.at(i)));
    }
    if (names.size() > kEmptySideNamesShown) {
        shown.append(QStringLiteral("…"));
    }
    return shown.join(QStringLiteral(", "));
}

QStringList namesOf(const std::vector<SideItem>& items) {
    QStringList names;
    for (const SideItem& item : items) {
        if (names.size() > kEmptySideNamesShown) {
            break;
        }
        names.append(item.name);
    }
    return names;
}

// The local items taken, in the web form, with the versions the web's record gives them, which
// a note names: the local side's record holds the local versions.
std::vector<SideItem> webItemsOf(const Cartella& cartella, const std::vector<SideItem>& taken) {
    QSet<QString> takenNames;
    for (const SideItem& item : taken) {
        takenNames.insert(lowerKey(ToWebName(item.name), item.dtype));
    }
    std::vector<SideItem> items;
    for (const QVariantList& row :
         selectLocal(QStringLiteral("select fname, dtype, last_modif, fsize from [web_") +
                     cartella.Name + QStringLiteral("] where status <> 'D'"))) {
        const SideItem item{row.at(0).toString(), row.at(1).toInt(), row.at(2).toLongLong(),
                            row.at(3).isNull() ? std::nullopt
                                               : std::optional(row.at(3).toLongLong())};
        if (takenNames.contains(lowerKey(item.name, item.dtype))) {
            items.push_back(item);
        }
    }
    return items;
}

// Notes on the site that the run's user let the local items `taken` go, for the folder's other
// installations; a note the site does not keep leaves them asking, and is named in the log.
void noteLetThrough(const Cartella& cartella, const std::vector<SideItem>& taken) {
    QString err;
    try {
        if (NoteLetDeletions(cartella.WEBFolder, webItemsOf(cartella, taken), err)) {
            return;
        }
    } catch (const CorvaneError& raised) {
        err = raised.description;
    }
    WriteLog(LetThroughNotNotedText().arg(cartella.WEBFolder, err));
}

// The taken items another installation's user let go, as the site's note names them, leave
// `taken`; what they were leaves `recorded` too. Only the web side is asked: the local side's
// deletions are this installation's own.
void dropLetElsewhere(const Cartella& cartella, EmptySide side, std::vector<SideItem>& taken,
                      qint64& recorded) {
    if (side != EmptySide::Web) {
        return;
    }
    const LetDeletions note = LetDeletionsOnSite(cartella.WEBFolder);
    if (note.isEmpty()) {
        return;
    }
    const auto covered = std::stable_partition(
        taken.begin(), taken.end(), [&](const SideItem& item) { return !note.covers(item); });
    const std::vector<SideItem> letElsewhere(covered, taken.end());
    taken.erase(covered, taken.end());
    if (!letElsewhere.empty()) {
        recorded -= static_cast<qint64>(letElsewhere.size());
        NoteLetThroughOfThisRun(side, letElsewhere);
        WriteLog(LetElsewhereText().arg(cartella.WEBFolder, QString::number(letElsewhere.size())));
    }
}

// Whether the local side's user cleaned the folder up: the very folder recorded, emptied by
// its users, whatever it held after; where the record holds no identity yet, a folder that
// still holds a recorded file as recorded (a share that did not mount holds none of them).
bool isOwnCleanUp(EmptySide side, const SideCount& count) {
    if (side != EmptySide::Local) {
        return false;
    }
    const std::optional<bool> recordedFolder =
        count.isRecordedFolder ? count.isRecordedFolder() : std::nullopt;
    return recordedFolder.value_or(count.holdsUnchangedFile);
}

bool mostStay(qint64 taken, qint64 recorded) {
    return recorded < kFewestRecordedToAsk || taken * 2 <= recorded;
}

}  // namespace

std::vector<SideItem> RecordedItemsTaken(const SideCount& count, EmptySide side,
                                         bool* heldElsewhere) {
    AddedItems standIns(count, side);
    // A recorded item under whose name the other kind stands now (a folder replaced by a file)
    // was replaced there on purpose, with what it held: no share that failed to mount does so.
    QSet<QString> replaced;
    for (const SideItem& item : count.gone) {
        if (standIns.names.contains(item.name.toLower())) {
            replaced.insert(item.name.toLower());
        }
    }
    const auto isReplaced = [&](const SideItem& item) {
        for (QString name = item.name.toLower(); !replaced.isEmpty() && !name.isEmpty();
             name = standIns.folderOf(name)) {
            if (replaced.contains(name)) {
                return true;
            }
        }
        return false;
    };
    std::vector<SideItem> taken;
    bool held = !replaced.isEmpty();
    for (const SideItem& item : count.gone) {
        if (isReplaced(item) || standIns.standFor(item)) {
            held = true;
            continue;
        }
        taken.push_back(item);
    }
    if (heldElsewhere != nullptr) {
        *heldElsewhere = held;
    }
    return taken;
}

bool MayTakeGoneForDeleted(const Cartella& cartella, EmptySide side, const SideCount& count) {
    qint64 recorded = count.recorded;
    if (count.gone.empty() || mostStay(static_cast<qint64>(count.gone.size()), recorded)) {
        return true;
    }
    bool heldElsewhere = false;
    std::vector<SideItem> taken = RecordedItemsTaken(count, side, &heldElsewhere);
    if (mostStay(static_cast<qint64>(taken.size()), recorded)) {
        return true;
    }
    dropLetElsewhere(cartella, side, taken, recorded);
    if (mostStay(static_cast<qint64>(taken.size()), recorded)) {
        return true;
    }
    const GuardCase guardCase = count.listsRecorded || heldElsewhere ? GuardCase::MostGone
                                : count.listedNames.isEmpty()       ? GuardCase::Empty
                                                                    : GuardCase::OnlyNew;
    const bool ownCleanUp = isOwnCleanUp(side, count);
    const bool lostElsewhere =
        side == EmptySide::Web && LossLetThroughElsewhere(cartella.WEBFolder, taken);
    const GuardTexts texts = FilledGuardTexts(
        cartella, side, guardCase,
        GuardCounts{static_cast<qint64>(taken.size()), recorded, shownNames(count.listedNames),
                    shownNames(namesOf(taken)), lostElsewhere},
        ownCleanUp);
    bool let = false;
    if (gblnSilentMode) {
        let = gblnAllowDeletions;
        if (let) {
            WriteLog(texts.allowed);
        }
    } else if (AskYesNo(texts.question, kExclamationNoByDefault)) {
        WriteLog(texts.question + QStringLiteral(" - ") + OperatorConfirmedText());
        let = true;
    } else {
        mblnStoppedByOperator = true;
    }
    if (!let) {
        WriteFailureForUser(texts.refusal);
        return false;
    }
    NoteLetThroughOfThisRun(side, taken);
    if (ownCleanUp) {
        noteLetThrough(cartella, taken);
    } else if (side == EmptySide::Local) {
        NoteLossLetThrough(cartella.WEBFolder, webItemsOf(cartella, taken));
    }
    return true;
}

}  // namespace corvane::folders
