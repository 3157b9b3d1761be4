#pragma once

#include <QString>

// Writing the local databases from the templates the program carries.

// Writes the configuration database template as the whole content of `path` (a new file,
// owner-only; written whole or not at all). False on any failure; reports nothing itself.
bool SaveResourceToFile(const QString& path);

// Makes sure the empty database AccessData/Velmor.mdb exists under the application folder,
// writing it from its template when missing; an existing file is never touched. True when
// the file exists afterwards. A failure is shown (critical box, interactive runs only) and
// logged, then false.
bool CheckIfExistVelmorMDB();
