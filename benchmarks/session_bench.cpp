// A full session replay: each runner session in examples/ replayed through
// the runner's library as `mvhost run` does it (module load, every command,
// scene.json, scene.obj and view.png written into a temporary folder, the
// module unloaded), timed per replay. The defaults files live in the
// benchmark's own temporary prefs folder and are written by a first replay
// before the timed ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../runner/session.h"
#include "host/host.h"
#include "tool_scene.h"

namespace mvbench {
namespace {

namespace fs = std::filesystem;

void SessionBench(benchmark::State& state, const fs::path& session) {
  DropToolScene();
  TempFolder temp("mvbench-session");
  if (temp.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string prefs = (temp.path() / "prefs").string();
  const fs::path out = temp.path() / "out";
  fs::create_directories(prefs);
  auto replay = [&](std::string& errors) {
    std::ostringstream o, e;
    const int code = mvrun::runSessionFile(session.string(), out.string(), host::builtModulePath(), prefs, o, e);
    errors = e.str();
    return code;
  };
  std::string errors;
  if (replay(errors) != 0) {
    state.SkipWithError(("the session failed: " + errors).c_str());
    return;
  }
  for (auto _ : state) {
    std::error_code ec;
    fs::remove_all(out, ec);
    const auto t0 = std::chrono::steady_clock::now();
    const int code = replay(errors);
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    if (code != 0) {
      state.SkipWithError(("the session failed: " + errors).c_str());
      break;
    }
  }
}

const bool g_registered = [] {
  std::vector<fs::path> sessions;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(MV_SOURCE_DIR) / "examples", ec))
    if (e.path().extension() == ".session") sessions.push_back(e.path());
  std::sort(sessions.begin(), sessions.end());
  for (const fs::path& p : sessions)
    benchmark::RegisterBenchmark(("Session/" + p.stem().string()).c_str(),
                                 [p](benchmark::State& s) { SessionBench(s, p); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace mvbench
