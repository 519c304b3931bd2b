// Whole files written completely or not at all (files/wholefile.h).
#include "files/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

bool fail(std::string* error, const std::string& path, int code) {
  if (error) *error = "cannot write " + path + ": " + std::strerror(code);
  return false;
}

/// Every byte through write(2), then close(2); the errno of the first
/// failure, or 0.
int writeAll(int fd, const std::string& content) {
  const char* at = content.data();
  size_t left = content.size();
  int code = 0;
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      code = n < 0 ? errno : ENOSPC;
      break;
    }
    at += n;
    left -= static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && code == 0) code = errno;
  return code;
}

}  // namespace

bool writeWholeFile(const std::string& path, const std::string& content, std::string* error) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe is not replaced: written where it is.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return fail(error, path, errno);
    const int code = writeAll(fd, content);
    return code == 0 || fail(error, path, code);
  }
  // Beside the target, so that the rename stays on one file system.
  static std::atomic<unsigned> serial{0};
  const std::string temporary =
      path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail(error, path, errno);
  int code = writeAll(fd, content);
  if (code == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlink(temporary.c_str());
    return fail(error, path, code);
  }
  return true;
}

bool canWriteWholeFile(const std::string& path, std::string* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISFIFO(st.st_mode)) return true;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return fail(error, path, errno);
    const int code = ::write(fd, "", 0) < 0 ? errno : 0;
    ::close(fd);
    return code == 0 || fail(error, path, code);
  }
  // The temporary file goes into the target's folder.
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return ::access(folder.c_str(), W_OK | X_OK) == 0 || fail(error, path, errno);
}

}  // namespace host
