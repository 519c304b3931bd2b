// mvhost and the files around a run: defaults files and outputs that are
// pipes, a file-size limit, and where the preferences folder is. Every run
// is a child process under a deadline, so a run that would wait forever
// fails the test instead of hanging it.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/settings_support.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

/// Makes the cube's preset width 300 and saves it as the default.
constexpr const char* kSaveWidth = "tool MVcube\n"
                                   "command 2104\n"
                                   "set 2017 true\n"
                                   "set 3101 300\n"
                                   "command 2094\n";

std::string TextOf(const fs::path& path) {
  std::ifstream f(path);
  std::stringstream text;
  text << f.rdbuf();
  return text.str();
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

struct Outcome {
  int code = -1;         ///< exit status; 137 when the deadline killed it
  std::string printed;  ///< standard output and error together
};

/// A folder to run in (`home`) and one beside it for what a run prints.
class MvhostFiles : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(home_); }

  /// Runs the built mvhost in home_ with `env` (arguments of env(1); by
  /// default HOME and XDG_DATA_HOME inside home_), after the shell
  /// commands `before`, killed when it takes more than half a minute.
  Outcome mvhost(const std::string& args, const std::string& before = "", std::string env = "") const {
    if (env.empty()) env = "HOME='" + home_.string() + "' XDG_DATA_HOME='" + (home_ / "xdg").string() + "'";
    const fs::path output = fs::path(dir_.root()) / "printed.txt";
    const std::string command = "cd '" + home_.string() + "' && " + before + "timeout -s KILL 30 env " + env + " '" +
                                MV_MVHOST + "' " + args + " > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, TextOf(output)};
  }

  void session(const std::string& name, const std::string& text) const { std::ofstream(home_ / name) << text; }

  /// The cube's preset width in a run's scene.json.
  json presetWidth(const std::string& out) const {
    const json s = json::parse(TextOf(home_ / out / "scene.json"), nullptr, false);
    return s.is_object() ? s["tool"]["settings"]["3101"] : json();
  }

  mvtest::TempPrefs dir_;
  fs::path home_ = fs::path(dir_.root()) / "home";
};

TEST_F(MvhostFiles, ADefaultsFileThatIsAPipeIsReplacedLikeADamagedOne) {
  const fs::path cube = home_ / "plugins" / "Morvane" / "cube.dat";
  fs::create_directories(cube.parent_path());
  ASSERT_EQ(::mkfifo(cube.c_str(), 0666), 0);
  session("cube.session", "tool MVcube\n");
  const Outcome run = mvhost("run cube.session --out out --prefs prefs");
  EXPECT_EQ(run.code, 0) << run.printed;
  EXPECT_TRUE(fs::is_regular_file(cube)) << "written with the factory values";
  const Outcome dump = mvhost("dat dump plugins/Morvane/cube.dat");
  EXPECT_EQ(dump.code, 0) << dump.printed;
}

struct DamagedLinkCase {
  const char* name;
  const char* to;  ///< where cube.dat leads, from the defaults folder
};

// A defaults file that is a link leading to no regular file is a damaged
// file: the link itself gives way to a regular file with the saved values,
// and what it led to (in a folder of its own) stays exactly as it was.
TEST_F(MvhostFiles, ADefaultsFileThatLinksToNoRegularFileIsReplacedAndWhatItLinksToIsLeftAlone) {
  const DamagedLinkCase cases[] = {
      {"a pipe in another folder", "../../away/pipe"},
      {"a folder", "../../away/box"},
      {"nothing", "../../away/none"},
      {"itself", "cube.dat"},
  };
  const fs::path cube = home_ / "plugins" / "Morvane" / "cube.dat";
  const fs::path away = home_ / "away";
  session("save.session", kSaveWidth);
  session("read.session", "tool MVcube\n");
  for (const DamagedLinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home_ / "plugins");
    fs::remove_all(away);
    fs::create_directories(cube.parent_path());
    fs::create_directories(away / "box");
    ASSERT_EQ(::mkfifo((away / "pipe").c_str(), 0666), 0);
    std::ofstream(away / "box" / "inside.txt") << "kept";
    fs::create_symlink(c.to, cube);

    const Outcome save = mvhost("run save.session --out out --prefs prefs");
    EXPECT_EQ(save.code, 0) << save.printed;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cube))) << "the link itself is a regular file now";
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(away / "pipe"))) << "the pipe stays a pipe";
    EXPECT_EQ(Entries(away / "box"), std::vector<std::string>{"inside.txt"});
    EXPECT_EQ(TextOf(away / "box" / "inside.txt"), "kept");
    EXPECT_FALSE(fs::exists(fs::symlink_status(away / "none"))) << "nothing made where the link led";
    EXPECT_EQ(Entries(away), (std::vector<std::string>{"box", "pipe"}));
    const Outcome read = mvhost("run read.session --out again --prefs prefs");
    EXPECT_EQ(read.code, 0) << read.printed;
    EXPECT_EQ(presetWidth("again"), 300.0) << "the saved default is read back";
  }
}

TEST_F(MvhostFiles, ADefaultsFileThatIsAPipeIsNotWaitedOnByTheDump) {
  ASSERT_EQ(::mkfifo((home_ / "pipe.dat").c_str(), 0666), 0);
  const Outcome run = mvhost("dat dump pipe.dat");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.printed.find("pipe.dat is not a readable defaults file"), std::string::npos) << run.printed;
}

struct PipeCase {
  const char* name;
  const char* session;
  const char* pipe;  ///< the output that is a pipe nobody reads (in the output folder)
};

TEST_F(MvhostFiles, AnOutputThatIsAPipeWithNoReaderIsRefusedByName) {
  const PipeCase cases[] = {
      {"dump", "dump pipe.json\n", "out/pipe.json"},
      {"dump draw", "dump draw pipe.json\n", "out/pipe.json"},
      {"render", "render pipe.png\n", "out/pipe.png"},
      {"the scene at the end", "scene add cube name Box\n", "out/scene.json"},
      {"the picture at the end", "scene add cube name Box\n", "out/view.png"},
  };
  for (const PipeCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(home_ / "out");
    ASSERT_EQ(::mkfifo((home_ / c.pipe).c_str(), 0666), 0);
    session("pipe.session", c.session);
    const Outcome run = mvhost("run pipe.session --out out --prefs prefs");
    EXPECT_EQ(run.code, 1) << run.printed;
    EXPECT_NE(run.printed.find(std::string("cannot write ") + c.pipe + ": a pipe with no reader"), std::string::npos)
        << run.printed;
    EXPECT_TRUE(fs::is_fifo(home_ / c.pipe)) << "left as it is";
    fs::remove_all(home_ / "out");
    fs::remove(home_ / c.pipe);
  }
}

TEST_F(MvhostFiles, AWriteStoppedByTheFileSizeLimitIsReportedAndLeavesNothingBeside) {
  fs::create_directories(home_ / "out");
  session("big.session",
          "scene add polygon name A size 100 100 100\n"
          "scene add polygon name B size 100 100 100\n"
          "scene add polygon name C size 100 100 100\n");
  std::ofstream(home_ / "out" / "scene.json") << "{\"old\": true}\n";
  // Files of at most 1 KiB; the signal the limit sends is left as it comes.
  const Outcome run = mvhost("run big.session --out out --prefs prefs", "ulimit -f 1; trap - XFSZ; ");
  EXPECT_EQ(run.code, 1) << "128 + 25: stopped by the signal";
  EXPECT_NE(run.printed.find("cannot write out/scene.json: File too large"), std::string::npos) << run.printed;
  EXPECT_EQ(TextOf(home_ / "out" / "scene.json"), "{\"old\": true}\n");
  EXPECT_EQ(Entries(home_ / "out"), (std::vector<std::string>{"scene.json"})) << "nothing left beside it";
}

TEST_F(MvhostFiles, EverySpellingOfAPreferencesFolderKeepsItsDefaultsInOnePlace) {
  for (const char* spelling : {"prefs/", "prefs//", "./prefs/", "other/../prefs", "prefs/."}) {
    SCOPED_TRACE(spelling);
    fs::remove_all(home_);
    fs::create_directories(home_ / "other");
    session("save.session", kSaveWidth);
    session("read.session", "tool MVcube\n");
    const Outcome save = mvhost(std::string("run save.session --out out1 --prefs ") + spelling);
    ASSERT_EQ(save.code, 0) << save.printed;
    EXPECT_TRUE(fs::is_regular_file(home_ / "plugins" / "Morvane" / "cube.dat")) << "beside the folder";
    const Outcome again = mvhost("run read.session --out out2 --prefs prefs");
    ASSERT_EQ(again.code, 0) << again.printed;
    EXPECT_EQ(presetWidth("out2"), 300.0) << "saved where the plain name reads it";
  }
}

TEST_F(MvhostFiles, AnEmptyPreferencesFolderIsRefused) {
  session("cube.session", "tool MVcube\n");
  const Outcome run = mvhost("run cube.session --out out --prefs ''");
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.printed.find("--prefs needs a folder"), std::string::npos) << run.printed;
  EXPECT_EQ(Entries(home_), (std::vector<std::string>{"cube.session"})) << "nothing made";
}

struct NoFolderCase {
  const char* name;
  std::string env;  ///< arguments of env(1)
  bool kept;        ///< whether the user has a folder that keeps defaults
};

TEST_F(MvhostFiles, ARunWithNowhereToKeepDefaultsSaysSoAtTheStart) {
  std::ofstream(home_ / "file") << "not a folder";
  const std::string home = "HOME='" + home_.string() + "'";
  const NoFolderCase cases[] = {
      {"neither HOME nor XDG_DATA_HOME", "-u HOME -u XDG_DATA_HOME", false},
      {"both empty", "HOME= XDG_DATA_HOME=", false},
      {"XDG_DATA_HOME names a file", home + " XDG_DATA_HOME='" + (home_ / "file").string() + "'", false},
      {"HOME only", "-u XDG_DATA_HOME " + home, true},
      {"XDG_DATA_HOME", home + " XDG_DATA_HOME='" + (home_ / "xdg").string() + "'", true},
  };
  session("save.session", kSaveWidth);
  for (const NoFolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = mvhost("run save.session --out out", "", c.env);
    EXPECT_EQ(run.code, 0) << run.printed;
    const bool warned = run.printed.find("defaults set in this run will not be kept") != std::string::npos;
    EXPECT_EQ(warned, !c.kept) << run.printed;
    if (!c.kept) {
      EXPECT_EQ(run.printed.find("mvhost: "), 0u) << "said first: " << run.printed;
    }
  }
}

}  // namespace
