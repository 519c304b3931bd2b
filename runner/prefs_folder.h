// Where a run keeps the tools' defaults when no --prefs names a folder.
#pragma once

#include <ostream>
#include <string>

namespace mvrun {

/// The user's own preferences folder (defaultPrefsFolder). When there is
/// none (neither XDG_DATA_HOME nor HOME gives a folder that can be made),
/// the host keeps the defaults in a temporary folder removed at exit: `err`
/// is told at once that they will not be kept, and "" is answered.
std::string userPrefsFolder(std::ostream& err);

}  // namespace mvrun
