#pragma once

#include <QString>

// The SHA-256 (hex) of the order-import library built with this program. A library the site
// delivered is loaded only when its content has this digest: code from the web is never run
// unchecked.
QString TrustedUtilLibraryDigest();
