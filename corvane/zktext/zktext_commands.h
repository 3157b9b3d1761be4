#pragma once

// Gives the main window's "Sync ZK da file testo" command (a text sync's node in the
// configuration tree) its wizard. Call once at program start.
void InstallZkTextCommands();
