// A folder of the test's own under the system's temporary folder, made
// fresh by mkdtemp, so that two test runs side by side (two build trees, or
// CI beside a developer's run) never write into each other's files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace mvtest {

/// A new, empty folder named `prefix-XXXXXX` under the temporary folder,
/// removed with everything in it when the object goes. A folder that cannot
/// be made fails the test, rather than leaving an empty path that would put
/// the files in the working folder.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "mvtest") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (char* made = mkdtemp(pattern.data()))
      path_ = made;
    else
      ADD_FAILURE() << "cannot make a temporary folder " << pattern << ": " << std::strerror(errno);
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace mvtest
