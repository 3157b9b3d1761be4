#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class MainWindow;

// The main window's menu of normal syncs ("kNSync"): one item per data-transfer profile,
// keyed "kNSync" and the profile's number, captioned with its name and its last run; the
// item runs the profile as the unattended job "n" does, then the menu is filled again.

struct TransferMenuProfile {
    qint32 id = 0;
    QString name;
    QVariant lastDate;  // Null before the first run
};

// The profiles of App_GeneralData in the order the database gives them.
QList<TransferMenuProfile> TransferMenuProfiles();

// Empties the "kNSync" menu of the window and fills it again from the profiles. A failure
// to read them is shown; the items added before it stay.
void FillTransferMenu(MainWindow& window);

// Fills the menu of every main window built from now on, and again on its refresh command.
void InstallTransferMenu();
