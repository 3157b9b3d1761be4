#pragma once

#include <QString>
#include <QStringList>

class ServerSession;

// Two services of the sync store on SQL Server: the procedure that finds the rows whose long
// wide texts (ntext) changed, slice by slice, and the copy of an exchange file into the
// folder the store reads its files from.

// The procedure's name for the local copy T: "velmor_" and T with every blank made "_".
QString largeTextProcedureName(const QString& T);

// The text that creates the procedure for the local copy T and the work table W: the rows
// of T in an examined state (S, or S and W when `statusList` names 'W') that match a row
// of W by `keyJoin` and differ from it in any 4000-character slice of the `largeTexts`
// ("[name]" each) become "U" and take W's texts. Every line ends with CR LF.
QString largeTextProcedureText(const QString& T, const QString& W, const QStringList& largeTexts,
                               const QString& keyJoin, const QString& statusList);

// Drops the procedure of the last run, creates it again and runs it (for up to four hours).
// True when it ran; a failure is logged and the run goes on with the texts unexamined.
bool CreateAndExecuteStoredProc(ServerSession& store, const QStringList& largeTexts,
                                const QString& T, const QString& W, const QString& keyJoin,
                                const QString& statusList);

// Where the store reads an exchange file from.
struct SharedCopy {
    QString path;   // "" when the file is empty: nothing to load
    QString error;  // why the file could not be made ready; never taken for an empty file
};

// The file `localFile` as the store reads it: itself when no shared folder is set, else
// its copy in the folder, named "tmpdb.txt", or "tmpdb" + the run slot + ".txt" in an
// unattended run. The copy is made under a temporary name in the folder and then put in
// place, byte for byte; it is never written anywhere but directly inside the folder.
SharedCopy FindPath(const QString& localFile, const QString& sharedFolder, int runSlot,
                    bool unattended);
