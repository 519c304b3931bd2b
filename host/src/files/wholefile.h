// Whole files the host writes for its callers (the document dumps, pictures):
// written completely or not at all.
#pragma once

#include <string>

namespace host {

/// Writes `content` as the whole file at `path`. A regular file (or a new
/// one) is written beside the target under a temporary name, closed, and
/// then renamed over it, so that a failed write leaves the old file (or
/// none) rather than a truncated one. A target that is not a regular file
/// (a device, a pipe) cannot be replaced and is written in place. Every
/// write and the close are checked; false with `error` naming the file and
/// the system's reason when any of them fails.
bool writeWholeFile(const std::string& path, const std::string& content, std::string* error = nullptr);

/// Whether writeWholeFile could write at `path`, as far as can be told
/// without writing a byte there: a regular file (or a new one) needs a
/// folder that takes new files; anything else is opened as it would be and
/// given a write of no bytes, which a device that takes none (/dev/full)
/// refuses. A pipe is not opened (its reader would see the end). False with
/// `error` as writeWholeFile words it.
bool canWriteWholeFile(const std::string& path, std::string* error = nullptr);

}  // namespace host
