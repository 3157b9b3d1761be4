#pragma once

#include <QString>

// Gives the main window's e-commerce module commands their handlers, the query editor its
// command, and installs the runner of unattended "g" jobs (one module by
// its profile). Call once at start-up.
void InstallECommerceCommands();

// The run of one module by the model the site declares: from text files for the text
// model or when `textFiles` asks for it, else from the ERP database.
bool RunECommerceModule(const QString& module, const QString& caption, bool textFiles);
