/*
 * Finds the entries of a folder whose raw bytes are not valid UTF-8, and turns such names into
 * text for display. Names stay bytes until they are checked, since a conversion to QString would
 * lose the invalid ones. Both public functions rest on the same decoder check, one for a whole
 * name, the other for one sequence at a time.
 */
#include "corvane/folders/raw_local_names.h"

#include <dirent.h>

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <memory>

namespace corvane::folders {

namespace {

bool isUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut short at the end an error instead of input held back for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(bytes);  // decoded on conversion
    return !decoder.hasError();
}

// The length of the valid UTF-8 sequence that starts `bytes` at `at`; 0 when none does.
qsizetype utf8SequenceAt(const QByteArray& bytes, qsizetype at) {
    const auto lead = static_cast<unsigned char>(bytes.at(at));
    // The lead byte fixes the length; continuation bytes and leads that UTF-8 never uses give 0.
    // The decoder then checks the bytes that follow.
    const qsizetype length = lead < 0x80                   ? 1
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                                                           : 0;
    if (length == 0 || at + length > bytes.size()) {
        return 0;
    }
    return isUtf8(bytes.mid(at, length)) ? length : 0;
}

}  // namespace

QList<QByteArray> NamesNotUtf8(const QString& folder) {
    QList<QByteArray> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()),
                                                  &::closedir);
    // A folder that cannot be opened gives the same empty list as one without such names.
    if (!dir) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        // Plain ASCII, as most names are, is UTF-8 without a look at the decoder.
        const bool ascii = std::all_of(name.begin(), name.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii && !isUtf8(name)) {
            names.append(name);
        }
    }
    return names;
}

QString ShownRawName(const QByteArray& name) {
    QString shown;
    for (qsizetype at = 0; at < name.size();) {
        const qsizetype length = utf8SequenceAt(name, at);
        if (length > 0) {
            shown += QString::fromUtf8(name.mid(at, length));
            at += length;
        } else {
            // One bad byte is written as hex and the scan resumes right after it: bytes 61 E9 62
            // become `a\xE9b`, as E9 asks for three bytes and only two are left.
            shown +=
                QStringLiteral("\\x") + QString::number(static_cast<unsigned char>(name.at(at)), 16)
                                            .toUpper()
                                            .rightJustified(2, QLatin1Char('0'));
            ++at;
        }
    }
    return shown;
}

}  // namespace corvane::folders
