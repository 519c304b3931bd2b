// Every tool of the table in tool_scene.cpp, at each of its stages, in
// scenes of 1,000 and 100,000 points:
//
//   Hover/TOOL/stage:S/points:N        a hover as the host runs it: OnToolHover,
//                                      then the redraw it asks for
//   Draw/TOOL/stage:S/points:N         a draw pass of the view alone (OnToolDraw
//                                      through the host's redraw path)
//   HoverShares/..., DrawShares/...    the same events with every host
//                                      operation timed (host_timing.h); per
//                                      event, in µs: total_us, snap_us,
//                                      view_us, host_us, module_us
//   Defaults/TOOL                      activation in a fresh document with the
//                                      tool's defaults file on disk: the
//                                      settings made (InitToolDefaults loads
//                                      the file) and OnToolActivate
//
// The stages of the three-click solids: 0 idle (the cursor snapped onto the
// work plane), 1 after the first click (the footprint follows the cursor),
// 2 after the footprint (the height follows the cursor). MVBENCH_HOVER_OPS=1
// prints the most expensive host operations of each *Shares run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "host/host.h"
#include "host_timing.h"
#include "hostapi/calls.h"
#include "session.h"
#include "tool_scene.h"

namespace mvbench {
namespace {

enum class Event { Hover, Draw };

std::string Name(const char* op, const ToolRow& row, int stage, int64_t points) {
  return std::string(op) + "/" + row.name + "/stage:" + std::to_string(stage) + "/points:" + std::to_string(points);
}

/// The scene a tool benchmark runs in, or null after SkipWithError.
ToolScene* SceneOrSkip(benchmark::State& state, const ToolRow& row, int stage, int64_t points, bool instrumented) {
  if (const std::string& why = CheckRow(row); !why.empty()) {
    state.SkipWithError(why.c_str());
    return nullptr;
  }
  ToolScene& scene = SharedToolScene(row, stage, points, instrumented);
  if (!scene.error().empty()) {
    state.SkipWithError(scene.error().c_str());
    DropToolScene();
    return nullptr;
  }
  return &scene;
}

void Run(ToolScene& scene, Event e) {
  if (e == Event::Hover) scene.hover();
  else scene.draw();
}

void EventBench(benchmark::State& state, const ToolRow& row, int stage, int64_t points, Event e) {
  ToolScene* scene = SceneOrSkip(state, row, stage, points, false);
  if (scene == nullptr) return;
  const int redrawsBefore = scene->redraws();
  for (auto _ : state) Run(*scene, e);
  state.counters["draws_per_event"] =
      static_cast<double>(scene->redraws() - redrawsBefore) / static_cast<double>(state.iterations());
  if (const std::string errors = scene->hostErrors(); !errors.empty()) state.SkipWithError(errors.c_str());
}

void SharesBench(benchmark::State& state, const ToolRow& row, int stage, int64_t points, Event e) {
  ToolScene* scene = SceneOrSkip(state, row, stage, points, true);
  if (scene == nullptr) return;
  ShareTimer timer;
  timer.start();
  for (auto _ : state) Run(*scene, e);
  const Shares s = timer.stop(state.iterations());
  state.counters["total_us"] = s.total;
  state.counters["snap_us"] = s.snap;
  state.counters["view_us"] = s.view;
  state.counters["host_us"] = s.host;
  state.counters["module_us"] = s.module;
  state.counters["calls"] = s.calls;
  state.counters["snap_calls"] = s.snapCalls;
  state.counters["snap_hits"] = s.snapHits;
  state.counters["timing_cost_us"] = s.timingCost;
  if (HostOpsWanted())
    PrintHostOps(Name(e == Event::Hover ? "HoverShares" : "DrawShares", row, stage, points), state.iterations());
  if (const std::string errors = scene->hostErrors(); !errors.empty()) state.SkipWithError(errors.c_str());
}

size_t DefaultsFiles(const host::Host& h) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(h.prefsFolder()).parent_path() / "plugins" / "Morvane";
  std::error_code ec;
  size_t n = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".dat") ++n;
  return n;
}

void DefaultsBench(benchmark::State& state, const ToolRow& row) {
  DropToolScene();
  host::Host h;
  if (!h.load(host::builtModulePath())) {
    state.SkipWithError("the module did not load");
    return;
  }
  hostapi::SetTable(h.table());
  // The first activation writes the factory file; every later one reads it.
  if (!h.selectTool(row.pluginId)) {
    state.SkipWithError("the tool did not activate");
  } else if (DefaultsFiles(h) != 1) {
    state.SkipWithError("the first activation wrote no defaults file");
  } else {
    for (auto _ : state) {
      h.deselectTool();
      host::resetSessionDocument();  // a fresh document: the tool's settings are made again
      const auto t0 = std::chrono::steady_clock::now();
      const bool ok = h.selectTool(row.pluginId);
      const auto t1 = std::chrono::steady_clock::now();
      state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
      if (!ok) {
        state.SkipWithError("the tool did not activate again");
        break;
      }
    }
    if (!h.errors().empty()) state.SkipWithError(("host errors: " + h.errors().front()).c_str());
  }
  h.deselectTool();
  hostapi::SetTable(nullptr);
}

/// Registers every benchmark of every row: for each scene size and stage,
/// the plain runs first and then the timed ones, so that each pair shares
/// one scene.
const bool g_registered = [] {
  for (const ToolRow& row : Tools()) {
    for (int64_t points : kScenePoints)
      for (int stage = 0; stage < static_cast<int>(row.hovers.size()); ++stage) {
        const ToolRow* r = &row;
        benchmark::RegisterBenchmark(Name("Hover", row, stage, points).c_str(), [=](benchmark::State& s) {
          EventBench(s, *r, stage, points, Event::Hover);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(Name("Draw", row, stage, points).c_str(), [=](benchmark::State& s) {
          EventBench(s, *r, stage, points, Event::Draw);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(Name("HoverShares", row, stage, points).c_str(), [=](benchmark::State& s) {
          SharesBench(s, *r, stage, points, Event::Hover);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(Name("DrawShares", row, stage, points).c_str(), [=](benchmark::State& s) {
          SharesBench(s, *r, stage, points, Event::Draw);
        })->Unit(benchmark::kMicrosecond);
      }
    // One defaults benchmark per tool (rows of one tool share its file).
    const bool firstOfTool = &row == &*std::find_if(Tools().begin(), Tools().end(),
                                                    [&](const ToolRow& r) { return r.pluginId == row.pluginId; });
    if (row.defaultsFile && firstOfTool)
      benchmark::RegisterBenchmark((std::string("Defaults/") + row.name).c_str(),
                                   [r = &row](benchmark::State& s) { DefaultsBench(s, *r); })
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
}  // namespace mvbench
