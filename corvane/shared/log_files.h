#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The files of the operations log under the application folder's CurrentLogs folder,
// which is created owner-only when missing; files are created owner-only (0600).

// The CurrentLogs folder (created when missing). Empty when it cannot be created.
QString CurrentLogsFolder();

// CurrentLogs/__Trace.txt.
QString TraceFilePath();

// CurrentLogs/VelmorLog_<yyyy_mm_dd>__<regional time, "." "," ":" as "_">[_<slot>].txt;
// the slot part only in unattended runs.
QString LogFilePath(const QDateTime& moment);

// Writes `bytes` to `path`, creating the file owner-only; appends or replaces the content.
// False with `errorText` set on failure.
bool WriteOwnerOnlyFile(const QString& path, const QByteArray& bytes, bool append,
                        QString* errorText = nullptr, int* errorNumber = nullptr);
