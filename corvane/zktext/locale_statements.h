#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// One statement on the configuration database with its values bound, never pasted: names
// and folders with apostrophes need nothing. Raises CorvaneError with `source` on failure.
QSqlQuery RunOnLocale(const QString& source, const QString& sql, const QVariantList& values);
