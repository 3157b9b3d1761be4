#pragma once

#include <QVariant>

// Runs one normal-sync profile from start to end: copies of both sides into the work
// database, change detection and conflicts, the sends, the settlement of the row states
// and the last-run stamp. True only when every step ran; failures are logged (and mailed
// when the settings ask for it).
bool SyncStepA_new(const QVariant& profileId);

// The staging table name the sends use in a side's database.
inline constexpr char kStagingTable[] = "TMP__TMP__TMP__TMP";
