#pragma once

#include <QString>

// The test binary's own scratch folder (emptied when the binary starts), or a path in it.
QString scratchPath(const QString& relative = {});
