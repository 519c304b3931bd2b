// Snap_SnapPoint over a polygon object of 1,000 / 100,000 / 1,000,000
// points: hovering (the index is built once per view and scene), the first
// call after the object moved (its object data and its part of the index
// are made again), the first call after the camera moved (the scene is
// projected again) and the first call after a small cube was added beside
// the large object (only the cube's part is made). The first call after the
// move also runs on one thread: its whole work, whatever cores are free, to
// set beside the cost of projecting and bucketing the points on one thread
// (RESULTS.md).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "host/host.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "snap/snapengine.h"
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
  /// Moves the camera a little (back and forth between two places): the
  /// next snap projects the scene again.
  void moveCamera() {
    HMat c = host::views::camera(view_);
    c.off.x += (flip_ = !flip_) ? 0.5 : -0.5;
    host::views::setCamera(view_, c);
  }
  /// Adds a cube of 24 points (six quads with their own corners) standing
  /// on the ground near its middle.
  void addCube() {
    const double s = 20.0, x = -200.0 + 20.0 * static_cast<double>(cubes_ % 20), z = -100.0;
    ++cubes_;
    std::vector<HVec3> pts;
    std::vector<HPolygon> polys;
    const HVec3 c[8] = {{x, 0, z}, {x + s, 0, z}, {x + s, s, z}, {x, s, z},
                        {x, 0, z + s}, {x + s, 0, z + s}, {x + s, s, z + s}, {x, s, z + s}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    for (const auto& f : faces) {
      const int32_t base = static_cast<int32_t>(pts.size());
      for (int k = 0; k < 4; ++k) pts.push_back(c[f[k]]);
      polys.push_back({base, base + 1, base + 2, base + 3});
    }
    HNode* cube = Obj_New(hostapi::HostObj_Polygon);
    host::views::setPolygonObject(cube, std::move(pts), std::move(polys));
    Doc_AddObject(doc_, cube, nullptr, nullptr, 0);
  }

 private:
  host::Host host_;
  HDoc* doc_ = nullptr;
  HView* view_ = nullptr;
  HNode* object_ = nullptr;
  HSnapEngine* engine_ = nullptr;
  std::vector<HVec3> queries_;
  bool flip_ = false;
  int cubes_ = 0;
};

void BM_SnapHover(benchmark::State& state) {
  mvbench::DropToolScene();  // one host at a time
  Scene scene(state.range(0));
  scene.snap(0);  // builds the index
  size_t k = 0, hits = 0;
  for (auto _ : state) hits += scene.snap(k++) ? 1 : 0;
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(std::max<size_t>(k, 1));
}

/// Times the first snap after `change` (made with the clock stopped), over
/// a scene whose index was built once before.
template <class Change>
void FirstSnapAfter(benchmark::State& state, Change&& change) {
  mvbench::DropToolScene();
  Scene scene(state.range(0));
  scene.snap(0);
  size_t k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    change(scene);
    state.ResumeTiming();
    benchmark::DoNotOptimize(scene.snap(k++));
  }
}

void BM_SnapFirstCall(benchmark::State& state) { FirstSnapAfter(state, [](Scene& s) { s.change(); }); }
/// The same on one thread: the whole work of the first call, whatever
/// cores the machine has free (its CPU time is its wall time on a quiet
/// machine).
void BM_SnapFirstCallOneThread(benchmark::State& state) {
  const host::snap::IndexOptions saved = host::snap::indexOptions();
  host::snap::IndexOptions one = saved;
  one.threads = 1;
  host::snap::setIndexOptions(one);
  FirstSnapAfter(state, [](Scene& s) { s.change(); });
  host::snap::setIndexOptions(saved);
}
void BM_SnapAfterViewChange(benchmark::State& state) { FirstSnapAfter(state, [](Scene& s) { s.moveCamera(); }); }
void BM_SnapAfterCubeAdded(benchmark::State& state) { FirstSnapAfter(state, [](Scene& s) { s.addCube(); }); }

}  // namespace

BENCHMARK(BM_SnapHover)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapFirstCall)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SnapFirstCall)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SnapFirstCallOneThread)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SnapAfterViewChange)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SnapAfterViewChange)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SnapAfterCubeAdded)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(20);
