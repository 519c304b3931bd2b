// Folder paths the host is given (files/folderpath.h).
#include "files/folderpath.h"

#include <filesystem>
#include <system_error>

namespace host {

// Turns a folder given in any spelling into one whole, normalised path, with no trailing
// separator, so equal folders compare equal as text.
std::string wholeFolderPath(const std::string& folder) {
  if (folder.empty()) return folder;
  std::error_code ec;
  std::filesystem::path whole = std::filesystem::absolute(folder, ec);
  // If absolute fails, the given text is normalised as it stands.
  if (ec) whole = folder;
  // Normalising keeps a trailing separator ("/a/prefs/"); the loop strips it, but never shortens
  // "/" itself.
  std::string text = whole.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace host
