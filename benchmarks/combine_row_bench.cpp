// Combining capsule after capsule into one polygon object with combine mode
// Connect, the capsules side by side so that nothing is welded: the cost of
// a combine as the target grows, with Auto Weld and without.
//
// BM_CapsuleRowCombine/n/weld: the session `scene add polygon` (a box), then
// n capsules drawn in rows beside it with the combine qualifier held, each
// joined to the object made of the box and the capsules before it, with
// Auto Weld on (weld 1) or off (weld 0): what Auto Weld costs when it finds
// nothing to weld. The first n - 1 combines are replayed untimed, then the
// n-th is timed: the cost of one combine onto a target of n - 1 capsules.
// `session_ms` is the whole replay (n combines).
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "../runner/session.h"
#include "host/host.h"
#include "host/scenequery.h"
#include "tool_scene.h"

namespace mvbench {
namespace {

/// The commands that draw capsule k (in rows of 16, 100 apart, in front of
/// the box) and combine it with the selected polygon object.
std::string CapsuleAt(int64_t k) {
  const int64_t x = -800 + (k % 16) * 100, z = 300 + (k / 16) * 100;
  std::ostringstream s;
  s << "select Polygon\n"
    << "click @" << x << ",0," << z << "\n"
    << "click @" << x + 60 << ",0," << z + 30 << "\n"
    << "qualifier combine\n"
    << "hover @" << x + 60 << ",80," << z + 30 << "\n"
    << "click @" << x + 60 << ",80," << z + 30 << "\n"
    << "qualifier none\n";
  return s.str();
}

void BM_CapsuleRowCombine(benchmark::State& state) {
  DropToolScene();
  TempFolder temp("mvbench-combine-row");
  if (temp.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const int64_t n = state.range(0);
  const bool weld = state.range(1) != 0;
  std::ostringstream first;
  first << "view perspective size 800 600 camera 0 1500 -1500 target 0 0 600\n"
        << "scene add polygon\n"
        << "tool MVcapsule\n"
        << "set 2021 false\n"
        << "set 2097 2098\n"
        << "set 2054 " << (weld ? "true" : "false") << "\n";
  for (int64_t k = 0; k + 1 < n; ++k) first << CapsuleAt(k);
  const mvrun::ParseResult head = mvrun::parseSession(first.str());
  const mvrun::ParseResult last = mvrun::parseSession(CapsuleAt(n - 1));
  if (head.error || last.error) {
    state.SkipWithError(head.error ? head.error->c_str() : last.error->c_str());
    return;
  }
  size_t polygons = 0;
  double session = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    host::HostOptions options;
    options.prefsFolder = temp.path().string();
    host::Host h(options);
    if (!h.load(host::builtModulePath())) {
      state.SkipWithError("the module did not load");
      return;
    }
    mvrun::RunOptions ro;
    ro.outDir = (temp.path() / "out").string();
    std::ostringstream log;
    std::optional<std::string> failure = mvrun::runSession(h, head.commands, ro, log);
    const auto t1 = std::chrono::steady_clock::now();
    if (!failure) failure = mvrun::runSession(h, last.commands, ro, log);
    const auto t2 = std::chrono::steady_clock::now();
    host::SceneQuery scene(h);
    const auto objects = scene.objects();
    polygons = objects.size() == 1 ? scene.polygons(objects[0]).size() : 0;
    h.deselectTool();
    h.unload();
    session = std::chrono::duration<double, std::milli>(t2 - t0).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    if (failure || objects.size() != 1) {
      state.SkipWithError(failure ? failure->c_str() : "the capsules were not combined into the box");
      return;
    }
  }
  state.counters["polygons"] = static_cast<double>(polygons);
  state.counters["session_ms"] = session;
}
BENCHMARK(BM_CapsuleRowCombine)
    ->ArgNames({"capsules", "weld"})
    ->ArgsProduct({{8, 32, 128}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mvbench
