// Parsed file contents kept for the life of the process, so that a host
// that loads the module again (the tool fuzz target loads it for every
// input) reads only the files that changed since.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace host {

/// Files parsed and files taken from a FileCache since the process started.
struct FileCacheStats {
  size_t parses = 0;
  size_t hits = 0;
};

/// Parsed contents keyed by path (plus a variant key, such as an image
/// frame), valid while the file's size and modification time stay the same.
/// Only successful parses are kept: a damaged file is read (and fails)
/// again every time. A file modified less than kSettle before it was read
/// is not kept either: file times are coarse (a few milliseconds), so a
/// rewrite of the same size within that time would otherwise go unnoticed.
template <class T>
class FileCache {
 public:
  using Ptr = std::shared_ptr<const T>;

  explicit FileCache(FileCacheStats& stats) : stats_(stats) {}

  /// The content of `file` from the cache, or `parse()` (which answers
  /// null or throws for a file it rejects; nothing is kept then).
  template <class Parse>
  Ptr get(const std::filesystem::path& file, const std::string& variant, Parse parse) {
    std::error_code ec;
    Stamp stamp{std::filesystem::file_size(file, ec), {}};
    if (!ec) stamp.mtime = std::filesystem::last_write_time(file, ec);
    if (ec) return parse();  // the parse says what is wrong with it
    const std::string key = file.lexically_normal().string() + '\n' + variant;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = entries_.find(key);
      if (it != entries_.end() && it->second.stamp == stamp) {
        ++stats_.hits;
        return it->second.value;
      }
    }
    ++stats_.parses;
    Ptr value = parse();
    std::lock_guard<std::mutex> lock(mutex_);
    if (value && std::filesystem::file_time_type::clock::now() - stamp.mtime >= kSettle)
      entries_[key] = {stamp, value};
    else
      entries_.erase(key);
    return value;
  }

 private:
  static constexpr std::chrono::seconds kSettle{2};
  struct Stamp {
    uintmax_t size = 0;
    std::filesystem::file_time_type mtime{};
    bool operator==(const Stamp&) const = default;
  };
  struct Entry {
    Stamp stamp;
    Ptr value;
  };
  FileCacheStats& stats_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace host
