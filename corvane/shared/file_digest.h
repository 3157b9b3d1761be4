#pragma once

#include <QString>

// The SHA-256 of the file at `path` in hex, read block by block; "" when it cannot be read.
QString FileDigest(const QString& path);
