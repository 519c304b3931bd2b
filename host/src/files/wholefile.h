// Whole files the host writes for its callers (the document dumps, pictures,
// defaults files): written completely or not at all.
#pragma once

#include <cstddef>
#include <string>

namespace host {

/// What becomes of a target that exists and is not a regular file.
enum class SpecialTarget {
  /// Written where it is (a device such as /dev/full, a pipe someone
  /// reads); a pipe that nobody reads is refused rather than waited on.
  WriteInPlace,
  /// A settings file: its own entry in the folder is the file. A pipe or
  /// a device there, or a link there that loops, dangles or leads to
  /// anything but a regular file, is a damaged file: the entry itself is
  /// replaced by a regular file, and what the link led to is left
  /// untouched. For files that only the host's own callers make, such as
  /// the tools' defaults files.
  Replace,
};

/// Writes `content` as the whole file at `path`. A symbolic link is
/// followed: the file it leads to is written and the link stays. A regular
/// file (or a new one) is written beside its place under a temporary name
/// that fits the folder's name limit, closed, and then renamed over it, so
/// that a failed write leaves the old file (or none) rather than a
/// truncated one, and no temporary. A replaced file keeps its permission
/// bits and, where the process may give them, its owner and group
/// (set-user-ID and set-group-ID are dropped, as any write drops them); a
/// new one gets the bits the process's mask leaves. A file marked
/// read-only is not replaced. Every write and the close are checked, and
/// neither a file-size limit nor a pipe whose reader left ends the
/// process: each makes a failed write. No file that is not a regular one is
/// ever renamed over, truncated or removed, except the damaged entry of a
/// settings file (SpecialTarget::Replace). False with `error` ("cannot
/// write PATH: reason") when the file was not written whole.
bool writeWholeFile(const std::string& path, const std::string& content, std::string* error = nullptr,
                    SpecialTarget special = SpecialTarget::WriteInPlace);

/// Whether writeWholeFile could write at `path`, as far as can be told
/// without writing a byte there, through links as writeWholeFile goes: a
/// folder is refused, a regular file must not be read-only, and it (or a
/// new one) needs a folder that takes new files; a device is opened and
/// given a write of no bytes, which a device that takes none (/dev/full)
/// refuses. A pipe is not opened (its reader would see the end). False with
/// `error` as writeWholeFile words it.
bool canWriteWholeFile(const std::string& path, std::string* error = nullptr);

/// Every one of `size` bytes at `data` through write(2) to `fd`, written
/// again after an interruption: 0, or the errno of the first failure
/// (ENOSPC for a write that takes nothing). A descriptor that is
/// non-blocking (O_NONBLOCK set by a process that shares it) and full is
/// waited on until its reader takes more, with its flags left as they are;
/// one whose reader has gone fails (EPIPE) rather than being waited on.
/// `fd` stays open.
int writeEvery(int fd, const char* data, size_t size);

}  // namespace host
