// A session in a large scene, replayed as `mvhost run` does it: a ground
// object of 1,000,000 points (a polygon grid at y = 0), then twenty cubes
// made on it with the cube tool and snapping on (the document's modes:
// vertex, edge, polygon, midpoint and work plane), the eleventh one
// combined with the ground; scene.json, scene.obj and view.png are written
// at the end and the module unloaded. Reported: the time per replay, the
// host's snap share (every snap call the module makes, timed) and the part
// of it spent building the snap index (object data, projections, grids).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../runner/session.h"
#include "host/events.h"
#include "host/host.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "host_timing.h"
#include "hostapi/ids.h"
#include "snap/snapengine.h"
#include "tool_scene.h"

namespace mvbench {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kGroundSide = 1000;  // 1,000,000 points
constexpr double kGroundExtent = 1600.0;

/// The session: the view, the cube tool with snapping on, twenty cubes in a
/// 5 x 4 block on the ground (corners on grid points), the eleventh made
/// with the combine qualifier while the ground is the active object.
std::string SessionText() {
  std::ostringstream s;
  s << "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
    << "tool MVcube\n"
    << "set 2021 true\n";
  const double step = kGroundExtent / (kGroundSide - 1);
  auto onGrid = [&](double v) { return std::round(v / step) * step; };
  for (int k = 0; k < 20; ++k) {
    const double x = onGrid(-450.0 + 200.0 * (k % 5)), z = onGrid(-300.0 + 150.0 * (k / 5));
    const double x2 = onGrid(x + 80.0), z2 = onGrid(z + 80.0);
    const bool combine = k == 10;
    if (combine) s << "select Ground\nqualifier combine\n";
    s << "hover @" << x << ",0," << z << "\n"
      << "click @" << x << ",0," << z << "\n"
      << "click @" << x2 << ",0," << z2 << "\n"
      << "hover @" << x2 << ",60," << z2 << "\n"
      << "click @" << x2 << ",60," << z2 << "\n";
    if (combine) s << "qualifier none\n";
  }
  return s.str();
}

void AddGround(host::Host& h) {
  std::vector<HVec3> points;
  points.reserve(static_cast<size_t>(kGroundSide) * kGroundSide);
  const double step = kGroundExtent / (kGroundSide - 1);
  for (int32_t i = 0; i < kGroundSide; ++i)
    for (int32_t j = 0; j < kGroundSide; ++j)
      points.push_back({-kGroundExtent / 2 + i * step, 0.0, -kGroundExtent / 2 + j * step});
  std::vector<HPolygon> polys;
  polys.reserve(static_cast<size_t>(kGroundSide - 1) * (kGroundSide - 1));
  for (int32_t i = 0; i + 1 < kGroundSide; ++i)
    for (int32_t j = 0; j + 1 < kGroundSide; ++j) {
      const int32_t a = i * kGroundSide + j;
      polys.push_back({a, a + 1, a + kGroundSide + 1, a + kGroundSide});
    }
  HNode* ground = host::SceneQuery(h).addObject(hostapi::HostObj_Polygon, "Ground");
  host::views::setPolygonObject(ground, std::move(points), std::move(polys));
}

/// One replay as `mvhost run` does it, with the ground added before the
/// session's first command. Answers "" or what failed.
std::string Replay(const std::vector<mvrun::Command>& commands, const fs::path& prefs, const fs::path& out,
                   size_t& objects) {
  host::HostOptions options;
  options.prefsFolder = prefs.string();
  host::Host h(options);
  InstrumentTable(h.table());
  if (!h.load(host::builtModulePath())) return "the module did not load";
  AddGround(h);
  mvrun::RunOptions ro;
  ro.outDir = out.string();
  std::ostringstream log;
  std::optional<std::string> failure = mvrun::runSession(h, commands, ro, log);
  host::SceneQuery scene(h);
  objects = scene.objects().size();
  std::string error;
  bool written = scene.writeFile((out / "scene.json").string(), scene.sceneJson(), &error) &&
                 scene.writeFile((out / "scene.obj").string(), scene.sceneObj(), &error);
  if (written && h.activeView()) {
    host::Events(h).redraw();
    written = host::views::renderPng(h.activeView(), h.document(), (out / "view.png").string(), &error);
  }
  h.deselectTool();
  h.unload();
  if (failure) return *failure;
  if (!written) return error;
  for (const std::string& e : h.errors()) return "host error: " + e;
  return "";
}

void BM_GroundCubesSession(benchmark::State& state) {
  DropToolScene();
  TempFolder temp("mvbench-ground");
  if (temp.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path prefs = temp.made("prefs"), out = temp.made("out");
  const mvrun::ParseResult parsed = mvrun::parseSession(SessionText());
  if (parsed.error) {
    state.SkipWithError(parsed.error->c_str());
    return;
  }
  double total = 0, snap = 0, builds = 0;
  size_t objects = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    ShareTimer timer;
    timer.start();
    host::snap::resetIndexStats();
    const auto t0 = std::chrono::steady_clock::now();
    const std::string failed = Replay(parsed.commands, prefs, out, objects);
    const auto t1 = std::chrono::steady_clock::now();
    const Shares shares = timer.stop(1);
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    if (!failed.empty()) {
      state.SkipWithError(("the session failed: " + failed).c_str());
      return;
    }
    total += seconds;
    snap += shares.snap * 1e-6;
    builds += static_cast<double>(host::snap::indexStats().nanoseconds) * 1e-9;
    ++runs;
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["snap_share"] = total > 0 ? snap / total : 0;
  state.counters["index_build_share"] = total > 0 ? builds / total : 0;
  state.counters["index_build_ms"] = runs > 0 ? builds * 1e3 / static_cast<double>(runs) : 0;
}

BENCHMARK(BM_GroundCubesSession)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace mvbench
