// Cursor snapping of the tool core against the host's real views, snap
// engine, view pick buffer and ray collider: the decision table of
// SnapCursorPoint, surface alignment, the fallback planes with the axis
// views and the upward ray, and the degenerate rays.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvhostids.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "support/host_fixture.h"

namespace {

// Tolerance for values computed without a trip through the view, such as unit axes and normals,
// and for points the tests expect exactly.
constexpr double kTol = 1e-9;
/// Points that went through the view's projection and back.
constexpr double kViewTol = 1e-6;

// Compares the three components separately, so a failure names the axis as well as the case label
// in `what`. The looser kViewTol is the default because most compared points went through a
// projection.
void ExpectNear(const Vector3& a, const Vector3& e, const std::string& what, double tol = kViewTol) {
  EXPECT_NEAR(a.x, e.x, tol) << what << " x";
  EXPECT_NEAR(a.y, e.y, tol) << what << " y";
  EXPECT_NEAR(a.z, e.z, tol) << what << " z";
}

// Guards the degenerate-ray tests: a division by a ray-plane dot product near zero would show up
// here as an infinity or NaN.
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The aggregate order of Matrix4x3 is offset first, then v1, v2, v3. The tests read a snap plane
// as v1 = x axis, v2 = normal, v3 = z axis, off = origin.
Matrix4x3 Axes(Vector3 a1, Vector3 a2, Vector3 a3, Vector3 off = {}) { return Matrix4x3{off, a1, a2, a3}; }

/// A camera at `eye` looking along +z, tilted about X by `pitch` (positive
/// looks up).
HMat CameraLookingAlongZ(const Vector3& eye, double pitch = 0.0) {
  // The third axis (0, sin p, cos p) is the viewing direction and (0, cos p, -sin p) is up. For p
  // = pi/6 the view direction is (0, 0.5, 0.866), so the central ray climbs 0.5 for each unit it
  // advances.
  const double c = std::cos(pitch), s = std::sin(pitch);
  return ToHost(Axes({1, 0, 0}, {0, c, -s}, {0, s, c}, eye));
}

/// What one SnapCursorPoint call wrote.
struct Snapped {
  Vector3 point;
  // -7 is a marker no call writes, so a test can tell an output that was never touched from one
  // set to 0.
  int32_t mode = -7;
  double mouseX = -7, mouseY = -7;
  Matrix4x3 snapPlane;
};

// Gives every test a perspective view, a live snap engine, a snap radius of 10 and plane mode XZ;
// the destructor frees the engine.
class SnappingTest : public mvtest::HostFixture {
 protected:
  SnappingTest() {
    host::views::setKind(view(), hostids::Projection_Perspective);
    engine_ = Snap_New();
    Cfg_SetInt(settings_.get(), ToolSnapRadius, 10);
    Cfg_SetInt(settings_.get(), ToolPlaneMode, PlaneModeXZ);
  }
  ~SnappingTest() override { Snap_FreeAndClear(&engine_); }

  HDoc* doc() { return host_.document(); }
  HView* view() { return host_.activeView(); }
  // The z of the result is the screen depth, which callers mostly ignore.
  Vector3 pixelOf(const Vector3& p) { return FromHost(host::views::worldToScreen(view(), ToHost(p))); }
  // Inverse of pixelOf at a chosen depth; two depths under one pixel give two points of that
  // pixel's cursor ray.
  Vector3 underCursor(double x, double y, double depth) {
    return FromHost(host::views::screenToWorld(view(), HVec3{x, y, depth}));
  }
  // Turns each listed mode on only if it equals `mode` and then turns the master switch on, so a
  // snap result can only come from that one kind of hit.
  void onlySnapMode(int32_t mode) {
    for (const int32_t m : {hostapi::SnapMode_Vertex, hostapi::SnapMode_Edge, hostapi::SnapMode_Polygon,
                            hostapi::SnapMode_Workplane, hostapi::SnapMode_GridPoint, hostapi::SnapMode_GridLine,
                            hostapi::SnapMode_Midpoint})
      Snap_SwitchMode(m == mode, doc(), m);
    Snap_SwitchMode(true, doc(), hostapi::SnapMode_Master);
  }
  // Points and polygons are moved into the host object before it joins the document. A polygon
  // whose last two indices repeat is a triangle.
  HNode* addPolygonObject(std::vector<HVec3> points, std::vector<HPolygon> polygons) {
    HNode* o = Obj_New(hostapi::HostObj_Polygon);
    host::views::setPolygonObject(o, std::move(points), std::move(polygons));
    Doc_AddObject(doc(), o, nullptr, nullptr, 0);
    return o;
  }
  HNode* addCube() {
    HNode* o = Obj_New(hostapi::HostObj_Cube);
    Doc_AddObject(doc(), o, nullptr, nullptr, 0);
    return o;
  }

  // Re-initialises the engine for the current document and view on every call, so a change of
  // scene or settings between calls is seen. The snap plane output is preset to
  // kUntouchedSnapPlane so a test can check whether SnapCursorPoint wrote it. The defaults are the
  // work-plane constraint, zero C, B and A, no plane pick and the identity plane.
  Snapped snapAt(double x, double y, int32_t constraint = ConstraintWorkPlane, Vector3 C = {}, Vector3 B = {},
                 Vector3 A = {}, int32_t planePickActive = 0, Matrix4x3 plane = Matrix4x3::Identity()) {
    Snap_Init(engine_, doc(), view(), 0);
    Snapped s;
    s.snapPlane = kUntouchedSnapPlane;
    s.point = tool_.SnapCursorPoint(doc(), settings_.get(), view(), engine_, x, y, plane, s.mode, constraint, C, B,
                                     A, planePickActive, s.snapPlane, s.mouseX, s.mouseY);
    return s;
  }
  Snapped snapAtPoint(const Vector3& p, int32_t constraint = ConstraintWorkPlane) {
    const Vector3 px = pixelOf(p);
    return snapAt(px.x, px.y, constraint);
  }
  /// Where the cursor lands with no snap hit: the floor y = 0 under it.
  Vector3 floorUnder(const Vector3& p) {
    // The identity plane with the work-plane constraint is the ground y = 0, which is where a
    // missed snap lands.
    const Vector3 px = pixelOf(p);
    return tool_.CursorOnWorkPlane(doc(), view(), px.x, px.y, Matrix4x3::Identity(), ConstraintWorkPlane, {}, {},
                                   {});
  }

  // Permuted axes and offset (-1, -2, -3): no hit frame or identity frame compared in these tests
  // equals it, so equality shows the output was left alone.
  const Matrix4x3 kUntouchedSnapPlane = Axes({0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, -2, -3});
  MVTOOL tool_;
  hostapi::Settings settings_;
  HSnapEngine* engine_ = nullptr;
};

// ===== ResetSnapResult ======================================================

TEST_F(SnappingTest, ResetSnapResultGivesTheInitialValues) {
  // Every field is given a non-initial value, so the reset must touch each one to pass. The target
  // is only a non-null address and is never dereferenced.
  SnapHit hit;
  hit.matrix = Axes({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 1});
  hit.target = reinterpret_cast<HNode*>(&hit);
  hit.component = 7;
  hit.mode = 440000115;
  hit.alternative = {1, 2, 3};
  hit.displacement = {4, 5, 6};
  // The reset works in place and returns the same object, which lets a call be chained.
  SnapHit& same = tool_.ResetSnapResult(hit);
  EXPECT_EQ(&same, &hit);
  EXPECT_EQ(hit.matrix, Matrix4x3::Identity());
  EXPECT_EQ(hit.target, nullptr);
  EXPECT_EQ(hit.component, -1);
  EXPECT_EQ(hit.mode, -1);
  EXPECT_EQ(hit.alternative, Vector3{});
  EXPECT_EQ(hit.displacement, Vector3{});
}

// ===== SnapCursorPoint: the decision table ==================================

/// The scene of the visibility rows: the camera at (0, 200, -1000) looks
/// along +z through a wall at z = 0 (x, y within +-150) at a triangle at
/// z = 300 whose first vertex and the left part of its first edge lie
/// behind the wall, the rest in the open.
class VisibilityTest : public SnappingTest {
 protected:
  VisibilityTest() {
    host::views::setCamera(view(), CameraLookingAlongZ({0, 200, -1000}));
    // The wall is a 300 by 300 square in the plane z = 0.
    addPolygonObject({{-150, -150, 0}, {150, -150, 0}, {150, 150, 0}, {-150, 150, 0}}, {{0, 1, 2, 3}});
    // The triangle's polygon repeats index 2, making a three-sided polygon at z = 300.
    addPolygonObject({ToHost(kHiddenVertex), ToHost(kOpenVertex), HVec3{0, 250, 300}}, {{0, 1, 2, 2}});
  }
  // From the eye (0, 200, -1000), a ray to a point at z = 300 crosses z = 0 at t = 1000/1300 ≈
  // 0.769. For (0, 50, 300) the crossing is (0, 84.6), inside the wall. For (400, 50, 300) it is x
  // = 307.7, outside. The edge points cross at x = 38.5 (hidden) and x = 269 (open).
  const Vector3 kHiddenVertex{0, 50, 300};
  const Vector3 kOpenVertex{400, 50, 300};
  const Vector3 kHiddenEdgePoint{50, 50, 300};
  const Vector3 kOpenEdgePoint{350, 50, 300};
};

// Each row switches on one snap mode, sets visible-only and the view's snap type, aims at one
// point, and states whether the snap is kept.
TEST_F(VisibilityTest, DecisionTable) {
  const struct {
    const char* name;
    int32_t snapMode;       ///< the one host snap mode switched on
    bool visibleOnly;       ///< ToolSnapVisibleOnly
    int32_t viewSnapType;   ///< view parameter 1003
    Vector3 cursorAt;
    bool accepted;
  } cases[] = {
      {"hidden vertex, visible-only off", hostapi::SnapMode_Vertex, false, 0, kHiddenVertex, true},
      {"hidden vertex, visible-only on", hostapi::SnapMode_Vertex, true, 0, kHiddenVertex, false},
      {"hidden vertex, view snap type 6", hostapi::SnapMode_Vertex, true, 6, kHiddenVertex, true},
      {"open vertex, visible-only on", hostapi::SnapMode_Vertex, true, 0, kOpenVertex, true},
      {"hidden edge, visible-only off", hostapi::SnapMode_Edge, false, 0, kHiddenEdgePoint, true},
      {"hidden edge, visible-only on", hostapi::SnapMode_Edge, true, 0, kHiddenEdgePoint, false},
      {"open edge, visible-only on", hostapi::SnapMode_Edge, true, 0, kOpenEdgePoint, true},
      {"polygon behind the wall: not checked", hostapi::SnapMode_Polygon, true, 0, kHiddenEdgePoint, true},
  };
  for (const auto& c : cases) {
    onlySnapMode(c.snapMode);
    Cfg_SetBool(settings_.get(), ToolSnapVisibleOnly, c.visibleOnly);
    // Both settings are written on every row so no value carries over from the row before.
    WriteViewParamInt(view(), hostapi::ViewParam_SnapType, c.viewSnapType);
    const Vector3 px = pixelOf(c.cursorAt);
    const Snapped s = snapAt(px.x, px.y);

    // The cursor position is reported whatever happens to the hit.
    EXPECT_EQ(s.mouseX, px.x) << c.name;
    EXPECT_EQ(s.mouseY, px.y) << c.name;
    // Vertex and edge hits never align the plane, and polygon alignment is off in XZ mode without
    // a pick.
    EXPECT_EQ(s.snapPlane, kUntouchedSnapPlane) << c.name;
    if (c.accepted) {
      EXPECT_EQ(s.mode, c.snapMode) << c.name;
      // A polygon hit's point is not compared: along this ray the wall at z = 0 lies in front of
      // the aimed triangle point.
      if (c.snapMode != hostapi::SnapMode_Polygon) ExpectNear(s.point, c.cursorAt, c.name);
    } else {
      // A dropped hit reports mode 0 and the same fallback point that CursorOnWorkPlane gives for
      // that pixel.
      EXPECT_EQ(s.mode, 0) << c.name;
      ExpectNear(s.point, floorUnder(c.cursorAt), std::string(c.name) + ": on the work plane");
      EXPECT_NEAR(s.point.y, 0.0, kViewTol) << c.name;
    }
  }
}

TEST_F(SnappingTest, NoHitLandsOnTheWorkPlane) {
  onlySnapMode(hostapi::SnapMode_Vertex);  // an empty scene offers nothing
  const Snapped s = snapAt(123.5, 456.25);
  EXPECT_EQ(s.mode, 0);
  EXPECT_EQ(s.mouseX, 123.5);
  EXPECT_EQ(s.mouseY, 456.25);
  EXPECT_NEAR(s.point.y, 0.0, kViewTol);
  // Only the pixel x and y are checked; the z of the expected value is copied from the result
  // itself, so depth does not matter.
  ExpectNear(pixelOf(s.point), {123.5, 456.25, pixelOf(s.point).z}, "under the cursor");
}

// With the master switch off, even a cube corner under the cursor with vertex snapping on gives no
// hit.
TEST_F(SnappingTest, SnappingSwitchedOffLandsOnTheWorkPlane) {
  addCube();
  onlySnapMode(hostapi::SnapMode_Vertex);
  Snap_SwitchMode(false, doc(), hostapi::SnapMode_Master);
  // (100, 100, -100) is a corner of the 200-unit cube centred at the origin.
  const Snapped s = snapAtPoint({100, 100, -100});
  EXPECT_EQ(s.mode, 0);
  EXPECT_NEAR(s.point.y, 0.0, kViewTol);
}

// With no document, the call returns the zero vector and leaves every output at its marker.
TEST_F(SnappingTest, WithoutDocumentNothingIsWritten) {
  Snapped s;
  s.snapPlane = kUntouchedSnapPlane;
  const Vector3 p = tool_.SnapCursorPoint(nullptr, settings_.get(), view(), engine_, 10, 20, Matrix4x3::Identity(),
                                          s.mode, 0, {}, {}, {}, 0, s.snapPlane, s.mouseX, s.mouseY);
  EXPECT_EQ(p, Vector3{});
  EXPECT_EQ(s.mode, -7);
  EXPECT_EQ(s.mouseX, -7);
  EXPECT_EQ(s.mouseY, -7);
  EXPECT_EQ(s.snapPlane, kUntouchedSnapPlane);
}

// Without an engine the call still gives the work-plane point with mode 0. Without a view there is
// no cursor ray, and the zero vector comes back.
TEST_F(SnappingTest, WithoutEngineOrViewTheAnswerIsDefined) {
  Snapped s;
  Vector3 p = tool_.SnapCursorPoint(doc(), settings_.get(), view(), nullptr, 400, 500, Matrix4x3::Identity(),
                                    s.mode, 0, {}, {}, {}, 0, s.snapPlane, s.mouseX, s.mouseY);
  EXPECT_EQ(s.mode, 0);
  EXPECT_NEAR(p.y, 0.0, kViewTol) << "no engine: the work plane";
  p = tool_.SnapCursorPoint(doc(), settings_.get(), nullptr, engine_, 400, 500, Matrix4x3::Identity(), s.mode, 0,
                            {}, {}, {}, 0, s.snapPlane, s.mouseX, s.mouseY);
  EXPECT_EQ(p, Vector3{}) << "no view: no cursor ray";
}

// ===== Surface alignment ====================================================

TEST_F(SnappingTest, CubeFacesAlignTheSnapPlane) {
  addCube();  // 200 units, centred at the origin
  onlySnapMode(hostapi::SnapMode_Polygon);
  const struct {
    const char* name;
    Vector3 cursorAt;
    Vector3 normal;
    Vector3 xAxis;
  } cases[] = {
      {"top face", {30, 100, -20}, {0, 1, 0}, {1, 0, 0}},
      {"front face", {20, 40, -100}, {0, 0, -1}, {-1, 0, 0}},
  };
  // byPick = false tests surface mode without a pick; byPick = true tests XZ mode with a plane
  // pick. Both must align the plane in the same way.
  for (const bool byPick : {false, true}) {
    Cfg_SetInt(settings_.get(), ToolPlaneMode, byPick ? PlaneModeXZ : PlaneModeSurface);
    for (const auto& c : cases) {
      const std::string what = std::string(c.name) + (byPick ? " (plane pick)" : " (surface mode)");
      const Vector3 px = pixelOf(c.cursorAt);
      // The last argument is the plane-pick flag.
      const Snapped s = snapAt(px.x, px.y, ConstraintWorkPlane, {}, {}, {}, byPick ? 1 : 0);
      EXPECT_EQ(s.mode, hostapi::SnapMode_Polygon) << what;
      ExpectNear(s.point, c.cursorAt, what + " point");
      // The aligned frame's origin is the hit point. Its z axis is x cross normal; for the front
      // face that is (-1, 0, 0) × (0, 0, -1) = (0, -1, 0).
      ExpectNear(s.snapPlane.off, c.cursorAt, what + " snap plane offset");
      ExpectNear(s.snapPlane.v2, c.normal, what + " snap plane normal", kTol);
      ExpectNear(s.snapPlane.v1, c.xAxis, what + " snap plane x", kTol);
      ExpectNear(s.snapPlane.v3, Cross(c.xAxis, c.normal), what + " snap plane z", kTol);
    }
  }
}

// Together with the test above: alignment is seen only with ConstraintWorkPlane and either surface
// mode or a pick. Each row here breaks one of those conditions, and the polygon hit is still
// reported with the plane left as it was.
TEST_F(SnappingTest, PolygonHitsLeaveTheSnapPlaneOutsideSurfaceMode) {
  addCube();
  onlySnapMode(hostapi::SnapMode_Polygon);
  const Vector3 top{30, 100, -20};
  const struct {
    const char* name;
    int32_t planeMode;
    int32_t constraint;
    int32_t pick;
  } cases[] = {
      {"XZ mode, no pick", PlaneModeXZ, ConstraintWorkPlane, 0},
      {"surface mode after the first click", PlaneModeSurface, ConstraintThroughPoint, 0},
      {"plane pick at the height stage", PlaneModeXZ, ConstraintPointNormal, 1},
  };
  for (const auto& c : cases) {
    Cfg_SetInt(settings_.get(), ToolPlaneMode, c.planeMode);
    const Vector3 px = pixelOf(top);
    const Snapped s = snapAt(px.x, px.y, c.constraint, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, c.pick);
    EXPECT_EQ(s.mode, hostapi::SnapMode_Polygon) << c.name;
    ExpectNear(s.point, top, c.name);
    EXPECT_EQ(s.snapPlane, kUntouchedSnapPlane) << c.name;
  }
}

TEST_F(SnappingTest, FlatGroundGivesTheWorldAxesAtTheHit) {
  // A 1000 by 1000 square lying on y = 0.
  addPolygonObject({{-500, 0, -500}, {-500, 0, 500}, {500, 0, 500}, {500, 0, -500}}, {{0, 1, 2, 3}});
  onlySnapMode(hostapi::SnapMode_Polygon);
  Cfg_SetInt(settings_.get(), ToolPlaneMode, PlaneModeSurface);
  const Snapped s = snapAtPoint({70, 0, 40});
  ExpectNear(s.snapPlane.off, {70, 0, 40}, "ground offset");
  ExpectNear(s.snapPlane.v1, {1, 0, 0}, "ground x", kTol);
  ExpectNear(s.snapPlane.v2, {0, 1, 0}, "ground normal", kTol);
  ExpectNear(s.snapPlane.v3, {0, 0, 1}, "ground z", kTol);
}

// An object with points but no polygons gives true, drops the hit to mode 0 and keeps the plane. A
// null object gives false.
TEST_F(SnappingTest, AlignPlaneToSnapWithoutPolygonsDropsTheHit) {
  HNode* empty = addPolygonObject({{0, 0, 0}, {1, 0, 0}}, {});
  Matrix4x3 plane = kUntouchedSnapPlane;
  int32_t mode = hostapi::SnapMode_Polygon;
  SnapHit hit;
  EXPECT_TRUE(tool_.AlignPlaneToSnap(view(), empty, hit, mode, 400, 300, plane));
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(plane, kUntouchedSnapPlane);
  EXPECT_FALSE(tool_.AlignPlaneToSnap(view(), nullptr, hit, mode, 400, 300, plane));
}

// Alignment runs on the cube's cache object. Pixel (2, 2) lies off the cube, so the call succeeds
// but keeps both the mode and the plane.
TEST_F(SnappingTest, AlignPlaneToSnapMissingTheObjectKeepsThePlane) {
  HNode* cube = addCube();
  HNode* cache = Obj_GetCache(cube);
  ASSERT_NE(cache, nullptr);
  Matrix4x3 plane = kUntouchedSnapPlane;
  int32_t mode = hostids::SnapMode_Polygon2;
  SnapHit hit;
  EXPECT_TRUE(tool_.AlignPlaneToSnap(view(), cache, hit, mode, 2, 2, plane));  // the corner pixel misses
  EXPECT_EQ(mode, hostids::SnapMode_Polygon2);
  EXPECT_EQ(plane, kUntouchedSnapPlane);
}

// ===== The fallback planes ==================================================

TEST_F(SnappingTest, CursorOnWorkPlaneTable) {
  const Vector3 target{60, 0, 80};
  const struct {
    const char* name;
    int32_t kind;
    Matrix4x3 plane;
    int32_t constraint;
    Vector3 C, B, A;
    Vector3 lands;      ///< the world point the cursor is put on
    Vector3 expected;   ///< where it must land
  } cases[] = {
      {"work plane", 0, Matrix4x3::Identity(), 0, {}, {}, {}, target, target},
      {"raised work plane", 0, Axes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 25, 0}), 0, {}, {}, {}, {60, 25, 80},
       {60, 25, 80}},
      {"tilted work plane", 0, Axes({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 40}), 0, {}, {}, {}, {10, 20, 40},
       {10, 20, 40}},
      {"through C, parallel", 0, Matrix4x3::Identity(), 1, {0, 40, 0}, {}, {}, {60, 40, 80}, {60, 40, 80}},
      {"through C, constraint 4", 0, Matrix4x3::Identity(), 4, {0, -40, 0}, {}, {}, {60, -40, 80}, {60, -40, 80}},
      {"through B with normal A", 0, Matrix4x3::Identity(), 2, {}, {100, 0, 0}, {1, 0, 0}, {100, 30, 80},
       {100, 30, 80}},
      {"constraint 3", 0, Matrix4x3::Identity(), 3, {}, {0, 0, 50}, {0, 0, 1}, {10, 30, 50}, {10, 30, 50}},
      {"constraint 5", 0, Matrix4x3::Identity(), 5, {}, {0, 0, 50}, {0, 0, 1}, {10, -30, 50}, {10, -30, 50}},
      {"front view: z = 0", 4, Matrix4x3::Identity(), 0, {}, {}, {}, {60, 70, 0}, {60, 70, 0}},
      {"back view: z = 0", 5, Matrix4x3::Identity(), 0, {}, {}, {}, {60, 70, 0}, {60, 70, 0}},
      {"right view: x = 0", 2, Matrix4x3::Identity(), 0, {}, {}, {}, {0, 70, 80}, {0, 70, 80}},
      {"left view: x = 0", 3, Matrix4x3::Identity(), 0, {}, {}, {}, {0, 70, 80}, {0, 70, 80}},
      {"top view: y = 0", 6, Matrix4x3::Identity(), 0, {}, {}, {}, target, target},
      {"isometric view: y = 0", 8, Matrix4x3::Identity(), 0, {}, {}, {}, target, target},
      // In the axis views the work-plane object's own plane wins over C.
      {"front view through C: still z = 0", 4, Matrix4x3::Identity(), 1, {0, 0, 90}, {}, {}, {60, 70, 0},
       {60, 70, 0}},
  };
  for (const auto& c : cases) {
    // The view kind is set on every row, because it stays set on the fixture's view for the rest
    // of the test.
    host::views::setKind(view(), c.kind);
    const Vector3 px = pixelOf(c.lands);
    const Vector3 p = tool_.CursorOnWorkPlane(doc(), view(), px.x, px.y, c.plane, c.constraint, c.C, c.B, c.A);
    ExpectNear(p, c.expected, c.name);
  }
}

// Constraints outside the handled set give the point at depth 500 under the cursor, as underCursor
// computes it.
TEST_F(SnappingTest, OtherConstraintsGiveThePointUnderTheCursor) {
  const Vector3 px{321, 234, 0};
  for (const int32_t constraint : {6, 7, -1, 99}) {
    const Vector3 p =
        tool_.CursorOnWorkPlane(doc(), view(), px.x, px.y, Matrix4x3::Identity(), constraint, {}, {}, {});
    ExpectNear(p, underCursor(px.x, px.y, 500), "constraint " + std::to_string(constraint));
  }
}

TEST_F(SnappingTest, FlatViewsPressOntoTheWorkPlaneObject) {
  // The document's work-plane object, not the tool plane passed in, decides
  // the plane in the axis views.
  const HMat raised = ToHost(Axes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 50, 0}));
  // Raises the document's work-plane object to y = 50 while the tool plane passed in stays the
  // identity.
  Obj_SetGlobalMatrix(host_.workPlane(), &raised);
  host::views::setKind(view(), hostids::Projection_Top);
  const Vector3 px = pixelOf({60, 0, 80});
  const Vector3 p =
      tool_.CursorOnWorkPlane(doc(), view(), px.x, px.y, Matrix4x3::Identity(), ConstraintWorkPlane, {}, {}, {});
  ExpectNear(p, {60, 50, 80}, "on the raised work-plane object");
}

TEST_F(SnappingTest, ParallelRayFallsBackOntoThePlane) {
  // In the top view every cursor ray runs straight down; a plane with
  // normal (1, 0, 0) is parallel to it.
  host::views::setKind(view(), hostids::Projection_Top);
  const Vector3 px = pixelOf({60, 0, 80});
  const Vector3 W = underCursor(px.x, px.y, 500);
  // The plane goes through B = (30, 0, 0) with normal A = (1, 0, 0), that is x = 30.
  const Vector3 p = tool_.CursorOnWorkPlane(doc(), view(), px.x, px.y, Matrix4x3::Identity(), ConstraintPointNormal,
                                            {}, {30, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(Finite(p));
  // W pressed onto x = 30, then onto the work-plane object's y = 0.
  ExpectNear(p, {30, 0, W.z}, "projected");
}

// 1e18 is chosen because doubles there are spaced 128 apart: any path that adds and then subtracts
// the plane origin loses every digit kTol checks.
TEST_F(SnappingTest, PlanePointUnderWithNoCursorRayIsThePlanesPointNearestTheOrigin) {
  // With no view there is no cursor ray to meet the plane: the point is
  // the plane's point nearest the world's origin, a point of the plane
  // whatever the plane object's origin, never that far origin itself.
  const struct {
    const char* name;
    Matrix4x3 plane;
    Vector3 nearest;
  } rows[] = {
      {"the ground moved 1e18 along x", Axes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1e18, 0, 0}), {0, 0, 0}},
      {"a mirrored ground 5 below, moved 1e18 along x and z", Axes({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1e18, -5, -5e17}),
       {0, -5, 0}},
      {"a wall 40 along z, moved 1e18 along y", Axes({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 1e18, 40}), {0, 0, 40}},
      {"the ground through the origin", Matrix4x3::Identity(), {0, 0, 0}},
  };
  for (const auto& row : rows) {
    // A null view means there is no cursor ray; the pixel (400, 300) is then irrelevant.
    const Vector3 p = tool_.PlanePointUnder(doc(), nullptr, 400, 300, row.plane);
    ExpectNear(p, row.nearest, row.name, kTol);
  }
}

TEST_F(SnappingTest, IntersectWorkPlaneDegenerateNormalsStayFinite) {
  const Vector3 px = pixelOf({60, 0, 80});
  const Vector3 W = underCursor(px.x, px.y, 500);
  const struct {
    const char* name;
    Vector3 D;
  } cases[] = {
      {"zero normal", {0, 0, 0}},
      {"normal across the ray", Cross(underCursor(px.x, px.y, 10000) - underCursor(px.x, px.y, 0), {0, 1, 0})},
  };
  for (const auto& c : cases) {
    // The plane point (5, 5, 5) with ConstraintPointNormal makes D the plane's normal.
    const Vector3 p = tool_.IntersectWorkPlane(doc(), view(), c.D, px.x, px.y, {5, 5, 5}, ConstraintPointNormal, W);
    EXPECT_TRUE(Finite(p)) << c.name;
  }
  // A zero normal defines no plane, so W comes back unchanged.
  ExpectNear(tool_.IntersectWorkPlane(doc(), view(), {}, px.x, px.y, {5, 5, 5}, ConstraintPointNormal, W), W,
             "a zero normal keeps W");
}

class UpwardRayTest : public SnappingTest {
 protected:
  UpwardRayTest() {
    // Looking 30 degrees up from below the floor's far side: the central
    // ray rises.
    host::views::setCamera(view(), CameraLookingAlongZ({0, 100, -1000}, std::numbers::pi / 6));
  }
  // The pixel (400, 300) is used as the cursor by every test of this fixture.
  Vector3 centre() { return Vector3{400, 300, 0}; }
};

// The ray rises from y = 100, so it never meets the ground y = 0 ahead. Constraints 2, 3 and 5
// answer with the far point at depth 10000; 6 and -3 answer with W.
TEST_F(UpwardRayTest, ConstraintsAboveTheHorizon) {
  const Vector3 c = centre();
  const Vector3 W = underCursor(c.x, c.y, 500);
  const Vector3 far = underCursor(c.x, c.y, 10000);
  // The camera's pitch of 30 degrees gives the central ray a positive y slope, and each
  // expectation below depends on it.
  ASSERT_GT(far.y, W.y) << "the ray must rise";
  const struct {
    int32_t constraint;
    Vector3 expected;
  } cases[] = {{2, far}, {3, far}, {5, far}, {6, W}, {-3, W}};
  for (const auto& k : cases) {
    const Vector3 p =
        tool_.IntersectWorkPlane(doc(), view(), {0, 1, 0}, c.x, c.y, {0, 0, 0}, k.constraint, W);
    ExpectNear(p, k.expected, "constraint " + std::to_string(k.constraint));
  }
}

// For each starting state of the master and work-plane switches, constraints 0, 1 and 4 must give
// a finite point and leave both switches reading as they were set, even if the call changes them
// while it runs.
TEST_F(UpwardRayTest, HostSnapAnswersAndTheSnapSettingsComeBack) {
  const Vector3 c = centre();
  const Vector3 W = underCursor(c.x, c.y, 500);
  const struct {
    const char* name;
    bool master;
    bool workplane;
  } cases[] = {
      {"snapping on, work-plane snapping off", true, false},
      {"snapping off", false, false},
      {"both on already", true, true},
  };
  for (const auto& k : cases) {
    Snap_SwitchMode(k.master, doc(), hostapi::SnapMode_Master);
    Snap_SwitchMode(k.workplane, doc(), hostapi::SnapMode_Workplane);
    for (const int32_t constraint : {0, 1, 4}) {
      const Vector3 p = tool_.IntersectWorkPlane(doc(), view(), {0, 1, 0}, c.x, c.y, {0, 0, 0}, constraint, W);
      EXPECT_TRUE(Finite(p)) << k.name;
      EXPECT_EQ(Snap_ModeIsOn(doc(), hostapi::SnapMode_Master), k.master) << k.name;
      EXPECT_EQ(Snap_ModeIsOn(doc(), hostapi::SnapMode_Workplane), k.workplane) << k.name;
    }
  }
}

/// A host whose first snap engine cannot be made.
class NoSnapEngineTest : public mvtest::HostFixture {
 protected:
  // The first Snap_New call of this host fails, which is the engine IntersectWorkPlane would make.
  static host::HostOptions Options() {
    host::HostOptions o;
    o.failCall["Snap_New"] = 1;
    return o;
  }
  NoSnapEngineTest() : HostFixture(Options()) {}
  MVTOOL tool_;
};

// With no engine available, the rising ray under the work-plane constraint gives the zero vector,
// and both switches stay off as they were.
TEST_F(NoSnapEngineTest, UpwardRayGivesTheOriginAndRestoresTheModes) {
  HView* view = host_.activeView();
  HDoc* doc = host_.document();
  host::views::setCamera(view, CameraLookingAlongZ({0, 100, -1000}, std::numbers::pi / 6));
  Snap_SwitchMode(false, doc, hostapi::SnapMode_Workplane);
  Snap_SwitchMode(false, doc, hostapi::SnapMode_Master);
  const Vector3 W = FromHost(host::views::screenToWorld(view, HVec3{400, 300, 500}));
  EXPECT_EQ(tool_.IntersectWorkPlane(doc, view, {0, 1, 0}, 400, 300, {}, ConstraintWorkPlane, W), Vector3{});
  EXPECT_FALSE(Snap_ModeIsOn(doc, hostapi::SnapMode_Workplane));
  EXPECT_FALSE(Snap_ModeIsOn(doc, hostapi::SnapMode_Master));
}

// ===== PointNearCursor ======================================================

TEST_F(SnappingTest, PointNearCursorTable) {
  // In the front view, a point on z = 0 projects without a depth question.
  host::views::setKind(view(), hostids::Projection_Front);
  const Vector3 point{20, 30, 0};
  const Vector3 px = pixelOf(point);
  const struct {
    const char* name;
    int32_t radius;
    double dx, dy;
    // Expected result for a cursor offset by (dx, dy) pixels from the point's pixel.
    bool near;
  } cases[] = {
      {"on the point", 3, 0, 0, true},
      {"radius 0", 0, 0, 0, false},
      {"negative radius", -2, 0, 0, false},
      {"right, within reach", 3, 4, 0, true},
      {"left, within reach", 3, -4, 0, true},
      {"below", 3, 0, 4, true},
      {"main diagonal", 3, 4, 4, true},
      {"other diagonal is not probed", 3, 4, -4, false},
      {"too far", 3, 6, 0, false},
  };
  for (const auto& c : cases) {
    // The radius is read from the settings on each call, so setting it per row is enough.
    Cfg_SetInt(settings_.get(), ToolSnapRadius, c.radius);
    EXPECT_EQ(tool_.PointNearCursor(settings_.get(), view(), point, px.x + c.dx, px.y + c.dy), c.near) << c.name;
  }
}

}  // namespace
