// The tests' own temporary folders: each one new and empty, apart from any
// other made at the same time, and gone with everything in it when the test
// is done, so that runs side by side neither share files nor fill the
// temporary folder with what they leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

TEST(TempFolder, IsNewEmptyAndItsOwnAndGoesWithEverythingInIt) {
  // A file outside the folder that a link inside it points to: removing the
  // folder removes the link, not what it leads to.
  std::optional<mvtest::TempFolder> outside(std::in_place, "mvtest-outside");
  const fs::path kept = outside->path() / "kept.txt";
  WriteFile(kept, "kept");

  fs::path made;
  {
    const mvtest::TempFolder first("mvtest-own");
    const mvtest::TempFolder second("mvtest-own");
    made = first.path();
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_TRUE(fs::is_empty(made));
    EXPECT_TRUE(fs::equivalent(made.parent_path(), fs::temp_directory_path())) << made;
    EXPECT_EQ(made.filename().string().rfind("mvtest-own-", 0), 0u) << made;
    EXPECT_NE(first.path(), second.path()) << "two folders at once are two";

    // What a test leaves: files, a folder within a folder, a read-only file
    // and a link out.
    WriteFile(made / "scene.json", "{}");
    fs::create_directories(made / "out" / "deeper");
    WriteFile(made / "out" / "deeper" / "view.png", "png");
    WriteFile(made / "out" / "locked.txt", "locked");
    fs::permissions(made / "out" / "locked.txt", fs::perms::owner_read, fs::perm_options::replace);
    fs::create_directory_symlink(outside->path(), made / "link");
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(made))) << made << " is left behind";
  EXPECT_TRUE(fs::exists(kept)) << "the link's target outside the folder stays";

  const fs::path outsidePath = outside->path();
  outside.reset();
  EXPECT_FALSE(fs::exists(fs::symlink_status(outsidePath))) << outsidePath << " is left behind";
}

}  // namespace
