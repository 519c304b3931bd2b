// The snap index kept up to date piece by piece against the reference index
// made from nothing after every change: over a scripted series of scene and
// view changes, every query of a sweep over two views answers the same hit
// (found or not, mode, target, component, position, alternative,
// displacement, frame) from both. The incremental index is built with its
// work split over several threads, the reference on one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geom/mesh.h"
#include "host/objectparams.h"
#include "host/views.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "snap/snapengine.h"
#include "support/host_fixture.h"

namespace {

using host::snap::IndexOptions;

constexpr int32_t kElementPoints = 5600;

const int32_t kAllModes[] = {hostapi::SnapMode_Vertex,    hostapi::SnapMode_Midpoint,  hostapi::SnapMode_Edge,
                             hostapi::SnapMode_Polygon,   hostapi::SnapMode_Workplane, hostapi::SnapMode_GridPoint,
                             hostapi::SnapMode_GridLine,  hostapi::SnapMode_Guide};

/// A grid of side x side points at height y, centred on (cx, cz), with its quads.
void fillGrid(HNode* o, int32_t side, double extent, double cx, double y, double cz) {
  std::vector<HVec3> points;
  const double step = extent / (side - 1);
  for (int32_t i = 0; i < side; ++i)
    for (int32_t j = 0; j < side; ++j) points.push_back({cx - extent / 2 + i * step, y, cz - extent / 2 + j * step});
  std::vector<HPolygon> polys;
  for (int32_t i = 0; i + 1 < side; ++i)
    for (int32_t j = 0; j + 1 < side; ++j) {
      const int32_t a = i * side + j;
      polys.push_back({a, a + 1, a + side + 1, a + side});
    }
  host::views::setPolygonObject(o, std::move(points), std::move(polys));
}

/// A box of eight points and six quads centred on c.
void fillBox(HNode* o, HVec3 c, double h) {
  host::views::setPolygonObject(o,
                                {{c.x - h, c.y - h, c.z - h}, {c.x + h, c.y - h, c.z - h}, {c.x + h, c.y + h, c.z - h},
                                 {c.x - h, c.y + h, c.z - h}, {c.x - h, c.y - h, c.z + h}, {c.x + h, c.y - h, c.z + h},
                                 {c.x + h, c.y + h, c.z + h}, {c.x - h, c.y + h, c.z + h}},
                                {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
}

/// Puts the object's origin at t (axes as the identity's).
void place(HNode* o, HVec3 t) {
  const HMat m{t, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Obj_SetGlobalMatrix(o, &m);
}

HMat lookAt(HVec3 eye, HVec3 target) {
  auto sub = [](HVec3 a, HVec3 b) { return HVec3{a.x - b.x, a.y - b.y, a.z - b.z}; };
  auto unit = [](HVec3 a) {
    const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return HVec3{a.x / l, a.y / l, a.z / l};
  };
  auto cross = [](HVec3 a, HVec3 b) {
    return HVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  const HVec3 z = unit(sub(target, eye));
  const HVec3 x = unit(cross({0, 1, 0}, z));
  return HMat{eye, x, cross(z, x), z};
}

class SnapIndex : public mvtest::HostFixture {
 protected:
  SnapIndex() {
    doc_ = host_.document();
    persp_ = host::handleOf<HView>(host::docOf(doc_).views.at(0));
    top_ = host::handleOf<HView>(host::docOf(doc_).views.at(1));
    engine_ = Snap_New();
    saved_ = host::snap::indexOptions();
  }
  ~SnapIndex() override {
    host::snap::setIndexOptions(saved_);
    Snap_FreeAndClear(&engine_);
  }

  HNode* add(HNode* o, HNode* parent = nullptr) {
    Doc_AddObject(doc_, o, parent, nullptr, 0);
    return o;
  }
  HNode* newPolygon() { return Obj_New(hostapi::HostObj_Polygon); }

  void modes(std::initializer_list<int32_t> on) {
    for (int32_t m : kAllModes) Snap_SwitchMode(false, doc_, m);
    for (int32_t m : on) Snap_SwitchMode(true, doc_, m);
  }

  /// The cursor positions of a sweep: a pixel lattice over the view, and
  /// the projections of every fifth point of every object's mesh (exact
  /// vertex hits and ties between objects).
  std::vector<HVec3> queries(HView* v) {
    int32_t w = 0, h = 0;
    host::views::size(v, w, h);
    std::vector<HVec3> out;
    for (int32_t y = 3; y < h; y += 29)
      for (int32_t x = 5; x < w; x += 37) out.push_back(host::views::screenToWorld(v, {double(x), double(y), 400}));
    host::forEachNode(&host::docOf(doc_), [&](host::NodeBody* n) {
      host::MeshRef ref;
      if (n->cls != host::NodeClass::Object || !host::objectMesh(n, ref)) return;
      for (size_t i = 0; i < ref.points->size(); i += 5) {
        const HVec3 p = (*ref.points)[i];
        const HMat& m = ref.world;
        out.push_back({m.off.x + m.v1.x * p.x + m.v2.x * p.y + m.v3.x * p.z,
                       m.off.y + m.v1.y * p.x + m.v2.y * p.y + m.v3.y * p.z,
                       m.off.z + m.v1.z * p.x + m.v2.z * p.y + m.v3.z * p.z});
      }
    });
    return out;
  }

  struct Answer {
    bool found = false;
    HSnapHit hit{};
  };

  std::vector<Answer> sweep(HView* v, const std::vector<HVec3>& points, const IndexOptions& options) {
    host::snap::setIndexOptions(options);
    EXPECT_TRUE(Snap_Init(engine_, doc_, v, 0));
    std::vector<Answer> out;
    for (const HVec3& p : points) {
      Answer a;
      std::memset(&a.hit, 0, sizeof a.hit);
      a.hit.component = -1;
      a.hit.mode = -1;
      a.found = Snap_SnapPoint(engine_, p, &a.hit, 0);
      out.push_back(a);
    }
    return out;
  }

  static std::string describe(const Answer& a) {
    std::ostringstream s;
    s.precision(17);
    if (!a.found) return "nothing";
    s << "mode " << a.hit.mode << " component " << a.hit.component << " target " << a.hit.target << " at ("
      << a.hit.matrix.off.x << ", " << a.hit.matrix.off.y << ", " << a.hit.matrix.off.z << ")";
    return s.str();
  }

  /// Both views: the incremental index (split over 4 threads from 48
  /// elements) answers every query as the reference does. Answers the hits
  /// found, so that a step can check it looked at something.
  size_t expectSame(const std::string& step) {
    size_t hits = 0;
    for (HView* v : {persp_, top_}) {
      const std::vector<HVec3> points = queries(v);
      const std::vector<Answer> got = sweep(v, points, IndexOptions{true, 48, 4});
      const std::vector<Answer> want = sweep(v, points, IndexOptions{false, SIZE_MAX, 1});
      EXPECT_EQ(got.size(), want.size());
      size_t wrong = 0;
      for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
        const bool same = got[i].found == want[i].found &&
                          (!got[i].found || std::memcmp(&got[i].hit, &want[i].hit, sizeof(HSnapHit)) == 0);
        if (got[i].found) ++hits;
        if (!same && wrong++ < 3)
          ADD_FAILURE() << step << (v == persp_ ? ", perspective" : ", top") << ", query " << i << ": incremental "
                        << describe(got[i]) << ", reference " << describe(want[i]);
      }
      EXPECT_EQ(wrong, 0u) << step;
    }
    return hits;
  }

  HDoc* doc_;
  HView* persp_;
  HView* top_;
  HSnapEngine* engine_ = nullptr;
  IndexOptions saved_;
};

TEST_F(SnapIndex, IncrementalUpdatesAnswerAsAFullRebuildThroughAScriptOfChanges) {
  // The scene: a ground grid, a box, a cube generator, a null with a box
  // under it, and an instance of the first box.
  HNode* ground = add(newPolygon());
  fillGrid(ground, 30, 900, 0, 0, 0);
  HNode* box = add(newPolygon());
  fillBox(box, {100, 50, 100}, 50);
  HNode* cube = add(Obj_New(hostapi::HostObj_Cube));
  place(cube, {-200, 100, 0});
  HNode* parent = add(Obj_New(hostapi::HostObj_Null));
  HNode* child = add(newPolygon(), parent);
  fillBox(child, {0, 30, -200}, 30);
  HNode* instance = add(Obj_New(hostapi::HostObj_Instance));
  host::objectOf(instance).params.c().set(1001, host::LinkValue{host::objectOf(box).uid, &host::docOf(doc_)});
  host::touch(&host::objectOf(instance));
  place(instance, {250, 0, -250});

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  HNode* removed = nullptr;
  HNode* late = nullptr;
  const std::vector<Step> script = {
      {"the first sweep", [] {}},
      {"vertices only", [&] { modes({hostapi::SnapMode_Vertex}); }},
      {"a small box added", [&] {
         late = add(newPolygon());
         fillBox(late, {0, 10, 0}, 10);
       }},
      {"edges and midpoints switched on after it", [&] {
         modes({hostapi::SnapMode_Vertex, hostapi::SnapMode_Edge, hostapi::SnapMode_Midpoint});
       }},
      {"the box moved", [&] { place(box, {20, 0, -30}); }},
      {"the parent null moved (its child's world points change)",
       [&] { place(parent, {-40, 25, 60}); }},
      {"the camera moved", [&] { host::views::setCamera(persp_, lookAt({300, 500, -900}, {0, 0, 0})); }},
      {"polygons only", [&] { modes({hostapi::SnapMode_Polygon, hostapi::SnapMode_Workplane}); }},
      {"ground points written through the element data", [&] {
         auto* p = static_cast<HVec3*>(Obj_ElementData(ground, kElementPoints));
         for (int32_t i = 0; i < 30 * 30; i += 7) p[i].y += 15.0 + (i % 5);
       }},
      {"the default modes", [&] {
         modes({hostapi::SnapMode_Vertex, hostapi::SnapMode_Edge, hostapi::SnapMode_Polygon,
                hostapi::SnapMode_Midpoint, hostapi::SnapMode_Workplane});
       }},
      {"the box's polygons rewired, the counts kept", [&] {
         host::NodeBody& b = host::objectOf(box);
         std::vector<HVec3> points = b.points;
         std::vector<HPolygon> polys = b.polygons;
         std::swap(polys[0].b, polys[0].d);
         polys[2] = {0, 1, 6, 6};  // a triangle across the box
         host::views::setPolygonObject(box, std::move(points), std::move(polys));
       }},
      {"the ground changed without a change of its mesh", [&] {
         Node_Message(ground, 5, nullptr);
         host::touch(&host::objectOf(ground));
       }},
      {"the cube generator resized", [&] {
         std::string error;
         ASSERT_TRUE(host::objectparams::set(cube, 1100, "120,60,90", &error)) << error;
       }},
      {"the instanced box moved (the instance follows its mesh)",
       [&] { place(box, {-60, 0, 10}); }},
      {"the small box taken out", [&] {
         Node_Remove(late);
         removed = late;
       }},
      {"the small box put back first in the tree", [&] {
         Doc_AddObject(doc_, removed, nullptr, nullptr, 0);
         removed = nullptr;
       }},
      {"the ground moved below the others", [&] {
         Node_Remove(ground);
         Doc_AddObject(doc_, ground, nullptr, nullptr, 0);
       }},
      {"the view resized", [&] { host::views::setSize(persp_, 640, 480); }},
      {"the camera close to the ground (edges cut by the near plane)",
       [&] { host::views::setCamera(persp_, lookAt({0, 40, -120}, {0, 0, 200})); }},
      {"the top view switched to an axonometric kind", [&] { host::views::setKind(top_, 8); }},
      {"grid points and lines with vertices", [&] {
         modes({hostapi::SnapMode_Vertex, hostapi::SnapMode_Workplane, hostapi::SnapMode_GridPoint,
                hostapi::SnapMode_GridLine, hostapi::SnapMode_Edge});
       }},
      {"a second ground added in the same place (ties between objects)", [&] {
         HNode* twin = add(newPolygon());
         fillGrid(twin, 30, 900, 0, 0, 0);
       }},
      {"the child's own points replaced with more of them", [&] { fillGrid(child, 12, 200, 0, 5, -200); }},
      {"everything on, the camera back", [&] {
         modes({hostapi::SnapMode_Vertex, hostapi::SnapMode_Edge, hostapi::SnapMode_Polygon,
                hostapi::SnapMode_Midpoint, hostapi::SnapMode_Workplane});
         host::views::setCamera(persp_, lookAt({0, 600, -1200}, {0, 0, 0}));
       }},
  };
  for (const Step& s : script) {
    s.change();
    const size_t hits = expectSame(s.what);
    EXPECT_GT(hits, 0u) << s.what << ": the sweep found nothing to compare";
  }
  if (removed) Node_FreeAndClear(&removed);
}

TEST_F(SnapIndex, EverySplitOfTheBuildOverThreadsAnswersAsOneThread) {
  // A jittered grid of quads and triangles at random heights, with one
  // polygon in eight reaching across the whole grid (an item then falls in
  // many cells and a chunk's pairs outgrow their first room), points
  // repeated exactly and a twin object in the same place (ties, which the
  // first candidate met wins), moved between sweeps (the moved object's
  // world points are made in the projection's pass).
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-9.0, 9.0), height(0.0, 120.0);
  constexpr int32_t kSide = 28;
  std::vector<HVec3> points;
  for (int32_t i = 0; i < kSide * kSide; ++i) {
    if (i % 9 == 8) points.push_back(points[static_cast<size_t>(i) / 2]);
    else points.push_back({(i % kSide - kSide / 2) * 22.0 + jitter(rng), height(rng), (i / kSide - kSide / 2) * 22.0 + jitter(rng)});
  }
  std::uniform_int_distribution<int32_t> anyPoint(0, kSide * kSide - 1);
  std::vector<HPolygon> polys;
  for (int32_t y = 0; y + 1 < kSide; ++y)
    for (int32_t x = 0; x + 1 < kSide; ++x) {
      const int32_t a = y * kSide + x, n = static_cast<int32_t>(polys.size());
      if (n % 8 == 7) polys.push_back({anyPoint(rng), anyPoint(rng), anyPoint(rng), anyPoint(rng)});
      else if (n % 3 == 0) polys.push_back({a, a + 1, a + kSide, a + kSide});
      else polys.push_back({a, a + 1, a + kSide + 1, a + kSide});
    }
  HNode* cloud = add(newPolygon());
  host::views::setPolygonObject(cloud, points, polys);
  HNode* twin = add(newPolygon());
  host::views::setPolygonObject(twin, points, polys);
  modes({hostapi::SnapMode_Vertex, hostapi::SnapMode_Edge, hostapi::SnapMode_Polygon, hostapi::SnapMode_Midpoint,
         hostapi::SnapMode_Workplane});

  struct Split {
    const char* what;
    IndexOptions options;
  };
  const Split splits[] = {
      {"many chunks, one thread", {true, 64, 1}},
      {"many chunks, two threads", {true, 64, 2}},
      {"uneven chunks, three threads", {true, 7, 3}},
      {"many chunks, eight threads", {true, 64, 8}},
  };
  const std::function<void()> moves[] = {
      [] {},
      [&] { place(cloud, {35.5, -12.25, 80.0}); },
      [&] { place(twin, {35.5, -12.25, 80.0}); },
      [&] { host::views::setCamera(persp_, lookAt({150, 700, -1300}, {0, 50, 0})); },
  };
  for (size_t m = 0; m < std::size(moves); ++m) {
    moves[m]();
    for (HView* v : {persp_, top_}) {
      const std::vector<HVec3> at = queries(v);
      const std::vector<Answer> want = sweep(v, at, IndexOptions{false, SIZE_MAX, 1});
      size_t found = 0;
      for (const Answer& a : want) found += a.found ? 1 : 0;
      EXPECT_GT(found, at.size() / 2) << "step " << m;
      for (const Split& split : splits) {
        // Both objects moved away (seen by one query) and back: the sweep
        // then meets data and parts made again under this split.
        host::snap::setIndexOptions(split.options);
        ASSERT_TRUE(Snap_Init(engine_, doc_, v, 0));
        const HMat mc = Obj_GetGlobalMatrix(cloud), mt = Obj_GetGlobalMatrix(twin);
        place(cloud, {1000, 0, 0});
        place(twin, {1000, 0, 0});
        HSnapHit away{};
        Snap_SnapPoint(engine_, at.front(), &away, 0);
        Obj_SetGlobalMatrix(cloud, &mc);
        Obj_SetGlobalMatrix(twin, &mt);
        const std::vector<Answer> got = sweep(v, at, split.options);
        ASSERT_EQ(got.size(), want.size());
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); ++i) {
          const bool same = got[i].found == want[i].found &&
                            (!got[i].found || std::memcmp(&got[i].hit, &want[i].hit, sizeof(HSnapHit)) == 0);
          if (!same && wrong++ < 3)
            ADD_FAILURE() << split.what << ", step " << m << (v == persp_ ? ", perspective" : ", top") << ", query "
                          << i << ": " << describe(got[i]) << ", one thread from nothing " << describe(want[i]);
        }
        EXPECT_EQ(wrong, 0u) << split.what << ", step " << m;
      }
    }
  }
}

TEST_F(SnapIndex, AChangeRemakesOnlyTheChangedObjectsPart) {
  HNode* ground = add(newPolygon());
  fillGrid(ground, 40, 900, 0, 0, 0);
  host::snap::setIndexOptions(IndexOptions{true, SIZE_MAX, 1});
  modes({hostapi::SnapMode_Vertex});
  ASSERT_TRUE(Snap_Init(engine_, doc_, persp_, 0));
  HSnapHit hit{};
  Snap_SnapPoint(engine_, {0, 0, 0}, &hit, 0);
  struct Case {
    const char* what;
    std::function<void()> change;
    uint64_t parts;  ///< object parts projected by the next query
  };
  HNode* box = nullptr;
  const std::vector<Case> cases = {
      {"nothing changed", [] {}, 0},
      {"a box added", [&] {
         box = add(newPolygon());
         fillBox(box, {0, 20, 0}, 20);
       }, 1},
      {"the box moved", [&] { place(box, {50, 0, 0}); }, 1},
      {"the camera moved", [&] { host::views::setCamera(persp_, lookAt({100, 500, -900}, {0, 0, 0})); }, 2},
      {"the box taken out", [&] { Node_Remove(box); }, 0},
  };
  for (const Case& c : cases) {
    c.change();
    host::snap::resetIndexStats();
    Snap_SnapPoint(engine_, {0, 0, 0}, &hit, 0);
    EXPECT_EQ(host::snap::indexStats().builds, c.parts) << c.what;
  }
  Node_FreeAndClear(&box);
}

// A build given a thread limit keeps to it: the threads that help the
// calling one are made as a build needs them and kept for the process, so
// the process's own thread count (its entries in /proc/self/task) shows
// how many a build used. Run in a process of its own, whose first index
// build is this one: a limit of three makes two helpers, a later build
// limited to two makes none more, one limited to five two more.
TEST_F(SnapIndex, ABuildKeepsToItsThreadLimit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto threads = [] {
    long n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
  };
  HNode* ground = add(newPolygon());
  fillGrid(ground, 120, 900, 0, 0, 0);
  modes({hostapi::SnapMode_Vertex});
  const auto build = [&](unsigned limit) {
    host::snap::setIndexOptions(IndexOptions{true, 64, limit});
    // Moved away and back: the ground's projected parts are made again.
    Snap_Init(engine_, doc_, persp_, 0);
    place(ground, {1, 0, 0});
    HSnapHit hit{};
    Snap_SnapPoint(engine_, {0, 0, 0}, &hit, 0);
    place(ground, {0, 0, 0});
    Snap_SnapPoint(engine_, {0, 0, 0}, &hit, 0);
  };
  EXPECT_EXIT(
      {
        const long before = threads();
        build(3);
        const long afterThree = threads();
        build(2);
        const long afterTwo = threads();
        build(5);
        const long afterFive = threads();
        std::fprintf(stderr, "threads %ld, %ld, %ld, %ld\n", before, afterThree, afterTwo, afterFive);
        const bool kept = afterThree == before + 2 && afterTwo == afterThree && afterFive == afterThree + 2;
        std::fflush(stderr);
        _exit(kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
