// Whole files written completely or not at all (files/wholefile.h).
#include "files/wholefile.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace host {

namespace {

/// Waits until `fd` can take more: a descriptor with O_NONBLOCK set by
/// whoever shares it (a parent's pipe handed over as standard output)
/// answers EAGAIN while its reader is behind, which is no failure. Its
/// flags are not touched, as they belong to every process that holds it.
/// A pipe whose reader left is reported by poll as an error (POLLERR), and
/// the write after it fails with EPIPE: a failed write, not a wait for
/// ever. 0, or the errno of poll.
int waitUntilWritable(int fd) {
  pollfd wait{fd, POLLOUT, 0};
  while (::poll(&wait, 1, -1) < 0)
    if (errno != EINTR) return errno;
  return (wait.revents & POLLNVAL) != 0 ? EBADF : 0;
}

}  // namespace

int writeEvery(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (const int code = waitUntilWritable(fd)) return code;
      continue;
    }
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

namespace {

bool fail(std::string* error, const std::string& path, const std::string& reason) {
  if (error) *error = "cannot write " + path + ": " + reason;
  return false;
}

bool fail(std::string* error, const std::string& path, int code) { return fail(error, path, std::strerror(code)); }

/// A write past the process's file-size limit raises SIGXFSZ, which by
/// default ends the process in the middle of the write and leaves the
/// temporary behind. Ignored, the write fails with EFBIG and is reported
/// like any other failed write. A handler the program set is left alone.
void ignoreFileSizeSignal() {
  struct sigaction now {};
  if (::sigaction(SIGXFSZ, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL)
    return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

/// Follows `path` while it is a symbolic link, so that the file written is
/// the one the link leads to (made if it is not there yet) and the link
/// stays. 0, or the errno of the failure (ELOOP for a chain that does not
/// end).
int followLinks(std::string& path) {
  constexpr int kMostLinks = 40;  // as the system's own path lookup
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::error_code ec;
    const std::filesystem::path to = std::filesystem::read_symlink(path, ec);
    if (ec) return ec.value();
    path = to.is_absolute() ? to.string() : (std::filesystem::path(path).parent_path() / to).string();
  }
  return ELOOP;
}

/// 0 when the existing file may be replaced; EACCES for a file marked
/// read-only (no write permission for anyone: kept even from a user the
/// system would let write it), else the errno of the write-access test.
int replaceable(const std::string& target, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

/// A name beside `target` for the text to go to first, unique to this
/// process and call. A long file name is cut so that the temporary's name
/// stays within the folder's limit.
std::string temporaryBeside(const std::string& target) {
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path place(target);
  const std::filesystem::path folder = place.parent_path();
  const std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
  long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  std::string name = place.filename().string();
  const size_t room = static_cast<size_t>(limit) > suffix.size() ? static_cast<size_t>(limit) - suffix.size() : 0;
  if (name.size() > room) name.resize(room);
  return (folder / (name + suffix)).string();
}

/// Gives the temporary `fd` the owner, group and permission bits of the
/// file it replaces (`was`); 0 or the errno of the failure. An owner or
/// group the process may not give (a user that is not the superuser
/// giving a file away, or a group it is not in) is left as the process
/// makes it, without a word: the file is still written. Set-user-ID and
/// set-group-ID are not kept (the owner is set first, which may clear them,
/// and only the permission bits are given), as any write drops them.
int keepOwnerAndMode(int fd, const struct stat& was) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  if (now.st_uid != was.st_uid || now.st_gid != was.st_gid) {
    // Owner and group together where both may be given; else the group
    // alone (a member of the file's group keeps it).
    if (::fchown(fd, was.st_uid, was.st_gid) != 0) {
      if (errno != EPERM && errno != EINVAL) return errno;
      if (now.st_gid != was.st_gid && ::fchown(fd, static_cast<uid_t>(-1), was.st_gid) != 0 && errno != EPERM &&
          errno != EINVAL)
        return errno;
    }
  }
  return ::fchmod(fd, was.st_mode & 0777) == 0 ? 0 : errno;
}

/// Every byte through write(2), then close(2); the errno of the first
/// failure, or 0.
int writeAll(int fd, const std::string& content) {
  int code = writeEvery(fd, content.data(), content.size());
  if (::close(fd) != 0 && code == 0) code = errno;
  return code;
}

/// A write to a pipe whose reader has gone raises SIGPIPE, which by
/// default ends the process in the middle of the write, with no word of
/// which file failed. While one of these is alive the signal is held back
/// from the calling thread, so that the write fails with EPIPE and is
/// reported like any other failed write; a SIGPIPE that the write left
/// pending is taken back before the thread's mask is restored, and one that
/// was pending before is left for the program to handle.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    held_ = ::pthread_sigmask(SIG_BLOCK, &pipe_, &before_) == 0;
    sigset_t pending;
    sigemptyset(&pending);
    pendingBefore_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;
  ~PipeSignalHeld() {
    if (!held_) return;
    sigset_t pending;
    sigemptyset(&pending);
    if (!pendingBefore_ && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      const timespec now{};
      while (::sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }

 private:
  sigset_t pipe_{};
  sigset_t before_{};
  bool held_ = false;
  bool pendingBefore_ = false;
};

/// A device or a pipe, written where it is. The open does not wait: a pipe
/// that nobody reads is refused at once. The writes then wait for a slow
/// reader as any writer does; a reader that leaves before the end makes a
/// failed write (EPIPE), not the end of the process.
bool writeInPlace(const std::string& path, const std::string& target, const struct stat& st,
                  const std::string& content, std::string* error) {
  const PipeSignalHeld held;
  const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENXIO && S_ISFIFO(st.st_mode)) return fail(error, path, "a pipe with no reader");
    return fail(error, path, errno);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    const int code = errno;
    ::close(fd);
    return fail(error, path, code);
  }
  const int code = writeAll(fd, content);
  return code == 0 || fail(error, path, code);
}

/// Where a settings file's text goes when the file's own entry in its
/// folder is not a regular file. A link there that leads to a regular file
/// is written through as any link is (false: nothing to change). A link
/// that loops, dangles or leads to anything else (a pipe, a device, a
/// folder), or a pipe or a device in the entry itself, makes a damaged
/// file: `target` becomes the entry, which is replaced by a regular file;
/// what a link led to is never opened, replaced or removed (true). A folder
/// in the entry is no damaged file but a folder, and stays one.
bool damagedSettingsEntry(const std::string& path, bool found, const struct stat& st, std::string& target) {
  if (found && S_ISREG(st.st_mode)) return false;
  struct stat own {};
  if (::lstat(path.c_str(), &own) != 0 || S_ISDIR(own.st_mode)) return false;
  target = path;
  return true;
}

}  // namespace

bool writeWholeFile(const std::string& path, const std::string& content, std::string* error, SpecialTarget special) {
  ignoreFileSizeSignal();
  std::string target = path;
  const int followed = followLinks(target);
  struct stat st {};
  const bool found = followed == 0 && ::stat(target.c_str(), &st) == 0;
  const bool damaged = special == SpecialTarget::Replace && damagedSettingsEntry(path, found, st, target);
  // The permission bits of a file that is replaced go to its successor, so
  // that a private file stays private, and so do its owner and group, so
  // that those the bits speak of are still the ones who may read it; a new
  // file takes the process's mask and its user and group.
  std::optional<struct stat> kept;
  if (!damaged) {
    if (followed != 0) return fail(error, path, followed);
    if (found) {
      if (S_ISDIR(st.st_mode)) return fail(error, path, EISDIR);
      if (!S_ISREG(st.st_mode)) return writeInPlace(path, target, st, content, error);
      if (const int code = replaceable(target, st)) return fail(error, path, code);
      kept = st;
    }
  }
  // Beside the target, so that the rename stays on one file system.
  const std::string temporary = temporaryBeside(target);
  // A kept owner and mode are given before any byte is written, and the
  // temporary is private until then, so that no reader sees the text under
  // looser bits.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kept ? 0600 : 0666);
  if (fd < 0) return fail(error, path, errno);
  int code = kept ? keepOwnerAndMode(fd, *kept) : 0;
  if (code != 0) ::close(fd);
  if (code == 0) code = writeAll(fd, content);
  if (code == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlink(temporary.c_str());
    return fail(error, path, code);
  }
  return true;
}

bool canWriteWholeFile(const std::string& path, std::string* error) {
  // The checks writeWholeFile makes before it writes, on the same target.
  std::string target = path;
  if (const int code = followLinks(target)) return fail(error, path, code);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail(error, path, EISDIR);
    if (S_ISFIFO(st.st_mode)) return true;
    if (!S_ISREG(st.st_mode)) {
      // A device: a write of nothing tells whether it takes writes.
      const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return fail(error, path, errno);
      const int code = ::write(fd, "", 0) < 0 ? errno : 0;
      ::close(fd);
      return code == 0 || fail(error, path, code);
    }
    if (const int code = replaceable(target, st)) return fail(error, path, code);
  }
  // The temporary file goes into the target's folder.
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0 || fail(error, path, errno);
}

}  // namespace host
