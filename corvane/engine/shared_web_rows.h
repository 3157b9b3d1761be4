#pragma once

#include <QSqlDatabase>
#include <QString>

#include <vector>

#include "corvane/engine/exploration_sql.h"

// A local row gone from the source ("D") may share its web row with a row that stays: the
// web's collation takes their text keys for the same (rows an older run sent onto one web
// row, or a key whose spelling changed in the source only by accents or letter case,
// "Perche" become "Perché"). Deleting it on the web would delete the row the other still
// needs, for good. Such a row leaves the local copy without a web deletion, and each row
// that stays with that web key and was settled ("S", "W") is sent again ("U"), so that the
// web row becomes its own; rows that stay and are sent anyway keep their marks. A row the
// web deleted ("R") that the source no longer holds took such a shared web row with it: the
// rows that stay with its web key are sent again too, and it keeps its mark. Keys without
// a text column are left alone: the web tells them apart as the local copy does. Keys left
// out of the run as duplicates are never concerned: their local rows all stand in the work
// table as they are.
//
// Runs on the SQLite store inside the caller's transaction, after the exploration's marks.
// `leftTheSource`, when given, lists the rowids of the local rows that met no source row (as
// the marks found them); without it every local row is looked at. "" on success, else why it
// failed.
QString keepWebRowsStillNeeded(const QSqlDatabase& store, const ExplorationNames& names,
                               const std::vector<qint64>* leftTheSource = nullptr);
