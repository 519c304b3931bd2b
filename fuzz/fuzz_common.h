// Small helpers the fuzz targets share: a private scratch folder per
// process and a check that aborts with a message (libFuzzer reports an
// abort as a crash and keeps the input).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace mvfuzz {

[[noreturn]] inline void violated(const char* what, const std::string& detail) {
  std::fprintf(stderr, "\n*** fuzz invariant violated: %s\n%s\n", what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

#define MVFUZZ_CHECK(cond, detail)                      \
  do {                                                  \
    if (!(cond)) ::mvfuzz::violated(#cond, (detail));   \
  } while (0)

/// A folder of this process under the system's temporary folder, made on
/// first use and removed at exit. Parallel fuzz jobs each get their own.
inline const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path p = std::filesystem::temp_directory_path() /
                              ("mvfuzz-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(p);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratch(), ec);
    });
    return p;
  }();
  return dir;
}

}  // namespace mvfuzz
