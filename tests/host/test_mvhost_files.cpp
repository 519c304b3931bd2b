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

/// Holds the read end of the pipe `fifo` open from now, with the pipe's
/// buffer at its smallest, and once the first bytes come takes one and
/// leaves: a reader that stops early, with a writer that has more to say.
class ReaderThatLeavesEarly {
 public:
  explicit ReaderThatLeavesEarly(const fs::path& fifo) : fd_(openSmall(fifo)) {
    if (fd_ < 0) return;
    done_ = std::async(std::launch::async, [fd = fd_] {
      pollfd wait{fd, POLLIN, 0};
      char byte = 0;
      if (::poll(&wait, 1, 30000) == 1) (void)!::read(fd, &byte, 1);
      ::close(fd);
    });
  }
  ReaderThatLeavesEarly(const ReaderThatLeavesEarly&) = delete;
  ReaderThatLeavesEarly& operator=(const ReaderThatLeavesEarly&) = delete;
  ~ReaderThatLeavesEarly() {
    if (done_.valid()) done_.wait();
  }
  bool opened() const { return fd_ >= 0; }

 private:
  static int openSmall(const fs::path& fifo) {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::fcntl(fd, F_SETPIPE_SZ, 4096);
    return fd;
  }

  int fd_;
  std::future<void> done_;
};

struct EarlyReaderCase {
  const char* name;
  const char* pipe;                    ///< the output that is a pipe, in out/
  std::vector<std::string> written;  ///< the outputs written all the same
};

// A pipe whose reader leaves before the end is a failed write like any
// other: named, the run fails, and the other files are written.
TEST_F(MvhostFiles, AnOutputThatIsAPipeWhoseReaderLeavesEarlyIsAFailedWriteByName) {
  const EarlyReaderCase cases[] = {
      {"the scene", "scene.json", {"scene.obj", "view.png"}},
      {"the meshes", "scene.obj", {"scene.json", "view.png"}},
  };
  // Objects and meshes enough for each file to be more than the pipe holds.
  std::string big;
  for (int i = 0; i < 16; ++i) big += "scene add cube name Box" + std::to_string(i) + " at " + std::to_string(300 * i) + " 0 0\n";
  session("big.session", big + "set Box0 1102 40\nset Box0 1103 40\nset Box0 1104 40\n");
  for (const EarlyReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home_ / "out");
    fs::create_directories(home_ / "out");
    const fs::path pipe = home_ / "out" / c.pipe;
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    Outcome run;
    {
      const ReaderThatLeavesEarly reader(pipe);
      ASSERT_TRUE(reader.opened());
      run = mvhost("run big.session --out out --prefs prefs");
    }
    EXPECT_EQ(run.code, 1) << "not ended by a signal: " << run.printed;
    EXPECT_NE(run.printed.find(std::string("cannot write out/") + c.pipe + ": Broken pipe"), std::string::npos)
        << run.printed;
    EXPECT_TRUE(fs::is_fifo(pipe)) << "left as it is";
    for (const std::string& name : c.written) EXPECT_TRUE(fs::is_regular_file(home_ / "out" / name)) << name;
  }
}

struct ModeCase {
  const char* file;  ///< from home_
  fs::perms mode;    ///< its bits before the run; kept
};

// A file that a run replaces keeps its permission bits: a private one
// stays private. A file the run makes new gets what the mask leaves.
TEST_F(MvhostFiles, AReplacedFileKeepsItsPermissionBits) {
  using P = fs::perms;
  const ModeCase cases[] = {
      {"out/scene.json", P::owner_read | P::owner_write},
      {"out/view.png", P::owner_read | P::owner_write | P::group_read},
      {"plugins/Morvane/cube.dat", P::owner_read | P::owner_write},
  };
  fs::create_directories(home_ / "out");
  fs::create_directories(home_ / "plugins" / "Morvane");
  for (const ModeCase& c : cases) {
    std::ofstream(home_ / c.file) << "old";
    fs::permissions(home_ / c.file, c.mode);
  }
  session("save.session", kSaveWidth);
  const Outcome run = mvhost("run save.session --out out --prefs prefs", "umask 022; ");
  ASSERT_EQ(run.code, 0) << run.printed;
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_NE(TextOf(home_ / c.file), "old") << "replaced";
    EXPECT_EQ(fs::status(home_ / c.file).permissions(), c.mode);
  }
  const P made = P::owner_read | P::owner_write | P::group_read | P::others_read;
  EXPECT_EQ(fs::status(home_ / "out" / "scene.obj").permissions(), made) << "a new file: 0666 less the mask";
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
  // "link/.." is worked out on the text, as the host works it out: the
  // folder made is the one the host uses, not the link target's parent.
  for (const char* spelling : {"prefs/", "prefs//", "./prefs/", "other/../prefs", "prefs/.", "link/../prefs"}) {
    SCOPED_TRACE(spelling);
    fs::remove_all(home_);
    fs::create_directories(home_ / "other");
    fs::create_directories(home_ / "deep" / "down");
    fs::create_directory_symlink("deep/down", home_ / "link");
    session("save.session", kSaveWidth);
    session("read.session", "tool MVcube\n");
    const Outcome save = mvhost(std::string("run save.session --out out1 --prefs ") + spelling);
    ASSERT_EQ(save.code, 0) << save.printed;
    EXPECT_TRUE(fs::is_directory(home_ / "prefs")) << "the folder made";
    EXPECT_EQ(Entries(home_ / "deep"), std::vector<std::string>{"down"}) << "no other folder made";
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
  std::string env;    ///< arguments of env(1)
  std::string kept;   ///< the preferences folder the run keeps, from home_; "" for none
  std::string said;   ///< what the run says first; "" for nothing
};

TEST_F(MvhostFiles, ARunFindsItsPreferencesFolderOrSaysTrulyWhyNotAtTheStart) {
  std::ofstream(home_ / "file") << "not a folder";
  const std::string home = "HOME='" + home_.string() + "'";
  const std::string file = (home_ / "file").string();
  const std::string underHome = ".local/share/mvhost/prefs";
  const std::string notKept = "): defaults set in this run will not be kept (--prefs DIR names a folder)\n";
  const NoFolderCase cases[] = {
      {"neither HOME nor XDG_DATA_HOME", "-u HOME -u XDG_DATA_HOME", "",
       "mvhost: no preferences folder (XDG_DATA_HOME is not set; HOME is not set" + notKept},
      {"both empty", "HOME= XDG_DATA_HOME=", "",
       "mvhost: no preferences folder (XDG_DATA_HOME is not set; HOME is not set" + notKept},
      {"XDG_DATA_HOME names a file, no HOME", "-u HOME XDG_DATA_HOME='" + file + "'", "",
       "mvhost: no preferences folder (XDG_DATA_HOME gives " + file + "/mvhost/prefs, which cannot be made: "},
      {"XDG_DATA_HOME names a file, HOME taken instead", home + " XDG_DATA_HOME='" + file + "'", underHome,
       "mvhost: XDG_DATA_HOME gives " + file + "/mvhost/prefs, which cannot be made: "},
      {"a relative XDG_DATA_HOME is ignored", home + " XDG_DATA_HOME=xdg", underHome,
       "mvhost: XDG_DATA_HOME (xdg) is not a whole path and is ignored: the preferences folder is " +
           (home_ / underHome).string() + ", under HOME\n"},
      {"HOME only", "-u XDG_DATA_HOME " + home, underHome, ""},
      {"XDG_DATA_HOME", home + " XDG_DATA_HOME='" + (home_ / "xdg").string() + "'", "xdg/mvhost/prefs", ""},
  };
  session("save.session", kSaveWidth);
  for (const NoFolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home_ / ".local");
    fs::remove_all(home_ / "xdg");
    const Outcome run = mvhost("run save.session --out out", "", c.env);
    EXPECT_EQ(run.code, 0) << run.printed;
    if (c.said.empty()) {
      EXPECT_EQ(run.printed.find("mvhost: "), std::string::npos) << run.printed;
    } else {
      EXPECT_EQ(run.printed.rfind(c.said, 0), 0u) << "said first: " << run.printed;
    }
    EXPECT_EQ(run.printed.find("neither"), std::string::npos) << run.printed;
    if (!c.kept.empty()) {
      EXPECT_TRUE(fs::is_regular_file(home_ / c.kept / ".." / "plugins" / "Morvane" / "cube.dat"))
          << "the defaults kept beside " << c.kept;
    }
    if (c.kept != "xdg/mvhost/prefs") {
      EXPECT_FALSE(fs::exists(home_ / "xdg")) << "nothing made from a relative name";
    }
  }
}

}  // namespace
