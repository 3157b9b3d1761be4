#pragma once

#include <QString>

// What one run of a folder sync moved, named in the log as each item moves, so that the log
// answers "did my file go up?", and counted for the run's closing line.

enum class MovedItem {
    Sent,            // a file or folder written on the web
    Received,        // a file or folder written here from the web
    DeletedLocally,  // a local item deleted because the web deleted it
    DeletedOnWeb,    // a web item deleted because it was deleted here
};

// Starts the counts of a run afresh.
void ClearMovedItems();

// Logs one item that moved, by its name in the folder sync (the web form, with "/"), a
// folder's name ending in "/", and counts it.
void LogMovedItem(MovedItem how, const QString& name, int dtype);

// The line that names a version sent from here that the web's copy replaces (sent_versions.h),
// looked up once a run.
const QString& SentVersionReplacedLine();

// The closing line: how many items went each way.
QString MovedItemsCounts();
