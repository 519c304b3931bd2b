// Snap_SnapPoint over a polygon object of 1,000 / 100,000 / 1,000,000
// points: hovering (the index is built once per view and scene) and the
// first call after a change (which builds the index).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "host/host.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "tool_scene.h"

namespace {

/// A host with one document holding a square grid of n points (and its
/// quads) on the ground, seen by the perspective view, and a snap engine.
class Scene {
 public:
  explicit Scene(int64_t n) : host_() {
    hostapi::SetTable(host_.table());
    doc_ = host_.document();
    view_ = host_.activeView();
    const int32_t side = static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(n))));
    std::vector<HVec3> points;
    points.reserve(static_cast<size_t>(side) * static_cast<size_t>(side));
    const double extent = 1600.0, step = extent / (side - 1);
    for (int32_t i = 0; i < side; ++i)
      for (int32_t j = 0; j < side; ++j) points.push_back({-extent / 2 + i * step, 0.0, -extent / 2 + j * step});
    std::vector<HPolygon> polys;
    polys.reserve(static_cast<size_t>(side - 1) * static_cast<size_t>(side - 1));
    for (int32_t i = 0; i + 1 < side; ++i)
      for (int32_t j = 0; j + 1 < side; ++j) {
        const int32_t a = i * side + j;
        polys.push_back({a, a + 1, a + side + 1, a + side});
      }
    object_ = Obj_New(hostapi::HostObj_Polygon);
    host::views::setPolygonObject(object_, std::move(points), std::move(polys));
    Doc_AddObject(doc_, object_, nullptr, nullptr, 0);
    engine_ = Snap_New();
    Snap_Init(engine_, doc_, view_, 0);
    // Cursor positions over the whole view, as world points 500 deep.
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> x(0, 799), y(0, 599);
    for (int k = 0; k < 1024; ++k) queries_.push_back(View_ScreenToWorld(view_, {x(rng), y(rng), 500}));
  }
  ~Scene() {
    Snap_FreeAndClear(&engine_);
    hostapi::SetTable(nullptr);
  }

  bool snap(size_t k) {
    HSnapHit hit{};
    return Snap_SnapPoint(engine_, queries_[k % queries_.size()], &hit, 0);
  }
  /// Moves the object a little: the next snap rebuilds the index.
  void change() {
    HMat m = Obj_GetGlobalMatrix(object_);
    m.off.y += 0.001;
    Obj_SetGlobalMatrix(object_, &m);
  }

 private:
  host::Host host_;
  HDoc* doc_ = nullptr;
  HView* view_ = nullptr;
  HNode* object_ = nullptr;
  HSnapEngine* engine_ = nullptr;
  std::vector<HVec3> queries_;
};

void BM_SnapHover(benchmark::State& state) {
  mvbench::DropToolScene();  // one host at a time
  Scene scene(state.range(0));
  scene.snap(0);  // builds the index
  size_t k = 0, hits = 0;
  for (auto _ : state) hits += scene.snap(k++) ? 1 : 0;
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(std::max<size_t>(k, 1));
}

void BM_SnapFirstCall(benchmark::State& state) {
  mvbench::DropToolScene();
  Scene scene(state.range(0));
  size_t k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scene.change();
    state.ResumeTiming();
    benchmark::DoNotOptimize(scene.snap(k++));
  }
}

}  // namespace

BENCHMARK(BM_SnapHover)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapFirstCall)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
