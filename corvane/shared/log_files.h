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

// CurrentLogs/VelmorLog_<yyyy_mm_dd>__<HH_mm_ss, 24 hours>[_<slot>].txt;
// the slot part only in unattended runs.
QString LogFilePath(const QDateTime& moment);

// The path, or when a file of that name exists already the first free one of
// "<path without .txt>-2.txt", "-3" and so on: several runs may save in the same second.
// Writes `bytes` to a new owner-only file there, whole or not at all, never over another
// file, also when other processes save at the same moment. The name used goes to
// `writtenPath`. False with `errorText` set on failure.
bool WriteNewOwnerOnlyFile(const QString& path, const QByteArray& bytes, QString* writtenPath,
                           QString* errorText = nullptr, int* errorNumber = nullptr);

// Gives the file `from` the name `path`, or the first free numbered one beside it as
// WriteNewOwnerOnlyFile chooses, never over another file, and takes its old name away. The
// name used goes to `movedPath`. False, with the file where it was, on failure.
bool MoveToNewName(const QString& from, const QString& path, QString* movedPath);

// A text for people reading it on this system: UTF-8 with LF line ends (the log keeps
// CR LF between its lines in memory).
QByteArray TextForPeople(const QString& text);

// Writes `bytes` to `path`, creating the file owner-only; appends or replaces the content.
// False with `errorText` set on failure.
bool WriteOwnerOnlyFile(const QString& path, const QByteArray& bytes, bool append,
                        QString* errorText = nullptr, int* errorNumber = nullptr);
