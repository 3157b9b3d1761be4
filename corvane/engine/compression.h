#pragma once

#include <QString>

#include <optional>

// The exchange files travel gzip-compressed (the gzip file format, as gzip -9 writes it).
// Both runners return "" on success and an error text otherwise; every result of the
// compression library is checked.

// Compresses file into file + ".gz" at the highest level and removes file. An older
// file + ".gz" is removed first, so a failure can never leave a stale one to be sent.
QString do_gzip(const QString& file);

// A compression that failed, before its text goes through the translation service: the
// message's key and Italian text, and what went wrong.
struct GzipFailure {
    const char* key;
    QString italian;
    QString detail;
};
// do_gzip's work without the translation service, which only the program's own thread may
// use: a thread of its own compresses with this and leaves the text to its owner.
std::optional<GzipFailure> gzipExchangeFile(const QString& file);
QString gzipFailureText(const GzipFailure& failed);

// Decompresses file + ".gz" into file (replacing it) and removes the ".gz". A corrupt or
// truncated archive is an error, and no partial file is left.
QString do_gunzip(const QString& file);
