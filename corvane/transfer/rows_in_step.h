#pragma once

#include <QString>
#include <QStringList>

class clsGeneralData;

// Rows of a two-way run that both sides already hold alike, found before the conflicts are
// settled, so that the run neither sends them again nor reads them back.

// After both sides' change detection: rows new on both sides with the same values in every
// column are in step, settled on both sides, not conflicts. False with `error`.
bool SettleNewRowsAlike(clsGeneralData& profile, QString* error);

// The statements (the tests read their plans).
QStringList NewRowsAlikeStatements(const QStringList& columns, const QStringList& keys);
