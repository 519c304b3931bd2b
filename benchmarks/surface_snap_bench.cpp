// The surface snap over large meshes: the cube tool in the surface plane
// mode with polygon snapping, hovering over a ground grid of about 100,000
// and 1,000,000 quads, against the same hover in the world plane's mode;
// and the host's ray collider on that grid alone.
//
//   SurfaceHover/polygons:N       a hover along the idle path, the plane
//                                 taken from the face under the cursor
//   GroundHover/polygons:N        the same hover, the plane the world's
//                                 (both snap to polygons only)
//   SurfaceHoverAfterChange/...   the first hover after one point of the
//                                 grid moved (its mesh has a new revision:
//                                 the snap index and the ray hierarchy are
//                                 made again); manual time, the move outside
//   SurfaceHoverAfterMove/...     the first hover after the grid moved a
//                                 little (its mesh is the same: the snap
//                                 index places it again, the ray hierarchy,
//                                 made in the mesh's own coordinates, stays)
//   SurfaceHoverAfterMoveWithPointerOut/...
//                                 the same with a writable pointer to the
//                                 grid's points handed out before the
//                                 first hover: its writes count as done
//                                 when that hover's event has ended, so
//                                 the moves after it cost what they cost
//                                 with no pointer
//   SurfaceHoverCombined/polygons:N
//                                 the surface hover over the grid as a
//                                 combine (the default Connect mode) leaves
//                                 its result: every point written through
//                                 a writable pointer to the grid's points,
//                                 in an event that has ended
//   SurfaceHoverNotCombined/polygons:N
//                                 the same hover over the same grid with
//                                 no pointer handed out (goal: equal)
//   GroundHoverAfterMove/...      the same in the world plane's mode, where
//                                 no ray is shot: what a move costs the snap
//   RayEveryPolygon/polygons:N    one ray tested against every polygon of
//                                 the grid in index order (one full pass)
//   RayFirstShoot/polygons:N      the hierarchy made for the grid and one ray
//                                 shot through it (the collider's first
//                                 shot after the mesh changed); its counter
//                                 kept_bytes_per_polygon is what the
//                                 hierarchy keeps beyond the mesh
//   RayShoot/polygons:N           one ray through the hierarchy made before
//   RayFits/polygons:N            the check that the hierarchy made before
//                                 still fits the grid's data, as Ray_Init
//                                 runs it while a writable pointer is out
//   RayInitAfterMove/polygon-object/polygons:N, .../generator/polygons:N
//                                 Ray_Init and one shot on the grid's
//                                 polygon object, or on a cube generator of
//                                 about as many polygons, after each move
//                                 of it (the move outside the time); its
//                                 counter hierarchies_per_move says how
//                                 often the hierarchy was made again
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "geom/raymesh.h"
#include "host/host.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "tool_scene.h"

namespace mvbench {
namespace {

constexpr int32_t kPlaneMode = 2000;
constexpr int32_t kPlaneModeSurface = 2005;
constexpr int32_t kSnapVertex = 2022;
constexpr int32_t kSnapEdge = 2023;
constexpr int32_t kSnapPolygon = 2024;
constexpr int32_t kSnapGridPoint = 2025;
constexpr int32_t kSnapGridLine = 2026;
constexpr int32_t kSnapMidpoint = 2031;
constexpr int32_t kSnapWorkplane = 2040;
constexpr int32_t kElementPoints = 5600;

/// Grid points whose quads number just over 100,000 and 1,000,000.
constexpr int64_t kGridPoints[] = {318 * 318, 1001 * 1001};

int64_t Polygons(int64_t points) {
  const int64_t side = std::lround(std::sqrt(static_cast<double>(points)));
  return (side - 1) * (side - 1);
}

/// Snapping to polygons only: on a dense grid a point or an edge is near
/// every cursor and would win over the face.
std::vector<PanelStep> PolygonSnapOnly() {
  std::vector<PanelStep> steps = {{PanelStep::Kind::Set, kSnapPolygon, true}};
  for (const int32_t id : {kSnapVertex, kSnapEdge, kSnapGridPoint, kSnapGridLine, kSnapMidpoint, kSnapWorkplane})
    steps.push_back({PanelStep::Kind::Set, id, false});
  return steps;
}

/// The cube tool on the world plane, snapping to polygons.
const ToolRow& CubeRow() {
  static const ToolRow row = [] {
    ToolRow r = Tools().front();
    r.name = "cube-ground";
    r.setup = PolygonSnapOnly();
    return r;
  }();
  return row;
}

/// The same, its plane taken from the face under the cursor.
const ToolRow& SurfaceCubeRow() {
  static const ToolRow row = [] {
    ToolRow r = CubeRow();
    r.name = "cube-surface";
    r.setup.insert(r.setup.begin(), {PanelStep::Kind::Set, kPlaneMode, int32_t{kPlaneModeSurface}});
    return r;
  }();
  return row;
}

ToolScene* SceneOrSkip(benchmark::State& state, const ToolRow& row, int64_t points) {
  ToolScene& scene = SharedToolScene(row, 0, points, false);
  if (!scene.error().empty()) {
    state.SkipWithError(scene.error().c_str());
    DropToolScene();
    return nullptr;
  }
  return &scene;
}

void Hover(benchmark::State& state, const ToolRow& row, int64_t points) {
  ToolScene* scene = SceneOrSkip(state, row, points);
  if (scene == nullptr) return;
  for (auto _ : state) scene->hover();
  // The surface rows must have met the grid with the ray collider.
  const bool metByRay = host::objectOf(scene->grid()).rayMesh != nullptr;
  if (metByRay != (&row == &SurfaceCubeRow())) state.SkipWithError("the surface snap did not run as the row says");
  state.counters["polygons"] = static_cast<double>(Polygons(points));
  if (const std::string errors = scene->hostErrors(); !errors.empty()) state.SkipWithError(errors.c_str());
}

void HoverAfterChange(benchmark::State& state, int64_t points) {
  ToolScene* scene = SceneOrSkip(state, SurfaceCubeRow(), points);
  if (scene == nullptr) return;
  double lift = 0.0;
  for (auto _ : state) {
    auto* p = static_cast<HVec3*>(Obj_ElementData(scene->grid(), kElementPoints));
    lift = lift == 0.0 ? 1e-3 : 0.0;
    p[0].y = lift;
    const auto t0 = std::chrono::steady_clock::now();
    scene->hover();
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["polygons"] = static_cast<double>(Polygons(points));
  if (const std::string errors = scene->hostErrors(); !errors.empty()) state.SkipWithError(errors.c_str());
}

/// The first hover after each move of the grid (the move outside the time).
/// The grid's data is given fresh storage first, so that no writable
/// pointer handed out by an earlier benchmark on the shared scene is out,
/// unless `pointerOut` asks for one.
void HoverAfterMove(benchmark::State& state, const ToolRow& row, int64_t points, bool pointerOut) {
  ToolScene* scene = SceneOrSkip(state, row, points);
  if (scene == nullptr) return;
  {
    const host::NodeBody& grid = host::objectOf(scene->grid());
    host::views::setPolygonObject(scene->grid(), grid.points, grid.polygons);
  }
  if (pointerOut) (void)Obj_ElementData(scene->grid(), kElementPoints);
  scene->hover();
  // A hierarchy made again shows in the host's count of them (the grid's
  // own revision of its hierarchy stays while its shape does).
  const uint64_t builds = host::state().rayMeshBuilds;
  const uint64_t revision = host::objectOf(scene->grid()).rayMeshRevision;
  bool moved = false;
  for (auto _ : state) {
    HMat m = Obj_GetGlobalMatrix(scene->grid());
    moved = !moved;
    m.off.y += moved ? 1e-3 : -1e-3;
    Obj_SetGlobalMatrix(scene->grid(), &m);
    const auto t0 = std::chrono::steady_clock::now();
    scene->hover();
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  if (host::state().rayMeshBuilds != builds || host::objectOf(scene->grid()).rayMeshRevision != revision)
    state.SkipWithError("a move made the ray hierarchy again");
  state.counters["polygons"] = static_cast<double>(Polygons(points));
  if (const std::string errors = scene->hostErrors(); !errors.empty()) state.SkipWithError(errors.c_str());
}

/// The surface hover over the grid, as a combine leaves it (`combined`:
/// every point written through a writable pointer, as the combine's point
/// transform writes them) or with no pointer handed out. The grid gets
/// fresh storage first, so that no pointer an earlier benchmark handed out
/// is out; two hovers before the timed ones end the event the pointer was
/// handed out in and make the hierarchy.
void HoverOverCombined(benchmark::State& state, int64_t points, bool combined) {
  ToolScene* scene = SceneOrSkip(state, SurfaceCubeRow(), points);
  if (scene == nullptr) return;
  {
    const host::NodeBody& grid = host::objectOf(scene->grid());
    host::views::setPolygonObject(scene->grid(), grid.points, grid.polygons);
  }
  if (combined) {
    auto* p = static_cast<HVec3*>(Obj_ElementData(scene->grid(), kElementPoints));
    const int32_t n = Obj_ElementCount(scene->grid(), kElementPoints);
    // Into the frame the points already have: the same points, each written.
    for (int32_t i = 0; i < n; ++i) p[i].y += 0.0;
  }
  scene->hover();
  scene->hover();
  const uint64_t builds = host::state().rayMeshBuilds, checks = host::state().rayMeshChecks;
  for (auto _ : state) scene->hover();
  state.counters["checks_per_hover"] =
      static_cast<double>(host::state().rayMeshChecks - checks) / static_cast<double>(state.iterations());
  if (host::objectOf(scene->grid()).rayMesh == nullptr) state.SkipWithError("the surface snap did not run");
  if (host::state().rayMeshBuilds != builds) state.SkipWithError("a hover made the ray hierarchy again");
  state.counters["polygons"] = static_cast<double>(Polygons(points));
  if (const std::string errors = scene->hostErrors(); !errors.empty()) state.SkipWithError(errors.c_str());
}

/// The grid of the tool scenes, and rays from their camera to points along
/// the idle path, in the grid's own coordinates (it stands at the origin).
struct RayScene {
  std::vector<HVec3> points;
  std::vector<HPolygon> polygons;
  std::vector<HVec3> dirs;
  HVec3 eye{0, 600, -1200};

  explicit RayScene(int64_t n) {
    const int32_t side = static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(n))));
    const double extent = 1600.0, step = extent / (side - 1);
    for (int32_t i = 0; i < side; ++i)
      for (int32_t j = 0; j < side; ++j) points.push_back({-extent / 2 + i * step, 0.0, -extent / 2 + j * step});
    for (int32_t i = 0; i + 1 < side; ++i)
      for (int32_t j = 0; j + 1 < side; ++j) {
        const int32_t a = i * side + j;
        polygons.push_back({a, a + 1, a + side + 1, a + side});
      }
    for (int k = 0; k < 64; ++k) {
      const double t = k / 63.0;
      const HVec3 target{-400 + 800 * t, 0, -300 + 500 * t};
      dirs.push_back({target.x - eye.x, target.y - eye.y, target.z - eye.z});
    }
  }
};

RayScene& SharedRayScene(int64_t n) {
  static std::unique_ptr<RayScene> scene;
  static int64_t made = 0;
  if (!scene || made != n) {
    scene = std::make_unique<RayScene>(n);
    made = n;
  }
  return *scene;
}

void RayEveryPolygon(benchmark::State& state, int64_t n) {
  RayScene& s = SharedRayScene(n);
  const host::geo::RayMesh mesh(s.points, s.polygons);
  size_t k = 0, hits = 0;
  for (auto _ : state) {
    host::geo::RayMeshHit hit;
    hits += mesh.shootEveryPolygon(s.eye, s.dirs[k++ % s.dirs.size()], 2e7, hit);
  }
  if (hits != static_cast<size_t>(state.iterations())) state.SkipWithError("a ray missed the grid");
  state.counters["polygons"] = static_cast<double>(s.polygons.size());
}

void RayFirstShoot(benchmark::State& state, int64_t n) {
  RayScene& s = SharedRayScene(n);
  size_t k = 0, hits = 0;
  for (auto _ : state) {
    const host::geo::RayMesh mesh(s.points, s.polygons);
    host::geo::RayMeshHit hit;
    hits += mesh.shoot(s.eye, s.dirs[k++ % s.dirs.size()], 2e7, hit);
  }
  if (hits != static_cast<size_t>(state.iterations())) state.SkipWithError("a ray missed the grid");
  state.counters["polygons"] = static_cast<double>(s.polygons.size());
  const host::geo::RayMesh mesh(s.points, s.polygons);
  state.counters["kept_bytes_per_polygon"] =
      static_cast<double>(mesh.keptBytes()) / static_cast<double>(s.polygons.size());
}

void RayShoot(benchmark::State& state, int64_t n) {
  RayScene& s = SharedRayScene(n);
  const host::geo::RayMesh mesh(s.points, s.polygons);
  size_t k = 0, hits = 0;
  for (auto _ : state) {
    host::geo::RayMeshHit hit;
    hits += mesh.shoot(s.eye, s.dirs[k++ % s.dirs.size()], 2e7, hit);
  }
  if (hits != static_cast<size_t>(state.iterations())) state.SkipWithError("a ray missed the grid");
  state.counters["polygons"] = static_cast<double>(s.polygons.size());
}

void RayFits(benchmark::State& state, int64_t n) {
  RayScene& s = SharedRayScene(n);
  const host::geo::RayMesh mesh(s.points, s.polygons);
  size_t fits = 0;
  for (auto _ : state) fits += mesh.fitsTheData();
  if (fits != static_cast<size_t>(state.iterations())) state.SkipWithError("the unchanged grid did not fit");
  state.counters["polygons"] = static_cast<double>(s.polygons.size());
}

/// Ray_Init and one shot after each move of an object of about n polygons:
/// the grid as a polygon object, or a cube generator (its mesh is its
/// cache, which a move must keep, with its hierarchy).
void RayInitAfterMove(benchmark::State& state, int64_t n, bool generator) {
  DropToolScene();  // one host at a time
  RayScene& s = SharedRayScene(n);
  host::Host h;
  hostapi::SetTable(h.table());
  HNode* o = nullptr;
  HVec3 start = s.eye, dir = s.dirs.front();
  if (generator) {
    o = Obj_New(hostapi::HostObj_Cube);
    const int32_t segments = static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(s.polygons.size()) / 6)));
    for (const int32_t key : {1102, 1103, 1104}) Cfg_SetInt(Node_GetSettings(o), key, segments);
    Node_Message(o, 5, nullptr);
    start = {30, 1000, -20};
    dir = {0.01, -1, 0.02};
  } else {
    o = Obj_New(hostapi::HostObj_Polygon);
    host::views::setPolygonObject(o, s.points, s.polygons);
  }
  HRayCollider* r = Ray_New();
  size_t hits = 0;
  hits += Ray_Init(r, o, 1) && Ray_Shoot(r, start, dir, 2e7, 0);
  const uint64_t builds = host::state().rayMeshBuilds;
  bool moved = false;
  for (auto _ : state) {
    HMat m = Obj_GetGlobalMatrix(o);
    moved = !moved;
    m.off.y += moved ? 1e-3 : -1e-3;
    Obj_SetGlobalMatrix(o, &m);
    const auto t0 = std::chrono::steady_clock::now();
    hits += Ray_Init(r, o, 1) && Ray_Shoot(r, start, dir, 2e7, 0);
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  if (hits != static_cast<size_t>(state.iterations()) + 1) state.SkipWithError("a ray missed the object");
  state.counters["hierarchies_per_move"] =
      static_cast<double>(host::state().rayMeshBuilds - builds) / static_cast<double>(state.iterations());
  state.counters["polygons"] = static_cast<double>(Obj_ElementCount(generator ? Obj_GetCache(o) : o, 5604));
  Ray_Free(&r);
  Node_FreeAndClear(&o);
  hostapi::SetTable(nullptr);
}

const bool g_registered = [] {
  for (const int64_t points : kGridPoints) {
    const std::string size = "/polygons:" + std::to_string(Polygons(points));
    benchmark::RegisterBenchmark(("GroundHover" + size).c_str(), [points](benchmark::State& s) {
      Hover(s, CubeRow(), points);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("SurfaceHover" + size).c_str(), [points](benchmark::State& s) {
      Hover(s, SurfaceCubeRow(), points);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("SurfaceHoverAfterChange" + size).c_str(), [points](benchmark::State& s) {
      HoverAfterChange(s, points);
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark(("SurfaceHoverAfterMove" + size).c_str(), [points](benchmark::State& s) {
      HoverAfterMove(s, SurfaceCubeRow(), points, false);
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark(("SurfaceHoverAfterMoveWithPointerOut" + size).c_str(), [points](benchmark::State& s) {
      HoverAfterMove(s, SurfaceCubeRow(), points, true);
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
    for (const bool combined : {true, false})
      benchmark::RegisterBenchmark(
          ((combined ? "SurfaceHoverCombined" : "SurfaceHoverNotCombined") + size).c_str(),
          [points, combined](benchmark::State& s) { HoverOverCombined(s, points, combined); })
          ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("GroundHoverAfterMove" + size).c_str(), [points](benchmark::State& s) {
      HoverAfterMove(s, CubeRow(), points, false);
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark(("RayEveryPolygon" + size).c_str(), [points](benchmark::State& s) {
      RayEveryPolygon(s, points);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("RayFirstShoot" + size).c_str(), [points](benchmark::State& s) {
      RayFirstShoot(s, points);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("RayShoot" + size).c_str(), [points](benchmark::State& s) {
      RayShoot(s, points);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("RayFits" + size).c_str(), [points](benchmark::State& s) {
      RayFits(s, points);
    })->Unit(benchmark::kMillisecond);
    for (const bool generator : {false, true})
      benchmark::RegisterBenchmark(
          ("RayInitAfterMove/" + std::string(generator ? "generator" : "polygon-object") + size).c_str(),
          [points, generator](benchmark::State& s) { RayInitAfterMove(s, points, generator); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(10);
  }
  return true;
}();

}  // namespace
}  // namespace mvbench
