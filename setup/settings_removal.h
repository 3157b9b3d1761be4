#pragma once

#include <QString>

namespace setup {

// The sections Corvane keeps in its own per-user settings, in the order they are removed.
inline const char* const kCorvaneSections[] = {"Modified", "Startup", "Xml_Dll", "Scheduler"};
inline constexpr const char* kCorvaneApplication = "Corvane";

// Removes Corvane's settings sections and then its settings file, which goes only when no
// other section is left in it. Nothing is reported: whatever cannot go, stays.
void RemoveCorvaneSettings();

}  // namespace setup
