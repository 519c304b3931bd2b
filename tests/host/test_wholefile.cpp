// The whole-file writer and the defaults-file reader against targets that
// are not plain files: links, pipes, read-only files, long names, and a
// file-size limit. Nothing here may block: a call that could wait on a
// pipe runs on its own thread with a deadline, and the limit is tried in a
// child process.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <grp.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/serfile.h"
#include "files/wholefile.h"
#include "support/settings_support.h"

namespace {

namespace fs = std::filesystem;

std::string textOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

/// The names in a folder other than `keep`: what a write left behind.
std::vector<std::string> leftBeside(const fs::path& folder, const std::vector<std::string>& keep) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) out.push_back(name);
  }
  return out;
}

/// Runs `call`, which opens a pipe with nobody at its other end and must
/// return without waiting for anybody. Nothing is timed: a call that waited
/// would never return, and ctest's timeout reports the hang.
bool returnsWithoutBlocking(const std::function<void()>& call) {
  call();
  return true;
}

class WholeFile : public ::testing::Test {
 protected:
  mvtest::TempPrefs dir_;
  fs::path at(const std::string& name) const { return fs::path(dir_.root()) / name; }
};

struct LinkCase {
  const char* name;
  const char* link;    ///< what the link in the folder points at
  const char* target;  ///< the file that must receive the text, in the folder
  bool targetExists;
};

TEST_F(WholeFile, ALinkIsWrittenThroughAndStaysALink) {
  const LinkCase cases[] = {
      {"to a file beside it", "real.txt", "real.txt", true},
      {"to a file by a whole path", "", "whole.txt", true},
      {"to a file not made yet", "later.txt", "later.txt", false},
      {"to a link to a file", "hop.lnk", "end.txt", true},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = at(c.target);
    if (c.targetExists) writeText(target, "old");
    if (std::string(c.link) == "hop.lnk") fs::create_symlink(c.target, at("hop.lnk"));
    const fs::path link = at(std::string("via-") + c.target);
    fs::create_symlink(*c.link ? fs::path(c.link) : target, link);

    std::string error;
    ASSERT_TRUE(host::writeWholeFile(link.string(), "new text", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(link)) << "the link is kept";
    EXPECT_EQ(textOf(target), "new text") << "the file it points at is written";
    for (const std::string& name : leftBeside(dir_.root(), {}))
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << "left behind: " << name;
    fs::remove(link);
    fs::remove(target);
    fs::remove(at("hop.lnk"));
  }
}

TEST_F(WholeFile, ALinkThatLeadsInACircleIsAFailedWrite) {
  fs::create_symlink("b.lnk", at("a.lnk"));
  fs::create_symlink("a.lnk", at("b.lnk"));
  std::string error;
  EXPECT_FALSE(host::writeWholeFile(at("a.lnk").string(), "text", &error));
  EXPECT_EQ(error.rfind("cannot write " + at("a.lnk").string(), 0), 0u) << error;
  EXPECT_TRUE(fs::is_symlink(at("a.lnk")) && fs::is_symlink(at("b.lnk")));
}

TEST_F(WholeFile, AReadOnlyFileIsKeptAndTheWriteFails) {
  const fs::path file = at("locked.json");
  writeText(file, "old");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string error;
  EXPECT_FALSE(host::writeWholeFile(file.string(), "new", &error));
  EXPECT_EQ(error, "cannot write " + file.string() + ": Permission denied");
  EXPECT_EQ(textOf(file), "old");
  EXPECT_EQ(leftBeside(dir_.root(), {"locked.json", "prefs"}), std::vector<std::string>{});

  // A defaults file the same: "Set As Default" must not report it saved.
  error.clear();
  EXPECT_FALSE(host::writeSerFile(file.string(), 1, host::Container{}, &error));
  EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  EXPECT_EQ(textOf(file), "old");
}

// The check before a write answers as the write itself would, through
// links too: a target it passes is written, one it refuses is refused with
// the same words.
TEST_F(WholeFile, TheCheckBeforeAWriteAnswersAsTheWrite) {
  writeText(at("locked.png"), "old");
  fs::permissions(at("locked.png"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_symlink("locked.png", at("to-locked.lnk"));
  fs::create_symlink("nosuch/x.png", at("to-nowhere.lnk"));
  fs::create_directory(at("sub"));
  fs::create_symlink("sub", at("to-folder.lnk"));
  fs::create_symlink("sub/new.png", at("into-folder.lnk"));
  fs::create_symlink("c.lnk", at("c.lnk"));
  for (const std::string name : {"locked.png", "to-locked.lnk", "to-nowhere.lnk", "to-folder.lnk", "into-folder.lnk",
                                 "c.lnk", "new.png", "sub"}) {
    SCOPED_TRACE(name);
    const std::string path = at(name).string();
    std::string checked, written;
    const bool can = host::canWriteWholeFile(path, &checked);
    EXPECT_EQ(can, host::writeWholeFile(path, "new", &written));
    EXPECT_EQ(checked, written);
  }
}

TEST_F(WholeFile, ANameAsLongAsTheFolderAllowsIsWritten) {
  for (const size_t length : {size_t{240}, size_t{250}, size_t{255}}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 5, 'n') + ".json";
    const fs::path file = at(name);
    std::string error;
    ASSERT_TRUE(host::writeWholeFile(file.string(), "first", &error)) << error;
    ASSERT_TRUE(host::writeWholeFile(file.string(), "second", &error)) << error;
    EXPECT_EQ(textOf(file), "second");
    EXPECT_EQ(leftBeside(dir_.root(), {name, "prefs"}), std::vector<std::string>{});
    fs::remove(file);
  }
}

TEST_F(WholeFile, APipeWithNoReaderIsRefusedWithoutWaiting) {
  const fs::path fifo = at("pipe.json");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  bool written = true;
  std::string error;
  EXPECT_TRUE(returnsWithoutBlocking([&] { written = host::writeWholeFile(fifo.string(), "text", &error); }));
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "cannot write " + fifo.string() + ": a pipe with no reader");
  EXPECT_TRUE(fs::is_fifo(fifo)) << "left as it is";
}

TEST_F(WholeFile, APipeWithAReaderGetsTheWholeText) {
  const fs::path fifo = at("pipe.json");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  bool written = false;
  std::string error;
  EXPECT_TRUE(returnsWithoutBlocking([&] { written = host::writeWholeFile(fifo.string(), "through the pipe", &error); }));
  EXPECT_TRUE(written) << error;
  char buffer[64] = {};
  const ssize_t n = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "through the pipe");
}

TEST_F(WholeFile, ADefaultsFileThatIsAPipeIsReadAsMissingAndReplaced) {
  const fs::path fifo = at("cube.dat");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  host::Container c;
  bool read = true;
  std::string error;
  EXPECT_TRUE(returnsWithoutBlocking([&] { read = host::readSerFile(fifo.string(), 1, c, &error); }));
  EXPECT_FALSE(read);
  EXPECT_TRUE(returnsWithoutBlocking([&] { EXPECT_EQ(host::dumpSerFileJson(fifo.string()), ""); }));

  host::Container saved;
  saved.id = 7;
  saved.set(999, std::string("version"));
  bool written = false;
  EXPECT_TRUE(returnsWithoutBlocking([&] { written = host::writeSerFile(fifo.string(), 1, saved, &error); }));
  EXPECT_TRUE(written) << error;
  EXPECT_TRUE(fs::is_regular_file(fifo)) << "replaced by a regular file, as a damaged one is";
  host::Container back;
  EXPECT_TRUE(host::readSerFile(fifo.string(), 1, back, &error)) << error;
  EXPECT_EQ(back.id, 7);
}

TEST_F(WholeFile, ADefaultsFileThatIsALinkIsWrittenThroughIt) {
  const fs::path real = at("kept.dat");
  const fs::path link = at("cube.dat");
  writeText(real, "damaged");
  fs::create_symlink("kept.dat", link);
  std::string error;
  ASSERT_TRUE(host::writeSerFile(link.string(), 1, host::Container{}, &error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  host::Container back;
  EXPECT_TRUE(host::readSerFile(real.string(), 1, back, &error)) << error;
}

struct NotRegularCase {
  const char* name;
  const char* link;  ///< where the place links to; "" for a pipe in the place itself
  bool writtenWhereItLeads;  ///< whether an ordinary write goes through
};

// Only a settings file's own entry in its folder ever gives way when it is
// no regular file: a pipe there, or a link there that leads to a pipe, a
// folder, nothing or itself, is replaced by a regular file. What a link
// led to is never touched, by that write or any other; an ordinary write
// refuses what it cannot write in place, and a link to nothing makes the
// file it leads to.
TEST_F(WholeFile, OnlyASettingsFilesOwnEntryGivesWayWhenItIsNoRegularFile) {
  const NotRegularCase cases[] = {
      {"a pipe", "", false},
      {"a link to a pipe", "away/pipe", false},
      {"a link to a folder", "away/box", false},
      {"a link to nothing", "away/none", true},
      {"a link to itself", "place.dat", false},
  };
  for (const NotRegularCase& c : cases) {
    for (const host::SpecialTarget special : {host::SpecialTarget::WriteInPlace, host::SpecialTarget::Replace}) {
      const bool settings = special == host::SpecialTarget::Replace;
      SCOPED_TRACE(std::string(c.name) + (settings ? ", a settings file" : ", an ordinary write"));
      fs::remove_all(at("away"));
      fs::remove(at("place.dat"));
      fs::create_directories(at("away") / "box");
      writeText(at("away") / "box" / "inside.txt", "kept");
      ASSERT_EQ(::mkfifo(at("away/pipe").c_str(), 0666), 0);
      const fs::path place = at("place.dat");
      if (*c.link) {
        fs::create_symlink(c.link, place);
      } else {
        ASSERT_EQ(::mkfifo(place.c_str(), 0666), 0);
      }

      bool written = false;
      std::string error;
      EXPECT_TRUE(returnsWithoutBlocking([&] {
        written = host::writeWholeFile(place.string(), "new", &error, special);
      }));
      if (settings) {
        EXPECT_TRUE(written) << error;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(place))) << "the entry is a regular file now";
        EXPECT_EQ(textOf(place), "new");
      } else {
        EXPECT_EQ(written, c.writtenWhereItLeads) << error;
        EXPECT_EQ(fs::symlink_status(place).type(), *c.link ? fs::file_type::symlink : fs::file_type::fifo);
      }
      EXPECT_TRUE(fs::is_fifo(fs::symlink_status(at("away/pipe"))));
      EXPECT_EQ(textOf(at("away") / "box" / "inside.txt"), "kept");
      EXPECT_EQ(leftBeside(at("away") / "box", {}), std::vector<std::string>{"inside.txt"});
      const bool madeWhereItLeads = !settings && c.writtenWhereItLeads;
      EXPECT_EQ(fs::exists(at("away/none")), madeWhereItLeads);
      EXPECT_EQ(leftBeside(dir_.root(), {"place.dat", "away", "prefs"}), std::vector<std::string>{})
          << "no temporary left";
    }
  }
}

// A pipe whose reader leaves before the end fails the write, with a name
// for why, and the process goes on; the signal it raised is not left
// waiting for the program.
TEST_F(WholeFile, APipeWhoseReaderLeavesEarlyIsAFailedWrite) {
  const fs::path fifo = at("pipe.json");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  // In a child: the signal, left as it comes, would end this process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0 || ::fcntl(reader, F_SETPIPE_SZ, 4096) < 0) ::_exit(5);
    // Takes a byte once the writer has filled the pipe, and leaves.
    std::thread leaves([reader] {
      pollfd wait{reader, POLLIN, 0};
      char byte = 0;
      if (::poll(&wait, 1, -1) == 1) (void)!::read(reader, &byte, 1);
      ::close(reader);
    });
    std::string error;
    const bool written = host::writeWholeFile(fifo.string(), std::string(1 << 16, 'x'), &error);
    leaves.join();
    const bool named = error == "cannot write " + fifo.string() + ": Broken pipe";
    sigset_t pending;
    sigemptyset(&pending);
    const bool left = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    ::_exit(written ? 3 : !named ? 4 : left ? 6 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "stopped by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: written, 4: not named, 5: no reader, 6: the signal left pending";
  EXPECT_TRUE(fs::is_fifo(fifo)) << "left as it is";
}

TEST_F(WholeFile, AWriteBeyondTheFileSizeLimitFailsAndLeavesNothingBeside) {
  const fs::path file = at("big.json");
  writeText(file, "old");
  // In a child: the limit and its signal must not reach this process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool written = host::writeWholeFile(file.string(), std::string(8192, 'x'), &error);
    const bool named = error == "cannot write " + file.string() + ": File too large";
    ::_exit(written ? 3 : named ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "stopped by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: written, 4: the error does not name the file and the reason";
  EXPECT_EQ(textOf(file), "old");
  EXPECT_EQ(leftBeside(dir_.root(), {"big.json", "prefs"}), std::vector<std::string>{});
}

/// What the reader of a non-blocking pipe does while the writer has more
/// to say than the pipe holds.
enum class PipeReader {
  ReadsLate,   ///< waits until the pipe is full, a while more, then takes everything
  LeavesLate,  ///< waits until the pipe is full, a while more, then closes its end
  Gone,        ///< closed its end before the first write
};

struct NonBlockingCase {
  const char* name;
  PipeReader reader;
  bool interrupted;  ///< a signal with a handler keeps interrupting the writer as it waits
  int code;          ///< what writeEvery answers
};

void ignoreSignal(int) {}

/// Until the pipe whose read end is `fd` holds all it can (a writer that
/// never fills it hangs the test, which ctest's timeout reports).
void waitUntilFull(int fd) {
  const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
  for (int held = 0; !(::ioctl(fd, FIONREAD, &held) == 0 && held >= capacity);)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A pipe handed over with O_NONBLOCK (its flags belong to every process
// that shares it) answers EAGAIN while its reader is behind: the writer
// waits for the reader rather than failing, however often a signal
// interrupts the wait, and leaves the flags as they are. A reader that
// leaves while the writer waits is a failed write (EPIPE), not a wait
// for ever.
TEST_F(WholeFile, ANonBlockingPipeIsWaitedOnWhileItsReaderIsThere) {
  const NonBlockingCase cases[] = {
      {"a reader that reads late", PipeReader::ReadsLate, false, 0},
      {"a reader that reads late, the wait interrupted", PipeReader::ReadsLate, true, 0},
      {"a reader that leaves while the writer waits", PipeReader::LeavesLate, false, EPIPE},
      {"a reader gone before the first write", PipeReader::Gone, false, EPIPE},
  };
  for (const NonBlockingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // In a child: the signals must not reach this process. A writer that
    // waited for ever would hang the test, which ctest's timeout reports.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGPIPE, SIG_IGN);  // as mvhost has it: a reader that left is EPIPE
      struct sigaction interrupt {};
      interrupt.sa_handler = ignoreSignal;  // no SA_RESTART: a wait is interrupted
      sigemptyset(&interrupt.sa_mask);
      ::sigaction(SIGUSR1, &interrupt, nullptr);
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0 || ::fcntl(ends[1], F_SETPIPE_SZ, 4096) < 0 ||
          ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK) != 0)
        ::_exit(2);
      std::string text(1 << 16, 'x');
      for (size_t i = 0; i < text.size(); i += 97) text[i] = static_cast<char>('a' + i % 26);
      std::string taken;
      if (c.reader == PipeReader::Gone) ::close(ends[0]);
      std::thread reader([&] {
        if (c.reader == PipeReader::Gone) return;
        waitUntilFull(ends[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (c.reader == PipeReader::LeavesLate) {
          ::close(ends[0]);
          return;
        }
        char block[4096];
        for (ssize_t n; (n = ::read(ends[0], block, sizeof block)) != 0;) {
          if (n > 0) taken.append(block, static_cast<size_t>(n));
          else if (errno != EINTR) break;
        }
        ::close(ends[0]);
      });
      std::atomic<bool> done{false};
      const pthread_t writer = ::pthread_self();
      std::thread interrupter([&] {
        while (c.interrupted && !done) {
          ::pthread_kill(writer, SIGUSR1);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
      const int code = host::writeEvery(ends[1], text.data(), text.size());
      done = true;
      interrupter.join();
      const bool stillNonBlocking = (::fcntl(ends[1], F_GETFL) & O_NONBLOCK) != 0;
      ::close(ends[1]);
      reader.join();
      if (code != c.code) ::_exit(100 + code);
      if (c.reader == PipeReader::ReadsLate && taken != text) ::_exit(3);
      ::_exit(stillNonBlocking ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "stopped by signal " << WTERMSIG(status) << " (14: waited for ever)";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "100 + the errno it answered instead; 2: no pipe; 3: the reader got less; 4: the flags were changed";
  }
}

struct GroupCase {
  const char* name;
  uid_t owner;     ///< the replaced file's owner
  gid_t group;     ///< and its group
  fs::perms mode;  ///< its bits, which let the writer replace it
  gid_t kept;      ///< the group of the file written in its place
};

// Written by a user who is not the superuser (4321, whose own group is
// 4321, also in group 8765): the owner can only be the writer, but a group
// the writer belongs to is kept, so that the people a 0660 file was shared
// with can still read it. A group the writer is not in is left as the
// writer makes it, and the file is written all the same.
TEST_F(WholeFile, AUserWhoIsNotTheSuperuserKeepsAReplacedFilesGroupWhereTheyBelongToIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "becoming another user in a group of the test's choosing needs the superuser";
  using P = fs::perms;
  const P rw_rw = P::owner_read | P::owner_write | P::group_read | P::group_write;
  const GroupCase cases[] = {
      {"the writer's own file in its second group", 4321, 8765, P::owner_read | P::owner_write | P::group_read, 8765},
      {"another user's file in the writer's second group", 1234, 8765, rw_rw, 8765},
      {"another user's file in a group the writer is not in", 1234, 5555, rw_rw | P::others_read | P::others_write,
       4321},
  };
  // A folder the writer may make files in, under a root it may pass through.
  fs::permissions(dir_.root(), P::others_exec, fs::perm_options::add);
  const fs::path shared = at("shared");
  fs::create_directories(shared);
  fs::permissions(shared, P::all);
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = shared / "scene.json";
    writeText(file, "old");
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
    fs::permissions(file, c.mode);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const gid_t second = 8765;
      if (::setgroups(1, &second) != 0 || ::setregid(4321, 4321) != 0 || ::setreuid(4321, 4321) != 0) ::_exit(2);
      std::string error;
      ::_exit(host::writeWholeFile(file.string(), "new", &error) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "stopped by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "2: could not become the user; 3: not written";
    EXPECT_EQ(textOf(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u) << "the writer's own";
    EXPECT_EQ(st.st_gid, c.kept);
    EXPECT_EQ(fs::status(file).permissions(), c.mode);
    EXPECT_EQ(leftBeside(shared, {"scene.json"}), std::vector<std::string>{});
  }
}

}  // namespace
