#pragma once

// Connects the subsystems built on top of the configuration model at start-up, before any
// job runs: the sync engine that runs a database sync, and the shell's run state the engine
// reads and sets (the idle flag, mail on failures). Safe to call more than once.
void InstallRunServices();
