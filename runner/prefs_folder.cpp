// Where a run keeps the tools' defaults (prefs_folder.h).
#include "prefs_folder.h"

#include "session.h"

namespace mvrun {

std::string userPrefsFolder(std::ostream& err) {
  std::string folder = defaultPrefsFolder();
  if (folder.empty())
    err << "mvhost: neither XDG_DATA_HOME nor HOME gives a preferences folder that can be made: "
           "defaults set in this run will not be kept (--prefs DIR names a folder)\n";
  return folder;
}

}  // namespace mvrun
