#include "corvane/folders/listed_names.h"

#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <memory>

#include "corvane/folders/local_store.h"
#include "corvane/web/rowset_listing.h"
#include "platform/codec/cp1252.h"

namespace corvane::folders {

namespace {

const QString kBytesField = QStringLiteral("fname_hex");

// Whether `hex` is whole bytes in hexadecimal digits: anything else (a faulty proxy or site)
// gives no bytes a name could be read from.
bool isReadableHex(const QString& hex) {
    return hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), [](QChar c) {
               return c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
           });
}

// The stored bytes of the row: nothing when the listing gives none; an empty array when what it
// gives cannot be read as bytes.
std::optional<QByteArray> storedBytes(const WebListing& listing, int row) {
    const std::optional<QString> hex = listing.value(row, kBytesField);
    if (!hex || hex->isEmpty()) {
        return std::nullopt;
    }
    if (!isReadableHex(*hex)) {
        return QByteArray();
    }
    return QByteArray::fromHex(hex->toLatin1());
}

// The text of `level` read as UTF-8, for bytes that are strict UTF-8 and hold a byte above 127:
// the only ones the two readings take for different texts.
std::optional<QString> utf8Reading(const QByteArray& level) {
    const bool high = std::any_of(level.begin(), level.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (!high) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(level);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

QString joined(const QString& parent, const QString& level) {
    return parent.isEmpty() ? level : parent + QLatin1Char('/') + level;
}

QByteArray joinedBytes(const QByteArray& parent, const QByteArray& level) {
    return parent.isEmpty() ? level : parent + '/' + level;
}

}  // namespace

ListedNameReader::ListedNameReader(const WebListing& listing) : listing_(listing) {
    for (int row = 0; row < listing.rowCount(); ++row) {
        if (const std::optional<QByteArray> bytes = storedBytes(listing, row)) {
            storedPaths_.insert(*bytes);
            anyBytes_ = true;
        }
    }
}

std::optional<ListedName> ListedNameReader::read(int row, int dtype,
                                                 const KnownWebName& known) const {
    if (!anyBytes_) {
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = storedBytes(listing_, row);
    if (!bytes) {
        return std::nullopt;
    }
    ListedName read;
    if (bytes->isEmpty()) {
        read.unreadable = true;
        return read;
    }
    QString reading;  // every level as it reads in UTF-8 where it does
    bool twin = false;
    QByteArray parent;
    const QList<QByteArray> levels = bytes->split('/');
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QByteArray& level = levels.at(i);
        const int kind = i + 1 == levels.size() ? dtype : 1;
        const QString codePage = platform::fromAnsi(level);
        const std::optional<QString> utf8 = utf8Reading(level);
        QString chosen = codePage;
        // A UTF-8 reading with characters the code page lacks is a name no request can carry:
        // the code page's reading reaches the same bytes, on every installation alike.
        if (utf8 && platform::ansiHolds(*utf8) &&
            !(known && known(joined(read.fname, codePage), kind))) {
            // Where the code page's form of the UTF-8 text is stored too, a request by that
            // text reaches the other entry: this one keeps its code-page reading, no one's name.
            if (storedPaths_.contains(joinedBytes(parent, platform::toAnsi(*utf8)))) {
                twin = true;
            } else {
                chosen = *utf8;
            }
        }
        read.fname = joined(read.fname, chosen);
        reading = joined(reading, utf8.value_or(codePage));
        parent = joinedBytes(parent, level);
    }
    if (twin) {
        read.twinReading = reading;
    }
    return read;
}

QString ListedTextOf(const QString& fname) {
    QString text;
    for (const QString& level : fname.split(QLatin1Char('/'))) {
        text = joined(text, utf8Reading(platform::toAnsi(level)).value_or(level));
    }
    return text;
}

KnownWebName RecordedWebNames(const QString& cartellaName) {
    auto names = std::make_shared<std::optional<QSet<QString>>>();
    return [cartellaName, names](const QString& fname, int dtype) {
        if (!names->has_value()) {
            QSet<QString> recorded;
            for (const QVariantList& row :
                 selectLocal(QStringLiteral("select fname, dtype from web_") + cartellaName)) {
                recorded.insert(row.at(0).toString().toLower() + QLatin1Char('|') +
                                row.at(1).toString());
            }
            *names = std::move(recorded);
        }
        return (*names)->contains(fname.toLower() + QLatin1Char('|') + QString::number(dtype));
    };
}

}  // namespace corvane::folders
