// The headers nearly every unit of the libraries includes, compiled once for the whole
// build: the standard library's common containers and Qt's core and SQL classes. The
// widget headers stay out: a precompiled header is loaded whole by every unit, and with
// them it grew by a third and cost the units that use no window more than it saved.
// Only headers from outside the project belong here; a project header in this list would
// rebuild everything on each change to it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
