#pragma once

#include <QChar>
#include <QString>
#include <QVariantList>

// Conditions that find the rows of a work table at or below a name, spelt exactly so. The
// tables' key compares names without regard to letter case: a comparison in binary alone
// cannot use it and reads every row of the table, for each item a run looks up. These narrow
// by the key first (a range of it holds every row at or below the name, whatever its case),
// then compare the bytes.
namespace corvane::folders {

// " (…)": the row named `name` and the rows below it; binds AtOrBelowBinds.
QString AtOrBelowCondition();
// " (…)": the rows below `name` alone; binds BelowBinds.
QString BelowCondition();

// `separator` joins the levels of the table's names ("/" web form, "\" local form).
QVariantList AtOrBelowBinds(const QString& name, QChar separator);
QVariantList BelowBinds(const QString& name, QChar separator);

}  // namespace corvane::folders
