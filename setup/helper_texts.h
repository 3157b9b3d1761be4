#pragma once

#include <QString>
#include <QStringList>

#include "setup/settings_removal.h"

// What the installation's helper programs tell a person who runs them by hand. They share
// nothing with the program at run time, its translation table included: their few texts are
// here in both languages, in the one the user chose in Corvane (Italian unless English).

namespace setup {

// True for the words that ask a helper for its usage: "--help" and "-h".
bool IsHelpWord(const QString& word);

// True when the user's Corvane settings choose English; read without making a settings file
// where there is none.
bool UserChoseEnglish();

// purvane's usage: what it removes, from which file, and that nothing is removed when asked.
QString PurvaneUsage();

// What purvane is about to remove from the settings file: the sections found there, or that
// there is nothing to remove.
QString PurvaneAnnouncement();

// purvane's refusal of a word that looks like an option it does not know.
QString PurvaneUnknownOption(const QString& word);

// Why purvane removed nothing from the settings file: what it found there (a link, not a
// file, another user's file, one that could not be read or replaced, or was replaced meanwhile).
QString PurvaneNothingRemoved(const SettingsRemoval& removal);

// lorvent's usage: the folder it takes, and what it registers there.
QString LorventUsage();

}  // namespace setup
