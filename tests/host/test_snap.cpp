// Snapping and picking: each snap mode and the priority between them, the
// radius filter, the hit record, visibility through the pick buffer, the
// pick list and the ray collider.
#include <gtest/gtest.h>

#include <cmath>

#include "host/views.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "snap/snapengine.h"
#include "hostapi/values.h"
#include "support/host_fixture.h"

namespace {

constexpr int32_t kElementPolygons = 5604;

class Snapping : public mvtest::HostFixture {
 protected:
  Snapping() {
    doc_ = host_.document();
    top_ = host::handleOf<HView>(host::docOf(doc_).views.at(1));  // kind 6, 0.5 px per unit
    persp_ = host::handleOf<HView>(host::docOf(doc_).views.at(0));
    engine_ = Snap_New();
  }
  ~Snapping() override { Snap_FreeAndClear(&engine_); }

  /// A square of 100 units at y = 0, its corners at x, z in {0, 100}.
  HNode* addSquare(HVec3 at = {0, 0, 0}) {
    HNode* o = Obj_New(hostapi::HostObj_Polygon);
    host::views::setPolygonObject(
        o, {{at.x, at.y, at.z}, {at.x, at.y, at.z + 100}, {at.x + 100, at.y, at.z + 100}, {at.x + 100, at.y, at.z}},
        {{0, 1, 2, 3}});
    Doc_AddObject(doc_, o, nullptr, nullptr, 0);
    return o;
  }

  void onlyModes(std::initializer_list<int32_t> modes) {
    for (int32_t m : {hostapi::SnapMode_Vertex, hostapi::SnapMode_Midpoint, hostapi::SnapMode_Edge,
                      hostapi::SnapMode_Polygon, hostapi::SnapMode_Workplane, hostapi::SnapMode_GridPoint,
                      hostapi::SnapMode_GridLine, hostapi::SnapMode_Guide})
      Snap_SwitchMode(false, doc_, m);
    for (int32_t m : modes) Snap_SwitchMode(true, doc_, m);
  }

  bool snap(HView* v, HVec3 p, HSnapHit& hit) {
    EXPECT_TRUE(Snap_Init(engine_, doc_, v, 0));
    hit = HSnapHit{};
    hit.component = -1;
    hit.mode = -1;
    return Snap_SnapPoint(engine_, p, &hit, 0);
  }

  HDoc* doc_;
  HView* top_;
  HView* persp_;
  HSnapEngine* engine_ = nullptr;
};

void expectVec(HVec3 a, HVec3 b, double tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

struct ModeCase {
  const char* name;
  std::vector<int32_t> modes;
  HVec3 query;
  int32_t mode;     ///< -1: no hit
  HVec3 position;
  int32_t component;
  bool targetIsSquare;
};

TEST_F(Snapping, EachModeAndThePriorityBetweenThem) {
  HNode* square = addSquare();
  // A line guide along Z through x = -300.
  HNode* guide = Obj_New(hostapi::HostObj_Guide);
  HMat g = host::identityMatrix();
  g.off = {-300, 0, 0};
  Obj_SetGlobalMatrix(guide, &g);
  Doc_AddObject(doc_, guide, nullptr, nullptr, 0);

  // The grid follows the view's own spacing while 1081 is 1: lines every 50.
  host::Container& vp = host::viewOf(top_).params.c();
  vp.set(hostapi::ViewParam_GridOverride, int32_t{1});
  vp.set(hostapi::ViewParam_GridSpacing, 50.0);

  using namespace hostapi;
  const std::vector<int32_t> all = {SnapMode_Vertex, SnapMode_Midpoint, SnapMode_Edge, SnapMode_Polygon,
                                    SnapMode_Workplane, SnapMode_Guide};
  const std::vector<int32_t> withGrid = {SnapMode_Vertex, SnapMode_Midpoint, SnapMode_Edge, SnapMode_Polygon,
                                         SnapMode_Workplane, SnapMode_GridPoint, SnapMode_GridLine};
  // In the top view 1 unit = 0.5 px; the snap radius is 10 px = 20 units.
  const ModeCase cases[] = {
      // one mode at a time
      {"vertex", {SnapMode_Vertex}, {104, 50, 4}, SnapMode_Vertex, {100, 0, 0}, 3, true},
      {"midpoint", {SnapMode_Midpoint}, {52, 0, 6}, SnapMode_Midpoint, {50, 0, 0}, 3, true},
      {"edge", {SnapMode_Edge}, {30, 0, 6}, SnapMode_Edge, {30, 0, 0}, 3, true},
      {"polygon", {SnapMode_Polygon}, {30, 0, 40}, SnapMode_Polygon, {30, 0, 40}, 0, true},
      {"workplane", {SnapMode_Workplane}, {500, 0, 500}, SnapMode_Workplane, {500, 0, 500}, -1, false},
      {"grid point", {SnapMode_Workplane, SnapMode_GridPoint}, {208, 0, 292}, SnapMode_GridPoint, {200, 0, 300}, -1,
       false},
      {"grid line", {SnapMode_Workplane, SnapMode_GridLine}, {260, 0, 306}, SnapMode_GridLine, {260, 0, 300}, -1,
       false},
      // Grid points and lines are sub-modes of the workplane mode: with it
      // off (as a tool suspends it for a height) they give no hit.
      {"grid point without the workplane mode", {SnapMode_GridPoint}, {208, 0, 292}, -1, {}, -1, false},
      {"grid line without the workplane mode", {SnapMode_GridLine}, {260, 0, 306}, -1, {}, -1, false},
      {"grid points and lines without the workplane mode, the vertex still",
       {SnapMode_Vertex, SnapMode_GridPoint, SnapMode_GridLine},
       {104, 0, 6},
       SnapMode_Vertex,
       {100, 0, 0},
       3,
       true},
      {"guide", {SnapMode_Guide}, {-292, 0, 40}, SnapMode_Guide, {-300, 0, 40}, -1, false},
      {"switched modes without hits", {SnapMode_Intersection, SnapMode_Axis}, {0, 0, 0}, -1, {}, -1, false},
      // priority: point-like over edge-like over polygon over workplane
      {"vertex wins", all, {104, 0, 6}, SnapMode_Vertex, {100, 0, 0}, 3, true},
      {"midpoint wins over the edge", all, {52, 0, 6}, SnapMode_Midpoint, {50, 0, 0}, 3, true},
      {"edge wins over the polygon", all, {30, 0, 6}, SnapMode_Edge, {30, 0, 0}, 3, true},
      {"polygon wins over the workplane", all, {30, 0, 40}, SnapMode_Polygon, {30, 0, 40}, 0, true},
      {"workplane off the objects", all, {500, 0, 500}, SnapMode_Workplane, {500, 0, 500}, -1, false},
      {"grid line wins over the polygon", withGrid, {54, 0, 25}, SnapMode_GridLine, {50, 0, 25}, -1, false},
      {"grid point ranks with vertices", withGrid, {196, 0, 204}, SnapMode_GridPoint, {200, 0, 200}, -1, false},
      {"outside the radius", {SnapMode_Vertex}, {125, 0, 0}, -1, {}, -1, false},
  };
  for (const ModeCase& c : cases) {
    onlyModes({});
    for (int32_t m : c.modes) Snap_SwitchMode(true, doc_, m);
    HSnapHit hit;
    const bool found = snap(top_, c.query, hit);
    if (c.mode == -1) {
      EXPECT_FALSE(found) << c.name;
      continue;
    }
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(hit.mode, c.mode) << c.name;
    expectVec(hit.matrix.off, c.position, 1e-6, c.name);
    EXPECT_EQ(hit.component, c.component) << c.name;
    EXPECT_EQ(hit.target == square, c.targetIsSquare) << c.name;
    expectVec(hit.alternative, hit.matrix.off, 0, c.name);
    const HVec3 d = hit.displacement;
    expectVec({c.query.x + d.x, c.query.y + d.y, c.query.z + d.z}, hit.matrix.off, 1e-9, c.name);
  }
}

TEST_F(Snapping, TheRadiusFiltersInPixels) {
  addSquare();
  onlyModes({hostapi::SnapMode_Vertex});
  HSnapHit hit;
  EXPECT_FALSE(snap(top_, {124, 0, 0}, hit));  // 12 px
  hostapi::Settings s;
  Snap_CopySettings(doc_, -1, s.get());
  Cfg_SetFloat(s.get(), hostapi::SnapSetting_Radius, 15.0);
  Snap_StoreSettings(doc_, s.get(), -1);
  EXPECT_TRUE(snap(top_, {124, 0, 0}, hit));
  EXPECT_FALSE(snap(top_, {131, 0, 0}, hit));  // 15.5 px
  Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
  EXPECT_FALSE(snap(top_, {124, 0, 0}, hit));  // the master switch is off
}

TEST_F(Snapping, WithinAClassTheNearerPixelThenTheNearerDepthWins) {
  addSquare();
  HNode* below = addSquare({0, -300, 0});  // the same pixels in the top view, farther away
  hostapi::Settings s;
  Snap_CopySettings(doc_, -1, s.get());
  Cfg_SetFloat(s.get(), hostapi::SnapSetting_Radius, 40.0);
  Snap_StoreSettings(doc_, s.get(), -1);
  onlyModes({hostapi::SnapMode_Vertex});
  HSnapHit hit;
  ASSERT_TRUE(snap(top_, {40, 0, 10}, hit));
  expectVec(hit.matrix.off, {0, 0, 0}, 0, "nearer pixel");
  ASSERT_TRUE(snap(top_, {60, 0, 10}, hit));
  expectVec(hit.matrix.off, {100, 0, 0}, 0, "nearer pixel");
  EXPECT_NE(hit.target, below);
  // The same pixels: the nearer depth wins, whatever the tree order.
  Node_Remove(below);
  Doc_AddObject(doc_, below, nullptr, nullptr, 0);
  ASSERT_TRUE(snap(top_, {60, 0, 10}, hit));
  EXPECT_NE(hit.target, below);
}

TEST_F(Snapping, PolygonHitsCarryTheFaceNormalAndTheCacheAsTarget) {
  HNode* cube = Obj_New(hostapi::HostObj_Cube);  // 200 units, centred at the origin
  Doc_AddObject(doc_, cube, nullptr, nullptr, 0);
  onlyModes({hostapi::SnapMode_Polygon});
  HSnapHit hit;
  // From the perspective camera the cursor ray through (30, 100, -20) meets the top first.
  ASSERT_TRUE(snap(persp_, {30, 100, -20}, hit));
  EXPECT_EQ(hit.mode, hostapi::SnapMode_Polygon);
  expectVec(hit.matrix.off, {30, 100, -20}, 1e-6, "hit");
  expectVec(hit.matrix.v2, {0, 1, 0}, 1e-12, "normal");
  EXPECT_EQ(hit.target, Obj_GetCache(cube));
  EXPECT_EQ(Obj_ElementCount(hit.target, kElementPolygons), 6);
  // The vertices of a generator come from its cache as well.
  onlyModes({hostapi::SnapMode_Vertex});
  ASSERT_TRUE(snap(persp_, {-100, 100, -100}, hit));
  EXPECT_EQ(hit.target, Obj_GetCache(cube));
  expectVec(hit.matrix.off, {-100, 100, -100}, 1e-9, "corner");
  expectVec(hit.matrix.v2, {0, 1, 0}, 0, "identity axes");
}

TEST_F(Snapping, TheIndexFollowsChangesOfTheSceneAndTheView) {
  HNode* square = addSquare();
  onlyModes({hostapi::SnapMode_Vertex});
  HSnapHit hit;
  ASSERT_TRUE(snap(top_, {100, 0, 100}, hit));
  // Move the object: the old corner no longer snaps, the new one does.
  HMat m = host::identityMatrix();
  m.off = {1000, 0, 0};
  Obj_SetGlobalMatrix(square, &m);
  EXPECT_FALSE(snap(top_, {100, 0, 100}, hit));
  ASSERT_TRUE(snap(top_, {1100, 0, 100}, hit));
  // Change its points.
  host::views::setPolygonObject(square, {{0, 0, 0}, {0, 0, 50}, {50, 0, 50}}, {{0, 1, 2, 2}});
  ASSERT_TRUE(snap(top_, {1050, 0, 50}, hit));
  EXPECT_EQ(hit.component, 2);
  // Change the view: a front view sees the same point elsewhere.
  host::views::setKind(top_, 4);
  ASSERT_TRUE(snap(top_, {1050, 0, -500}, hit));  // same x, y: same pixel in a front view
  // Freed objects are gone.
  Node_Remove(square);
  Node_FreeAndClear(&square);
  EXPECT_FALSE(snap(top_, {1050, 0, 50}, hit));
}

TEST_F(Snapping, AFaceReachingFarBeyondTheViewIsStillFoundUnderTheCursor) {
  // The eye at the origin looking along +z; triangles 100 units ahead whose
  // screen boxes end further out than a cell number can count (a ground
  // face of astronomical size): the cursor over them still meets them.
  host::views::setCamera(persp_, HMat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  onlyModes({hostapi::SnapMode_Polygon});
  struct Case {
    const char* what;
    std::vector<HVec3> points;
  };
  const std::vector<Case> cases = {
      {"reaching out to the right", {{-10, -10, 100}, {1e12, -10, 100}, {-10, 1e12, 100}}},
      {"reaching out on both sides", {{-1e12, -10, 100}, {1e12, -10, 100}, {0, 1e12, 100}}},
      {"reaching out upward and downward", {{-10, -1e12, 100}, {10, -1e12, 100}, {0, 1e12, 100}}},
  };
  for (const Case& c : cases) {
    HNode* o = Obj_New(hostapi::HostObj_Polygon);
    host::views::setPolygonObject(o, std::vector<HVec3>(c.points), {{0, 1, 2, 2}});
    Doc_AddObject(doc_, o, nullptr, nullptr, 0);
    HSnapHit hit;
    EXPECT_TRUE(snap(persp_, {0, 0, 100}, hit)) << c.what;
    EXPECT_EQ(hit.mode, hostapi::SnapMode_Polygon) << c.what;
    expectVec(hit.matrix.off, {0, 0, 100}, 1e-6, c.what);
    Node_Remove(o);
    Node_FreeAndClear(&o);
  }
}

TEST_F(Snapping, AnUninitialisedEngineOrMissingPiecesFindNothing) {
  addSquare();
  HSnapHit hit{};
  EXPECT_FALSE(Snap_SnapPoint(engine_, {100, 0, 0}, &hit, 0));
  EXPECT_FALSE(Snap_Init(engine_, nullptr, top_, 0));
  EXPECT_TRUE(Snap_Init(engine_, doc_, top_, 0));
  EXPECT_FALSE(Snap_SnapPoint(engine_, {NAN, 0, 0}, &hit, 0));
  EXPECT_TRUE(Snap_Call40(engine_, doc_, &hit.matrix, 0));
  EXPECT_TRUE(Snap_Call48(engine_));
  Snap_SetWorkPlaneMode(top_, 1);
  EXPECT_EQ(host::views::workPlaneMode(top_), 1);
}

TEST_F(Snapping, AVertexHiddenBehindABoxIsRejectedByThePickBuffer) {
  HNode* marker = addSquare({0, -50, 150});  // behind the cube, seen from the perspective eye
  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  Doc_AddObject(doc_, cube, nullptr, nullptr, 0);

  auto query304 = [&](HNode* o, HVec3 p, int32_t& x, int32_t& y) {
    HPickBuffer* b = ViewBuf_New();
    EXPECT_NE(b, nullptr);
    int32_t l, t, r, bo;
    View_PixelFrame(persp_, &l, &t, &r, &bo);
    EXPECT_TRUE(ViewBuf_Render(b, r - l + 1, bo - t + 1, persp_, o, 15, 1, 0));
    ViewBuf_SetMode(b, 10);
    const HVec3 s = View_WorldToScreen(persp_, p);
    x = static_cast<int32_t>(s.x) + 3;
    y = static_cast<int32_t>(s.y) - 2;
    const bool found = ViewBuf_Call304(b, o, &x, &y, 10, 0, 0, 0) != nullptr;
    ViewBuf_SetLine(b, x, y, 1);
    ViewBuf_FreeAndClear(&b);
    EXPECT_EQ(b, nullptr);
    return found;
  };
  int32_t x = 0, y = 0;
  EXPECT_FALSE(query304(marker, {0, -50, 150}, x, y));
  // The cube's own near corner is visible, and the query moves to its pixel.
  HNode* cache = Obj_GetCache(cube);
  ASSERT_TRUE(query304(cache, {-100, 100, -100}, x, y));
  const HVec3 corner = View_WorldToScreen(persp_, {-100, 100, -100});
  EXPECT_EQ(x, std::lround(corner.x));
  EXPECT_EQ(y, std::lround(corner.y));
  // Without the cube in the way the marker's corner is visible.
  Node_Remove(cube);
  Node_FreeAndClear(&cube);
  EXPECT_TRUE(query304(marker, {0, -50, 150}, x, y));
}

TEST_F(Snapping, EdgeQueriesOfThePickBufferFindTheEdgeUnderTheCursor) {
  HNode* square = addSquare();
  HPickBuffer* b = ViewBuf_New();
  ASSERT_TRUE(ViewBuf_Render(b, 800, 600, top_, square, 15, 1, 0));
  const HVec3 s = View_WorldToScreen(top_, {50, 0, 0});
  int32_t x = static_cast<int32_t>(s.x), y = static_cast<int32_t>(s.y) + 4;
  EXPECT_NE(ViewBuf_Call320(b, square, &x, &y, 10, 0, 0, 0), nullptr);
  EXPECT_EQ(y, std::lround(s.y));
  int32_t fx = static_cast<int32_t>(s.x), fy = static_cast<int32_t>(s.y) + 30;
  EXPECT_EQ(ViewBuf_Call320(b, square, &fx, &fy, 10, 0, 0, 0), nullptr);
  ViewBuf_FreeAndClear(&b);
}

TEST_F(Snapping, ThePickListSortsObjectsByDepth) {
  HNode* nearCube = Obj_New(hostapi::HostObj_Cube);
  HNode* farCube = Obj_New(hostapi::HostObj_Cube);
  HMat m = host::identityMatrix();
  m.off = {0, 0, 1000};
  Obj_SetGlobalMatrix(farCube, &m);
  Doc_AddObject(doc_, farCube, nullptr, nullptr, 0);
  Doc_AddObject(doc_, nearCube, nullptr, nullptr, 0);
  host::views::setKind(persp_, 4);  // a front view: both on one line of sight
  HPickList* l = Pick_NewList();
  ASSERT_TRUE(Pick_AtPixel(l, doc_, persp_, 400, 300, 0));
  ASSERT_EQ(Pick_Count(l), 2);
  EXPECT_EQ(Pick_GetObject(l, 0), nearCube);
  EXPECT_EQ(Pick_GetObject(l, 1), farCube);
  EXPECT_LT(Pick_GetDepth(l, 0), Pick_GetDepth(l, 1));
  EXPECT_EQ(Pick_GetObject(l, 2), nullptr);
  ASSERT_TRUE(Pick_AtPixel(l, doc_, persp_, 5, 5, 0));
  EXPECT_EQ(Pick_Count(l), 0);
  Pick_FreeList(&l);
}

TEST_F(Snapping, TheRayColliderHitsACubeFaceWithItsNormal) {
  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  HRayCollider* r = Ray_New();
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(Ray_Init(r, cube, 1));
  ASSERT_TRUE(Ray_Shoot(r, {20, 30, -500}, {0, 0, 2}, 2e7, 0));
  HRayHit hit{};
  ASSERT_TRUE(Ray_NearestHit(r, &hit));
  expectVec(hit.point, {20, 30, -100}, 1e-9, "point");
  expectVec(hit.normal, {0, 0, -1}, 1e-12, "normal");
  EXPECT_NEAR(hit.distance, 400.0, 1e-9);
  HNode* cache = Obj_GetCache(cube);
  const HPolygon* polys = static_cast<const HPolygon*>(Obj_ElementDataRead(cache, kElementPolygons));
  ASSERT_NE(polys, nullptr);
  const HVec3* pts = static_cast<const HVec3*>(Obj_ElementDataRead(cache, 5600));
  EXPECT_NEAR(pts[polys[hit.polygon].a].z, -100.0, 1e-9);
  // Too short a ray, or one pointing away, hits nothing.
  EXPECT_FALSE(Ray_Shoot(r, {20, 30, -500}, {0, 0, 1}, 300, 0));
  EXPECT_FALSE(Ray_NearestHit(r, &hit));
  EXPECT_FALSE(Ray_Shoot(r, {20, 30, -500}, {0, 0, -1}, 2e7, 0));
  Ray_Free(&r);
  Node_FreeAndClear(&cube);
}

}  // namespace
