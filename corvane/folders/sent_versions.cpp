#include "corvane/folders/sent_versions.h"

#include <QDateTime>
#include <QTimeZone>
#include <optional>

#include "corvane/folders/dir_sync.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/moved_edits.h"
#include "corvane/folders/moved_items_log.h"
#include "corvane/shared/file_digest.h"
#include "corvane/shared/log.h"
#include "corvane/shared/regional_format.h"
#include "platform/clock/clock.h"

namespace corvane::folders {

qint64 SentVersionTime() {
    return LocalSecondsNow();
}

void MovedHereBytes::unmarkIfMoved(const QString& fname) {
    if (!digests_) {
        digests_.emplace();
        for (const QVariantList& row : selectLocal(
                 QStringLiteral("select w.fhash from dir_%1 d join web_%1 w on w.fname = "
                                "replace(d.fname, '\\', '/') and w.dtype = 0 where d.dtype = 0 "
                                "and d.status = 'D' and w.fhash is not null")
                     .arg(cartella_))) {
            const QString note = row.at(0).toString();
            digests_->insert(note.mid(note.indexOf(QLatin1Char(':')) + 1));
        }
    }
    if (digests_->isEmpty()) {
        return;
    }
    const QString webTable = QStringLiteral("web_") + cartella_;
    const auto sent = selectLocal(QStringLiteral("select fhash from ") + webTable +
                                      QStringLiteral(" where fname = ? and dtype = 0 and fsent is "
                                                     "not null and fhash is not null"),
                                  {fname});
    if (sent.isEmpty()) {
        return;
    }
    const QString note = sent.first().at(0).toString();
    if (digests_->contains(note.mid(note.indexOf(QLatin1Char(':')) + 1))) {
        execLocal(QStringLiteral("update ") + webTable +
                      QStringLiteral(" set fsent = null where fname = ? and dtype = 0"),
                  {fname});
    }
}

namespace {

// The file this run placed beside `fname` (web form) under the name a clash gives the web's copy
// set aside ("<name> (WEB)", FreeAsideName), holding the bytes `digest`: where another
// installation kept this side's version when its own took the name. Read only where a sent
// version is replaced.
std::optional<QString> keptAsideAs(const QString& folderPath, const QString& webTable,
                                   const QString& fname, const QString& digest) {
    if (digest.isEmpty()) {
        return std::nullopt;
    }
    const QString parent = ParentOf(fname);
    const QString prefix = parent.isEmpty() ? QString() : parent + QLatin1Char('/');
    for (const QVariantList& row :
         selectLocal(QStringLiteral("select fname from ") + webTable +
                         QStringLiteral(" where dtype = 0 and status = 'S' and fname like ? "
                                        "escape '!' and fname <> ?"),
                     {QString(prefix)
                              .replace(QStringLiteral("!"), QStringLiteral("!!"))
                              .replace(QStringLiteral("%"), QStringLiteral("!%"))
                              .replace(QStringLiteral("_"), QStringLiteral("!_")) +
                          QStringLiteral("% (WEB%"),
                      fname})) {
        const QString aside = row.at(0).toString();
        if (!aside.mid(prefix.size()).contains(QLatin1Char('/')) &&
            FileDigest(LocalPathOf(folderPath, aside)) == digest) {
            return aside;
        }
    }
    return std::nullopt;
}

// Whether another installation's note names the version this side sent of `fname`, whose web
// time its row's `fhash` note holds, of the size `size` the local file had as sent.
bool notedAsGivenWay(GivenWayNote& givenWay, const QString& fname, const QVariant& note,
                     const QVariant& size) {
    const QString text = note.toString();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    bool ok = false;
    const qint64 sentTime = text.left(colon).toLongLong(&ok);
    return colon > 0 && ok && !size.isNull() &&
           givenWay.find(WebVersion{fname, sentTime, size.toLongLong()}) == GivenWay::Discarded;
}

// A version this side sent of `fname` (web form) that gave way: when it was saved here and when it
// was sent, and its bytes' note (`fhash`).
struct GivenWaySent {
    QString saved;
    QString sent;
    QString note;
};

// The version this side sent of `fname`, the local file `localName` unchanged since, where it
// gave way: another installation noted it as discarded (`givenWay`), or, where `unseenCounts`,
// no scan of this side found it on the web since it was sent.
std::optional<GivenWaySent> sentVersionGivenWay(const QString& webTable, const QString& dirTable,
                                                const QString& fname, const QString& localName,
                                                GivenWayNote& givenWay, bool unseenCounts) {
    const auto rows = selectLocal(
        QStringLiteral("select coalesce(w.fsent, w.fsent_seen), d.last_modif, w.fhash, w.fsent, "
                       "d.fsize from ") +
            webTable + QStringLiteral(" w join ") + dirTable +
            QStringLiteral(" d on d.fname = ? and d.dtype = 0 and d.status = 'S' where w.fname = "
                           "? and w.dtype = 0 and (w.fsent is not null or w.fsent_seen is not "
                           "null)"),
        {localName, fname});
    if (rows.isEmpty() ||
        !((unseenCounts && !rows.first().at(3).isNull()) ||
          notedAsGivenWay(givenWay, fname, rows.first().at(2), rows.first().at(4)))) {
        return std::nullopt;
    }
    // Both are local seconds: the clock time here, read as is.
    const auto stamp = [](const QVariant& seconds) {
        return RegionalLogStamp(
            QDateTime::fromSecsSinceEpoch(seconds.toLongLong(), QTimeZone::utc()));
    };
    return GivenWaySent{stamp(rows.first().at(1)), stamp(rows.first().at(0)),
                        rows.first().at(2).toString()};
}

}  // namespace

void NameSentVersionReplaced(const QString& folderPath, const QString& webTable,
                             const QString& dirTable, const QString& fname,
                             const QString& localName, GivenWayNote& givenWay) {
    const std::optional<GivenWaySent> sent =
        sentVersionGivenWay(webTable, dirTable, fname, localName, givenWay, true);
    if (!sent) {
        return;
    }
    QString line = SentVersionReplacedLine().arg(fname, sent->saved, sent->sent);
    if (const auto aside = keptAsideAs(folderPath, webTable, fname,
                                       sent->note.mid(sent->note.indexOf(QLatin1Char(':')) + 1))) {
        line += QLatin1Char(' ') +
                DirSyncText("strinviatatenuta", QStringLiteral("Quella modifica è ora in %1, su "
                                                               "entrambi i lati."))
                    .arg(*aside);
    }
    WriteLog(line);
    ++mlngSentEditsGivenWay;
}

void NameSentVersionDeleted(const QString& webTable, const QString& dirTable, const QString& fname,
                            const QString& localName, GivenWayNote& givenWay) {
    if (const std::optional<GivenWaySent> sent =
            sentVersionGivenWay(webTable, dirTable, fname, localName, givenWay, false)) {
        WriteLog(DirSyncText("strinviatacancellata",
                             QStringLiteral("Modifica inviata da qui cancellata dal WEB da "
                                            "un'altra installazione, vinta per la priorità: %1 "
                                            "(salvata qui il %2, inviata il %3)"))
                     .arg(fname, sent->saved, sent->sent));
        ++mlngSentEditsGivenWay;
    }
}

namespace {

// Whether the web table `webTable` holds a file that came from elsewhere (no send time of this
// side's) with a web time within the days a note of an edit given way lives: another installation
// writes into the folder. Found through an index of the rows without a send time alone, which in
// a folder only this side writes into holds none of its files.
bool filesFromElsewhereLately(const QString& webTable) {
    execLocal(QStringLiteral("create index if not exists [%1_altrove] on %1 (last_modif) where "
                             "dtype = 0 and fsent is null and fsent_seen is null")
                  .arg(webTable));
    const qint64 since = QDateTime::currentSecsSinceEpoch() - kGivenWayNoteDays * 86400;
    return !selectLocal(QStringLiteral("select 1 from ") + webTable +
                            QStringLiteral(" where dtype = 0 and fsent is null and fsent_seen is "
                                           "null and last_modif >= ? limit 1"),
                        {since})
                .isEmpty();
}

}  // namespace

void NameSentVersionsKeptUnderOldNames(const QString& webTable, GivenWayNote& givenWay,
                                       bool webChanged) {
    if (!webChanged && !filesFromElsewhereLately(webTable)) {
        return;
    }
    // The note's few lines are looked up, not the folder's rows.
    for (const GivenWayVersion& kept : givenWay.keptUnderOldNames()) {
        const WebVersion& version = kept.version;
        if (execLocal(QStringLiteral("update ") + webTable +
                          QStringLiteral(" set fsent = null, fsent_seen = null where fname = ? "
                                         "and dtype = 0 and status = 'S' and last_modif = ? and "
                                         "fsize = ? and (fsent is not null or fsent_seen is not "
                                         "null)"),
                      {version.name, version.lastModif, version.size}) > 0) {
            WriteLog(KeptUnderOldNameLine(kept.how == GivenWay::KeptPerhapsDeleted)
                         .arg(version.name, QStringLiteral("W")));
            ++mlngEditsKeptFromMoves;
        }
    }
}

}  // namespace corvane::folders
