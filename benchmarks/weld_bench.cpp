// The host's point weld (Mdl_Call496 in a modelling context) and the
// session it dominated: combining capsule after capsule onto a box with
// combine mode Connect and Auto Weld on (the factory settings), where every
// combine welds the new capsule's points onto the ones already there.
//
// BM_WeldPairs/side: a side x side grid of quads with a second copy of its
// points and quads lying on it; every copy point is welded onto its
// original (W = side^2 pairs into F = 2 (side - 1)^2 faces), then the
// context is applied. Timed: begin, the welds and the apply.
//
// BM_CapsuleCombineSession/n: the session `scene add polygon` (a box), then
// n capsules drawn at the same place with the combine qualifier held, each
// combined with the box and welded onto it, replayed as `mvhost run` does
// (no files written); time per replay.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "../runner/session.h"
#include "host/host.h"
#include "host/scenequery.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "tool_scene.h"

namespace mvbench {
namespace {

void BM_WeldPairs(benchmark::State& state) {
  const auto side = static_cast<int32_t>(state.range(0));
  host::Host h;
  hostapi::SetTable(h.table());
  const int32_t n = side * side;
  std::vector<HVec3> points;
  points.reserve(2 * static_cast<size_t>(n));
  for (int32_t copy = 0; copy < 2; ++copy)
    for (int32_t i = 0; i < side; ++i)
      for (int32_t j = 0; j < side; ++j) points.push_back({double(i), 0.0, double(j)});
  std::vector<HPolygon> polys;
  for (int32_t copy = 0; copy < 2; ++copy)
    for (int32_t i = 0; i + 1 < side; ++i)
      for (int32_t j = 0; j + 1 < side; ++j) {
        const int32_t a = copy * n + i * side + j;
        polys.push_back({a, a + 1, a + side + 1, a + side});
      }
  HNode* o = Obj_New(hostapi::HostObj_Polygon);
  HMdlContext* c = Mdl_New();
  for (auto _ : state) {
    state.PauseTiming();
    host::objectOf(o).points = points;
    host::objectOf(o).polygons = polys;
    state.ResumeTiming();
    bool ok = Mdl_Begin(c, o, 0);
    for (int32_t i = 0; ok && i < n; ++i) ok = Mdl_Call496(c, o, n + i, i);
    ok = ok && Mdl_Apply(c, o, 1, 0);
    if (!ok || Obj_ElementCount(o, 5604) != 2 * (side - 1) * (side - 1)) {
      state.SkipWithError("the weld did not give the welded grid");
      break;
    }
  }
  state.counters["pairs"] = n;
  state.counters["faces"] = static_cast<double>(polys.size());
  Mdl_FreeAndClear(&c);
  Node_FreeAndClear(&o);
  hostapi::SetTable(nullptr);
}
BENCHMARK(BM_WeldPairs)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(1000)->Unit(benchmark::kMillisecond);

std::string CapsuleSession(int64_t combines) {
  std::ostringstream s;
  s << "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
    << "scene add polygon\n"
    << "tool MVcapsule\n"
    << "set 2021 false\n";
  for (int64_t k = 0; k < combines; ++k)
    s << "select Polygon\n"
      << "click @-400,0,-50\n"
      << "click @-200,0,50\n"
      << "qualifier combine\n"
      << "hover @-200,150,50\n"
      << "click @-200,150,50\n"
      << "qualifier none\n";
  return s.str();
}

void BM_CapsuleCombineSession(benchmark::State& state) {
  DropToolScene();
  TempFolder temp("mvbench-weld");
  if (temp.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const mvrun::ParseResult parsed = mvrun::parseSession(CapsuleSession(state.range(0)));
  if (parsed.error) {
    state.SkipWithError(parsed.error->c_str());
    return;
  }
  size_t polygons = 0;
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
    const std::optional<std::string> failure = mvrun::runSession(h, parsed.commands, ro, log);
    host::SceneQuery scene(h);
    const auto objects = scene.objects();
    polygons = objects.size() == 1 ? scene.polygons(objects[0]).size() : 0;
    h.deselectTool();
    h.unload();
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    if (failure || objects.size() != 1) {
      state.SkipWithError(failure ? failure->c_str() : "the capsules were not combined into the box");
      return;
    }
  }
  state.counters["polygons"] = static_cast<double>(polygons);
}
BENCHMARK(BM_CapsuleCombineSession)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mvbench
