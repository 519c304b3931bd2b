// Folder paths the host is given (the preferences folder).
#pragma once

#include <string>

namespace host {

/// One spelling for every way of naming a folder: a whole path (a relative
/// one taken from the current folder), with "." and ".." worked out on the
/// text and no separator at the end ("prefs/", "./prefs" and "prefs" are
/// the same folder). The module finds things beside the preferences folder
/// by cutting its last name off, so the spelling decides where they are.
/// An empty path stays empty.
std::string wholeFolderPath(const std::string& folder);

}  // namespace host
