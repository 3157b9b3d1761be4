#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

class Specifica;

// The row selection before a manual write-back: the web-changed rows of a sync are copied
// into the manual selection table (TMP_TABLE_BACK), where each row is "Rem" (write it back)
// or "Non" (leave it out), and the operator confirms or cancels in the window frmBack.

// The manual selection table's name (TMP_TABLE_BACK; its interactive name before the run
// names are set).
QString selectionTableName();

// Set false before the window shows, true only by its Synchronize button.
extern bool gblnWriteBackConfirmed;

// The text the grid shows for a row's web status: the translated "Aggiornato", "Aggiunto",
// "Cancellato" for "U", "A", "D"; any other status as stored.
QString rowStatusText(const QString& syncStatus);
// The grid's column captions (keys "col1", "col2").
QString selectColumnCaption();
QString statusColumnCaption();
// The caption of a control of frmBack by its object key ("frmback", "lbltitle", "lblweb",
// "lblserver", "cmdselectall", "cmddeselect", "cmdannulla", "cmdprocedi").
QString frmBackCaption(const QString& objectKey);

// The statement that ticks (true) or unticks every row of the selection table.
QString tickAllStatement(const QString& selectionTable, bool tick);
// The tick of a stored SyncDove value, and the value a tick stores.
bool isTicked(const QVariant& syncDove);
QString syncDoveFor(bool ticked);

// The window's size after a resize: never below its minimum (413 x 137 pixels).
QSize boundedWindowSize(const QSize& asked);
QSize minimumWindowSize();

// Rebuilds the selection table from the sync's shadow table (its rows of origin "Rem") in
// the configuration database. False, with the reason logged, when it cannot be made.
bool FillBackToServer(Specifica& sync);

// How the operator's choice is asked: shows frmBack modally over the selection table and
// returns whether the operator confirmed. Installable for tests; by default the window.
using RowSelectionPrompt = bool (*)(const QString& webTable, const QString& serverTable);
RowSelectionPrompt installRowSelectionPrompt(RowSelectionPrompt prompt);

// The choice for a manual write-back: in an unattended run nobody can answer the window,
// so the run logs that and takes the safe answer, no confirmation (the web's changes stay
// marked and come again in the next run); interactively the window is shown.
bool AskRowSelection(const QString& webTable, const QString& serverTable);

// The rows left out by the operator are taken out of the selection table.
bool DeleteUncheckedRows(QString* error);
