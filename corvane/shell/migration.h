#pragma once

// Brings a configuration database of any earlier shape up to the current one: each table
// or column later versions added is probed and created when missing; existing rows stay.

// Runs every step on gcnnLocale. True when every step ran; false after the failure message
// (the remaining steps then wait for the next start).
bool CreateTable_ForOptions();

// Copies every data source of every group into the normal-sync database (after the
// migration gave the sources their literal delimiters). False after the failure message.
bool ImportFontes();
