#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// One request of the web product's scripts with the retries of every web request: `path`
// (such as "/sync/zkContactSeries.php") posted with `body`. The answer's body when the site
// answered with status 200; nullopt and the reason otherwise, with the status bar back to
// ready.
std::optional<QByteArray> PostProductRequest(const QString& path, const QByteArray& body,
                                             QString* error);
