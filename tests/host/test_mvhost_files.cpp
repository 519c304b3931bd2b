// mvhost and the files around a run: defaults files and outputs that are
// pipes, a file-size limit, and where the preferences folder is. Every run
// is a child process that the test waits for, however long it takes: a run
// that would wait forever is caught by the timeout of the test's ctest
// entry, not by a clock here, which would fail correct code on a machine
// busy enough.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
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
  int code = -1;         ///< exit status; 128 + the signal when one ended it
  std::string printed;  ///< standard output and error together
};

/// A folder to run in (`home`) and one beside it for what a run prints.
class MvhostFiles : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(home_); }

  /// Runs the built mvhost in home_ with `env` (arguments of env(1); by
  /// default HOME and XDG_DATA_HOME inside home_), after the shell
  /// commands `before`.
  Outcome mvhost(const std::string& args, const std::string& before = "", std::string env = "") const {
    if (env.empty()) env = "HOME='" + home_.string() + "' XDG_DATA_HOME='" + (home_ / "xdg").string() + "'";
    const fs::path output = fs::path(dir_.root()) / "printed.txt";
    const std::string command = "cd '" + home_.string() + "' && " + before + "env " + env + " '" +
                                MV_MVHOST + "' " + args + " > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, TextOf(output)};
  }

  /// Runs the built mvhost in home_ as mvhost() does, with its standard
  /// error alone in what is printed and its standard output sent by
  /// `redirect` (a redirection of mvhost itself) and `pipe` (a pipe from
  /// it, "| head -c 10").
  Outcome mvhostWithOutput(const std::string& args, const std::string& redirect, const std::string& pipe) const {
    const std::string env = "HOME='" + home_.string() + "' XDG_DATA_HOME='" + (home_ / "xdg").string() + "'";
    const fs::path printed = fs::path(dir_.root()) / "printed.txt";
    const fs::path code = fs::path(dir_.root()) / "code.txt";
    const std::string command = "cd '" + home_.string() + "' && { env " + env + " '" + MV_MVHOST +
                                "' " + args + " 2> '" + printed.string() + "' " + redirect + "; echo $? > '" +
                                code.string() + "'; } " + pipe;
    (void)std::system(command.c_str());
    int status = -1;
    std::ifstream(code) >> status;
    return Outcome{status, TextOf(printed)};
  }

  /// Starts the built mvhost in home_ with `args`, its standard output on
  /// the descriptor `out` and its standard error into printed.txt, with
  /// files limited to `fileSize` bytes: straight through fork and exec, not
  /// a shell, so that standard output can be a descriptor made here with
  /// flags of its own and the limit is exact. stopped() waits for it.
  pid_t started(const std::vector<std::string>& args, int out, rlim_t fileSize = RLIM_INFINITY) const {
    std::vector<std::string> words{MV_MVHOST};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> env{"HOME=" + home_.string(), "XDG_DATA_HOME=" + (home_ / "xdg").string()};
    for (char** e = environ; *e != nullptr; ++e)
      if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const fs::path printed = fs::path(dir_.root()) / "printed.txt";
    const int err = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only calls that are safe between fork and exec.
      const rlimit limit{fileSize, fileSize};
      if (err < 0 || ::chdir(home_.c_str()) != 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
          ::dup2(err, STDERR_FILENO) < 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        ::_exit(120);
      ::signal(SIGXFSZ, SIG_DFL);
      ::signal(SIGPIPE, SIG_DFL);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(121);
    }
    if (err >= 0) ::close(err);
    return pid;
  }

  /// How the run started() as `pid` ended, with what it put on standard error.
  Outcome stopped(pid_t pid) const {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return Outcome{};
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return Outcome{code, TextOf(fs::path(dir_.root()) / "printed.txt")};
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
/// It waits for those bytes as long as the reader lives; its end wakes it
/// (a run that never writes to the pipe leaves it waiting till then).
class ReaderThatLeavesEarly {
 public:
  explicit ReaderThatLeavesEarly(const fs::path& fifo) : fd_(openSmall(fifo)) {
    if (fd_ < 0) return;
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    done_ = std::async(std::launch::async, [fd = fd_, wake = wake_[0]] {
      pollfd wait[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
      char byte = 0;
      while (::poll(wait, 2, -1) < 0 && errno == EINTR) {
      }
      if (wait[0].revents != 0) (void)!::read(fd, &byte, 1);
      ::close(fd);
    });
  }
  ReaderThatLeavesEarly(const ReaderThatLeavesEarly&) = delete;
  ReaderThatLeavesEarly& operator=(const ReaderThatLeavesEarly&) = delete;
  ~ReaderThatLeavesEarly() {
    if (fd_ < 0) return;
    const char byte = 0;
    (void)!::write(wake_[1], &byte, 1);
    if (done_.valid()) done_.wait();
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
  bool opened() const { return fd_ >= 0; }

 private:
  static int openSmall(const fs::path& fifo) {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::fcntl(fd, F_SETPIPE_SZ, 4096);
    return fd;
  }

  int fd_;
  int wake_[2] = {-1, -1};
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

struct EarlyStdoutCase {
  const char* name;
  int objects;             ///< the objects the session makes, one line printed each
  const char* redirect;    ///< where mvhost's standard output goes ("" for the pipe)
  const char* pipe;        ///< a pipe from it ("" for none)
  bool earlyReader;        ///< the output is the pipe out/stdout with a reader that takes a byte and leaves
  const char* reason;
};

// Standard output is an output like the files: a reader that leaves early
// ends nothing. The run writes its files, names standard output, and exits
// with status 1 (not 141, ended by SIGPIPE with no word and, when the
// reader left during the run, no files).
TEST_F(MvhostFiles, AStandardOutputWhoseReaderLeavesEarlyIsAFailedWriteByName) {
  const EarlyStdoutCase cases[] = {
      // More than a pipe holds, with what head reads: the run cannot end
      // before its reader leaves.
      {"a reader that takes ten bytes", 150, "", "| head -c 10 > /dev/null", false, "Broken pipe"},
      {"a reader that takes nothing", 150, "", "| true", false, "Broken pipe"},
      // More than the smallest pipe holds, with the byte its reader takes.
      {"a reader that takes a byte and leaves", 100, "> out/stdout", "", true, "Broken pipe"},
      {"standard output closed", 5, ">&-", "", false, "Bad file descriptor"},
  };
  const std::string longName(1000, 'n');
  for (const EarlyStdoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (int i = 0; i < c.objects; ++i)
      text += "scene add cube name " + (c.objects > 100 ? longName : std::string("Box")) + std::to_string(i) + "\n";
    session("many.session", text);
    fs::remove_all(home_ / "out");
    fs::create_directories(home_ / "out");
    Outcome run;
    if (c.earlyReader) {
      ASSERT_EQ(::mkfifo((home_ / "out" / "stdout").c_str(), 0666), 0);
      const ReaderThatLeavesEarly reader(home_ / "out" / "stdout");
      ASSERT_TRUE(reader.opened());
      run = mvhostWithOutput("run many.session --out out --prefs prefs", c.redirect, c.pipe);
    } else {
      run = mvhostWithOutput("run many.session --out out --prefs prefs", c.redirect, c.pipe);
    }
    EXPECT_EQ(run.code, 1) << "not ended by a signal: " << run.printed;
    EXPECT_EQ(run.printed, std::string("mvhost: cannot write standard output: ") + c.reason + "\n");
    for (const char* name : {"scene.json", "scene.obj", "view.png"})
      EXPECT_TRUE(fs::is_regular_file(home_ / "out" / name)) << name;
    const json scene = json::parse(TextOf(home_ / "out" / "scene.json"), nullptr, false);
    EXPECT_TRUE(scene.is_object() && scene["objects"].size() == static_cast<size_t>(c.objects))
        << "the whole session ran";
  }
}

// The other calls that print: what they print is checked as well.
TEST_F(MvhostFiles, EveryCallThatPrintsNamesAStandardOutputItCouldNotWrite) {
  session("save.session", kSaveWidth);
  ASSERT_EQ(mvhost("run save.session --out out --prefs prefs").code, 0);
  for (const char* args : {"--help", "tools", "dat dump plugins/Morvane/cube.dat"}) {
    SCOPED_TRACE(args);
    const Outcome run = mvhostWithOutput(args, ">&-", "");
    EXPECT_EQ(run.code, 1) << run.printed;
    EXPECT_NE(run.printed.find("mvhost: cannot write standard output: Bad file descriptor\n"), std::string::npos)
        << run.printed;
    const Outcome full = mvhostWithOutput(args, "> /dev/full", "");
    EXPECT_EQ(full.code, 1) << full.printed;
    EXPECT_NE(full.printed.find("mvhost: cannot write standard output: No space left on device\n"), std::string::npos)
        << full.printed;
  }
}

struct FileSizeCase {
  const char* args;
  off_t room;  ///< the bytes standard output's file has left below the limit
};

// Standard output that is a file at the file-size limit (appended to, as
// mvhost ... >> log does) is a failed write like a full disk: the first
// block goes out before any file is written, and the limit's signal, left
// as it comes, would end the process there with nothing written and no
// word. Each call names standard output and exits with status 1; a run
// writes its files, which are well within the limit.
TEST_F(MvhostFiles, AStandardOutputPastTheFileSizeLimitIsAFailedWriteByName) {
  const FileSizeCase cases[] = {
      {"run cubes.session --out out --prefs prefs", 0},
      {"run cubes.session --out out --prefs prefs", 100},
      {"tools", 0},
      {"tools", 100},
      {"--help", 0},
      {"--help", 100},
  };
  constexpr off_t kLimit = 1 << 20;
  // More than a block of standard output (so that one goes out during the
  // run, before any file), with files well within the limit.
  std::string cubes;
  for (int i = 0; i < 200; ++i) cubes += "scene add cube name Box" + std::to_string(i) + "\n";
  session("cubes.session", cubes);
  const fs::path log = fs::path(dir_.root()) / "log.txt";
  for (const FileSizeCase& c : cases) {
    SCOPED_TRACE(std::string(c.args) + ", room " + std::to_string(c.room));
    fs::remove_all(home_ / "out");
    fs::create_directories(home_ / "out");
    std::ofstream(log) << std::string(static_cast<size_t>(kLimit - c.room), 'x');
    const int out = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(out, 0);
    std::vector<std::string> args;
    std::istringstream words(c.args);
    for (std::string w; words >> w;) args.push_back(w);
    const Outcome run = stopped(started(args, out, kLimit));
    ::close(out);
    EXPECT_EQ(run.code, 1) << "153: ended by SIGXFSZ; " << run.printed;
    EXPECT_EQ(run.printed, "mvhost: cannot write standard output: File too large\n");
    EXPECT_EQ(static_cast<off_t>(fs::file_size(log)), kLimit) << "filled up to the limit";
    if (args[0] != "run") continue;
    for (const char* name : {"scene.json", "scene.obj", "view.png"})
      EXPECT_TRUE(fs::is_regular_file(home_ / "out" / name)) << name;
    const json scene = json::parse(TextOf(home_ / "out" / "scene.json"), nullptr, false);
    EXPECT_TRUE(scene.is_object() && scene["objects"].size() == 200u) << "the whole session ran";
  }
}

// A parent that hands over a pipe with O_NONBLOCK (a flag the run shares
// with it, and leaves alone) and reads only after a while gets all that
// the run prints: a full pipe is waited on, not a failed write.
TEST_F(MvhostFiles, ANonBlockingStandardOutputReadLateGetsEverything) {
  std::string cubes;
  for (int i = 0; i < 300; ++i) cubes += "scene add cube name Box" + std::to_string(i) + "\n";
  session("cubes.session", cubes);
  const std::vector<std::string> args{"run", "cubes.session", "--out", "out", "--prefs", "prefs"};
  // What the run prints to a file, to compare with.
  const fs::path expected = fs::path(dir_.root()) / "expected.txt";
  const int file = ::open(expected.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  const Outcome plain = stopped(started(args, file));
  ::close(file);
  ASSERT_EQ(plain.code, 0) << plain.printed;
  const std::string whole = TextOf(expected);
  ASSERT_GT(whole.size(), 16384u) << "more than the pipe holds";

  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(ends[1], F_SETPIPE_SZ, 4096), 4096);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
  const pid_t pid = started(args, ends[1]);
  // Read only once the pipe is full (or the run has ended, which a run
  // that waits on a full pipe does not), and a while after.
  for (;;) {
    int held = 0;
    if (::ioctl(ends[0], FIONREAD, &held) == 0 && held >= 4096) break;
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == pid)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(::fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0) << "the shared flags are left as they were";
  ::close(ends[1]);
  std::string taken;
  char block[4096];
  for (ssize_t n; (n = ::read(ends[0], block, sizeof block)) > 0;) taken.append(block, static_cast<size_t>(n));
  ::close(ends[0]);
  const Outcome run = stopped(pid);
  EXPECT_EQ(run.code, 0) << run.printed;
  EXPECT_EQ(run.printed, "");
  EXPECT_EQ(taken.size(), whole.size());
  EXPECT_TRUE(taken == whole) << "the same text as to a file";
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

struct OwnerCase {
  const char* file;  ///< from home_; replaced by the run
  uid_t owner;
  gid_t group;
  fs::perms mode;  ///< its bits before the run
  fs::perms kept;  ///< its bits after
};

// Run by the superuser, as CI runs, a replaced file keeps the owner and
// group it had, so that the group a 0640 file names can still read it.
// Set-user-ID and set-group-ID are dropped, as any write drops them.
TEST_F(MvhostFiles, AReplacedFileKeepsItsOwnerAndGroupWhereTheProcessMayGiveThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs the superuser";
  using P = fs::perms;
  const P rw_r = P::owner_read | P::owner_write | P::group_read;
  const P rwxr_x = P::owner_all | P::group_read | P::group_exec;
  const OwnerCase cases[] = {
      {"out/scene.json", 4321, 8765, rw_r, rw_r},
      {"out/scene.obj", 4321, 0, P::owner_read | P::owner_write, P::owner_read | P::owner_write},
      {"out/view.png", 0, 8765, rwxr_x | P::set_uid | P::set_gid, rwxr_x},
      {"plugins/Morvane/cube.dat", 4321, 8765, rw_r, rw_r},
      {"elsewhere/led-to.json", 4321, 8765, rw_r, rw_r},
  };
  fs::create_directories(home_ / "out");
  fs::create_directories(home_ / "plugins" / "Morvane");
  fs::create_directories(home_ / "elsewhere");
  for (const OwnerCase& c : cases) {
    std::ofstream(home_ / c.file) << "old";
    ASSERT_EQ(::chown((home_ / c.file).c_str(), c.owner, c.group), 0) << c.file;
    fs::permissions(home_ / c.file, c.mode);
  }
  // The dump is written through a link: the file it leads to keeps its owner.
  session("save.session", std::string(kSaveWidth) + "dump link.json\n");
  fs::create_symlink("../elsewhere/led-to.json", home_ / "out" / "link.json");
  const Outcome run = mvhost("run save.session --out out --prefs prefs", "umask 022; ");
  ASSERT_EQ(run.code, 0) << run.printed;
  for (const OwnerCase& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_NE(TextOf(home_ / c.file), "old") << "replaced";
    struct stat st {};
    ASSERT_EQ(::stat((home_ / c.file).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.group);
    EXPECT_EQ(fs::status(home_ / c.file).permissions(), c.kept);
  }
  EXPECT_TRUE(fs::is_symlink(home_ / "out" / "link.json")) << "the link stays";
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
  const std::string noFolder = "mvhost: no preferences folder (";
  // Each variable that gives no folder is named with why: not set, empty,
  // relative (a relative HOME, like a relative XDG_DATA_HOME, would name
  // another folder from every folder a run starts in), or a folder that
  // cannot be made.
  const NoFolderCase cases[] = {
      {"neither HOME nor XDG_DATA_HOME", "-u HOME -u XDG_DATA_HOME", "",
       noFolder + "XDG_DATA_HOME is not set; HOME is not set" + notKept},
      {"both empty", "HOME= XDG_DATA_HOME=", "", noFolder + "XDG_DATA_HOME is empty; HOME is empty" + notKept},
      {"XDG_DATA_HOME empty, no HOME", "-u HOME XDG_DATA_HOME=", "",
       noFolder + "XDG_DATA_HOME is empty; HOME is not set" + notKept},
      {"no XDG_DATA_HOME, HOME empty", "-u XDG_DATA_HOME HOME=", "",
       noFolder + "XDG_DATA_HOME is not set; HOME is empty" + notKept},
      {"a relative HOME is ignored", "-u XDG_DATA_HOME HOME=home", "",
       noFolder + "XDG_DATA_HOME is not set; HOME (home) is relative and is ignored" + notKept},
      {"both relative", "HOME=. XDG_DATA_HOME=xdg", "",
       noFolder + "XDG_DATA_HOME (xdg) is relative and is ignored; HOME (.) is relative and is ignored" + notKept},
      {"XDG_DATA_HOME names a file, no HOME", "-u HOME XDG_DATA_HOME='" + file + "'", "",
       noFolder + "XDG_DATA_HOME gives " + file + "/mvhost/prefs, which cannot be made: "},
      {"XDG_DATA_HOME names a file, HOME taken instead", home + " XDG_DATA_HOME='" + file + "'", underHome,
       "mvhost: XDG_DATA_HOME gives " + file + "/mvhost/prefs, which cannot be made: "},
      {"a relative XDG_DATA_HOME is ignored", home + " XDG_DATA_HOME=xdg", underHome,
       "mvhost: XDG_DATA_HOME (xdg) is relative and is ignored: the preferences folder is " +
           (home_ / underHome).string() + ", under HOME\n"},
      {"an empty XDG_DATA_HOME is one not set", home + " XDG_DATA_HOME=", underHome, ""},
      {"HOME only", "-u XDG_DATA_HOME " + home, underHome, ""},
      {"XDG_DATA_HOME", home + " XDG_DATA_HOME='" + (home_ / "xdg").string() + "'", "xdg/mvhost/prefs", ""},
  };
  session("save.session", kSaveWidth);
  for (const NoFolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home_ / ".local");
    fs::remove_all(home_ / "xdg");
    fs::remove_all(home_ / "home");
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
    EXPECT_FALSE(fs::exists(home_ / "home")) << "nothing made from a relative HOME";
    if (c.kept.empty()) {
      EXPECT_FALSE(fs::exists(home_ / ".local")) << "nothing made from a relative HOME";
    }
  }
}

}  // namespace
