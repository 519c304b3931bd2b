// The work plane services of the tool core, called directly with a running
// host: the plane-mode and view turns, the base frame rules of
// ApplyWorkPlane, the normal, and the plane pick by clicks; then the surface
// work plane end to end, with the cube tool in the loaded module.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvhostids.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "host/events.h"
#include "host/views.h"
#include "support/host_fixture.h"
#include "support/solid_road.h"

namespace {

// Each test sets the tool plane mode in settings_, and for most tests the projection kind of the
// fixture's active view. It then calls one MVTOOL method directly and compares the returned frame,
// and the host's work-plane object, with frames built by Axes. PlanePickTest keeps its pick
// fields, tool plane and snap plane across clicks, so table rows reset them before replaying. The
// end-to-end test drives the cube tool through the road fixture's hover and click calls. kTol is
// the default per-component bound.
constexpr double kTol = 1e-9;
/// The host turns a heading of exactly +-90 degrees by pi/2 in single
/// precision: frames built from such a direction are off by 4.4e-8.
constexpr double kSingleQuarterTol = 1e-7;

// Each component is checked on its own, so a failure names the axis; tol is widened only for
// frames that carry the host's single-precision rounding.
void ExpectNear(const Vector3& a, const Vector3& e, const std::string& what, double tol = kTol) {
  EXPECT_NEAR(a.x, e.x, tol) << what << " x";
  EXPECT_NEAR(a.y, e.y, tol) << what << " y";
  EXPECT_NEAR(a.z, e.z, tol) << what << " z";
}

// Compares a frame field by field, offset first. The offset is always compared, so every expected
// frame must state its offset, zero or not.
void ExpectNear(const Matrix4x3& a, const Matrix4x3& e, const std::string& what) {
  ExpectNear(a.off, e.off, what + " offset");
  ExpectNear(a.v1, e.v1, what + " axis1");
  ExpectNear(a.v2, e.v2, what + " axis2");
  ExpectNear(a.v3, e.v3, what + " axis3");
}

// Fields go in Matrix4x3's order: offset, then axis1, axis2, axis3. Without an offset the frame
// sits at the origin.
Matrix4x3 Axes(Vector3 a1, Vector3 a2, Vector3 a3, Vector3 off = {}) { return Matrix4x3{off, a1, a2, a3}; }

/// A frame turned 30 degrees about Y and moved: not aligned with any axis.
Matrix4x3 TiltedPlane() {
  // cos 30 = 0.866 and sin 30 = 0.5, so axis1 (0.866, 0, -0.5) and axis3 (0.5, 0, 0.866) are
  // turned about axis2 = Y. The offset (7, 8, 9) shows whether a method keeps or drops the offset.
  const double c = std::cos(std::numbers::pi / 6.0), s = std::sin(std::numbers::pi / 6.0);
  return Axes({c, 0, -s}, {0, 1, 0}, {s, 0, c}, {7, 8, 9});
}

// Extends the host fixture with access to the document and the active view, and with reads and
// writes of the host's work-plane object as a Matrix4x3. Tests fill settings_ before calling
// tool_.
class WorkPlaneTest : public mvtest::HostFixture {
 protected:
  HDoc* doc() { return host_.document(); }
  HView* view() { return host_.activeView(); }
  void setProjection(int32_t kind) { host::views::setKind(view(), kind); }
  // Reads the object back from the host, so tests see what ApplyWorkPlane, the pick and the reset
  // wrote, not only what they returned.
  Matrix4x3 workPlaneObject() { return FromHost(Obj_GetGlobalMatrix(host_.workPlane())); }
  void setWorkPlaneObject(const Matrix4x3& m) {
    const HMat hm = ToHost(m);
    Obj_SetGlobalMatrix(host_.workPlane(), &hm);
  }
  // Creates a null object in the document at frame m; tests link it as ToolPlaneObject to give
  // ApplyWorkPlane a base frame.
  HNode* addNull(const Matrix4x3& m) {
    HNode* o = Obj_New(hostapi::HostObj_Null);
    Doc_AddObject(doc(), o, nullptr, nullptr, 0);
    const HMat hm = ToHost(m);
    Obj_SetGlobalMatrix(o, &hm);
    return o;
  }

  hostapi::Settings settings_;
  MVTOOL tool_;
};

// ===== WorkPlaneNormal ======================================================

TEST_F(WorkPlaneTest, WorkPlaneNormalTable) {
  // Rows fix the normal as axis3 x axis1, normalised. For the identity, (0,0,1) x (1,0,0) =
  // (0,1,0). Scaled axes (3,0,0) and (0,0,2) give (0,6,0), which becomes (0,1,0). A zero or
  // parallel pair gives a zero cross product, and the answer is the zero vector rather than a
  // failure.
  const struct {
    const char* name;
    Matrix4x3 plane;
    Vector3 normal;
  } cases[] = {
      {"world XZ plane", Matrix4x3::Identity(), {0, 1, 0}},
      {"XY work plane", Axes({1, 0, 0}, {0, 0, 1}, {0, -1, 0}), {0, 0, 1}},
      {"YZ work plane", Axes({0, -1, 0}, {1, 0, 0}, {0, 0, 1}), {1, 0, 0}},
      {"scaled axes: unit normal", Axes({3, 0, 0}, {0, 5, 0}, {0, 0, 2}), {0, 1, 0}},
      {"axis2 ignored: from axis3 x axis1", Axes({1, 0, 0}, {7, 7, 7}, {0, 0, 1}), {0, 1, 0}},
      {"zero axis1: zero normal", Axes({0, 0, 0}, {0, 1, 0}, {0, 0, 1}), {0, 0, 0}},
      {"parallel axes: zero normal", Axes({1, 0, 0}, {0, 1, 0}, {2, 0, 0}), {0, 0, 0}},
  };
  for (const auto& c : cases) ExpectNear(tool_.WorkPlaneNormal(c.plane), c.normal, c.name);
}

// ===== PlaneModeMatrix ======================================================

TEST_F(WorkPlaneTest, PlaneModeMatrixTable) {
  // XZ and surface mode both turn P to (-axis2, axis1, axis3); XY and YZ turn other axes. The
  // unknown modes 2001 and 0 answer the identity, not P.
  const Matrix4x3 P = TiltedPlane();
  const struct {
    int32_t mode;
    Matrix4x3 expected;
  } cases[] = {
      {PlaneModeXZ, Axes(-P.v2, P.v1, P.v3)},
      {PlaneModeSurface, Axes(-P.v2, P.v1, P.v3)},
      {PlaneModeXY, Axes(P.v1, -P.v3, P.v2)},
      {PlaneModeYZ, Axes(P.v1, P.v3, -P.v2)},
      {2001, Matrix4x3::Identity()},
      {0, Matrix4x3::Identity()},
  };
  for (const auto& c : cases) {
    // PlaneModeMatrix reads the mode from the settings, so it is written before each call.
    Cfg_SetInt(settings_.get(), ToolPlaneMode, c.mode);
    // The offset is dropped in every mode.
    ExpectNear(tool_.PlaneModeMatrix(settings_.get(), P), c.expected, "mode " + std::to_string(c.mode));
  }
}

// With picked 0 and snap mode 1, ApplyWorkPlane gives the mode's world plane, and PlaneModeMatrix
// of that is the height plane. For XZ, the identity turns to ((0,-1,0),(1,0,0),(0,0,1)), whose
// normal (0,0,1) x (0,-1,0) = (1,0,0) is perpendicular to the floor's (0,1,0).
TEST_F(WorkPlaneTest, HeightPlaneStandsUprightOnEachWorldPlane) {
  // Through ApplyWorkPlane in a perspective view with no base: the height
  // plane's normal lies in the work plane.
  const struct {
    int32_t mode;
    Vector3 normal;
  } cases[] = {{PlaneModeXZ, {1, 0, 0}}, {PlaneModeXY, {0, 1, 0}}, {PlaneModeYZ, {0, 0, 1}}};
  // A perspective view, so only the mode decides the plane.
  setProjection(hostids::Projection_Perspective);
  for (const auto& c : cases) {
    Cfg_SetInt(settings_.get(), ToolPlaneMode, c.mode);
    const Matrix4x3 toolPlane = tool_.ApplyWorkPlane(doc(), view(), settings_.get(), 0, Matrix4x3{}, 1);
    const Matrix4x3 height = tool_.PlaneModeMatrix(settings_.get(), toolPlane);
    ExpectNear(tool_.WorkPlaneNormal(height), c.normal, "mode " + std::to_string(c.mode));
    EXPECT_NEAR(Dot(tool_.WorkPlaneNormal(height), tool_.WorkPlaneNormal(toolPlane)), 0.0, kTol);
  }
}

// ===== ApplyWorkPlane =======================================================

TEST_F(WorkPlaneTest, ApplyWorkPlaneTurnsByModeAndView) {
  // The world frame each mode writes to the work-plane object. Their normals by axis3 x axis1 are
  // (0,1,0), (0,0,1) and (1,0,0).
  const Matrix4x3 XZ = Matrix4x3::Identity();
  const Matrix4x3 XY = Axes({1, 0, 0}, {0, 0, 1}, {0, -1, 0});
  const Matrix4x3 YZ = Axes({0, -1, 0}, {1, 0, 0}, {0, 0, 1});
  // View turns: along Z (axis1, axis3, -axis2); along X (axis2, -axis1, axis3).
  auto alongZ = [](const Matrix4x3& m) { return Axes(m.v1, m.v3, -m.v2, m.off); };
  auto alongX = [](const Matrix4x3& m) { return Axes(m.v2, -m.v1, m.v3, m.off); };
  // In each row the work-plane object gets the mode's world frame; TiltedPlane is ignored because
  // picked is 0 and snap mode is 1. The returned tool plane is that frame turned for side views:
  // kinds 4 and 5 along Z, 2 and 3 along X. Kinds 0 and 6 to 9 leave it as is.
  const struct {
    int32_t mode;
    int32_t kind;
    Matrix4x3 object;
    Matrix4x3 returned;
  } cases[] = {
      {PlaneModeXZ, 0, XZ, XZ},
      {PlaneModeXZ, 4, XZ, alongZ(XZ)},  // the floor faces the viewer of the front view
      {PlaneModeXZ, 5, XZ, alongZ(XZ)},
      {PlaneModeXZ, 2, XZ, alongX(XZ)},
      {PlaneModeXZ, 3, XZ, alongX(XZ)},
      {PlaneModeXZ, 6, XZ, XZ},
      {PlaneModeXZ, 7, XZ, XZ},
      {PlaneModeXZ, 8, XZ, XZ},
      {PlaneModeXZ, 9, XZ, XZ},
      {PlaneModeXY, 0, XY, XY},
      {PlaneModeXY, 4, XY, Axes({1, 0, 0}, {0, -1, 0}, {0, 0, -1})},
      {PlaneModeXY, 6, XY, XY},
      {PlaneModeYZ, 0, YZ, YZ},
      {PlaneModeYZ, 2, YZ, alongX(YZ)},
      {PlaneModeSurface, 0, XZ, XZ},  // no polygon snap: the world
      {2042, 4, XZ, alongZ(XZ)},      // an unknown mode turns nothing
  };
  for (const auto& c : cases) {
    const std::string what = "mode " + std::to_string(c.mode) + " kind " + std::to_string(c.kind);
    Cfg_SetInt(settings_.get(), ToolPlaneMode, c.mode);
    setProjection(c.kind);
    // The second case check compares the return value, and the first compares what was written
    // into the host.
    const Matrix4x3 returned = tool_.ApplyWorkPlane(doc(), view(), settings_.get(), 0, TiltedPlane(), 1);
    ExpectNear(workPlaneObject(), c.object, what + " work-plane object");
    ExpectNear(returned, c.returned, what + " tool plane");
  }
}

// Rows fix the order of base frames. A linked ToolPlaneObject beats a pick and surface mode. Next,
// a pick (picked 1) takes the snap plane. Next, surface mode takes the snap plane when the snap
// mode is one of the two polygon modes. Otherwise the base is the world identity; snap mode 1 and
// a vertex hit both end there.
TEST_F(WorkPlaneTest, ApplyWorkPlaneBaseFrameRules) {
  const Matrix4x3 snap = TiltedPlane();
  // A quarter turn about Y at (100, 0, -50), distinct from both the snap plane and the world, so
  // each row shows which one won, offset included.
  const Matrix4x3 linkedFrame = Axes({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {100, 0, -50});
  HNode* linked = addNull(linkedFrame);
  const struct {
    const char* name;
    HNode* link;
    int32_t picked;
    int32_t mode;
    int32_t snapMode;
    Matrix4x3 base;
  } cases[] = {
      {"nothing: the world", nullptr, 0, PlaneModeXZ, hostapi::SnapMode_Polygon, Matrix4x3::Identity()},
      {"picked plane", nullptr, 1, PlaneModeXZ, 1, snap},
      {"surface mode, polygon hit", nullptr, 0, PlaneModeSurface, hostapi::SnapMode_Polygon, snap},
      {"surface mode, second polygon mode", nullptr, 0, PlaneModeSurface, hostids::SnapMode_Polygon2, snap},
      {"surface mode, refresh (snap mode 1)", nullptr, 0, PlaneModeSurface, 1, Matrix4x3::Identity()},
      {"surface mode, vertex hit", nullptr, 0, PlaneModeSurface, hostapi::SnapMode_Vertex, Matrix4x3::Identity()},
      {"link wins over a pick", linked, 1, PlaneModeXZ, 1, linkedFrame},
      {"link wins over surface mode", linked, 0, PlaneModeSurface, hostapi::SnapMode_Polygon, linkedFrame},
  };
  setProjection(hostids::Projection_Perspective);
  for (const auto& c : cases) {
    Cfg_SetInt(settings_.get(), ToolPlaneMode, c.mode);
    Cfg_SetLink(settings_.get(), ToolPlaneObject, c.link);
    const Matrix4x3 returned = tool_.ApplyWorkPlane(doc(), view(), settings_.get(), c.picked, snap, c.snapMode);
    ExpectNear(returned, c.base, c.name);
    // Perspective view and XZ or surface mode apply no turn, so the returned plane and the object
    // both equal the base.
    ExpectNear(workPlaneObject(), c.base, std::string(c.name) + " (object)");
  }
}

// After the linked node is removed and freed, the link no longer yields an object, and the next
// rules apply: picked 1 gives the snap plane, picked 0 the world.
TEST_F(WorkPlaneTest, ApplyWorkPlaneLinkToARemovedObjectFallsThrough) {
  HNode* gone = addNull(Axes({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {100, 0, -50}));
  Cfg_SetLink(settings_.get(), ToolPlaneObject, gone);
  Node_Remove(gone);
  Node_FreeAndClear(&gone);
  Cfg_SetInt(settings_.get(), ToolPlaneMode, PlaneModeXZ);
  setProjection(hostids::Projection_Perspective);
  ExpectNear(tool_.ApplyWorkPlane(doc(), view(), settings_.get(), 1, TiltedPlane(), 1), TiltedPlane(),
             "the pick is next");
  ExpectNear(tool_.ApplyWorkPlane(doc(), view(), settings_.get(), 0, TiltedPlane(), 1), Matrix4x3::Identity(),
             "then the world");
}

// XY mode turns a picked plane to (axis1, axis3, -axis2) and keeps the pick's offset (7, 8, 9),
// unlike PlaneModeMatrix, which drops it.
TEST_F(WorkPlaneTest, ApplyWorkPlaneTurnsAPickedPlaneByTheModeAroundItsOwnOffset) {
  const Matrix4x3 snap = TiltedPlane();
  Cfg_SetInt(settings_.get(), ToolPlaneMode, PlaneModeXY);
  setProjection(hostids::Projection_Perspective);
  const Matrix4x3 returned = tool_.ApplyWorkPlane(doc(), view(), settings_.get(), 1, snap, 1);
  ExpectNear(returned, Axes(snap.v1, snap.v3, -snap.v2, snap.off), "picked XY");
}

// Without document or view, the mode still picks its world frame (XY here) with no view turn.
// Without settings no mode can be read, and the answer is the identity.
TEST_F(WorkPlaneTest, ApplyWorkPlaneWithoutDocumentOrViewStillAnswersThePlane) {
  Cfg_SetInt(settings_.get(), ToolPlaneMode, PlaneModeXY);
  const Matrix4x3 XY = Axes({1, 0, 0}, {0, 0, 1}, {0, -1, 0});
  ExpectNear(tool_.ApplyWorkPlane(nullptr, nullptr, settings_.get(), 0, Matrix4x3{}, 1), XY, "no doc, no view");
  ExpectNear(tool_.ApplyWorkPlane(doc(), view(), nullptr, 0, Matrix4x3{}, 1), Matrix4x3::Identity(),
             "no settings");
}

// ===== ViewPlaneMatrix ======================================================

TEST_F(WorkPlaneTest, ViewPlaneMatrixTable) {
  // ViewPlaneMatrix turns m in place and returns the same frame, keeping M's offset. The turn
  // depends on kind and mode together. For example, kind 4 with XZ gives (axis1, -axis3, axis2),
  // kind 6 with XZ leaves M, and surface mode leaves M even in a side view.
  const Matrix4x3 M = TiltedPlane();
  auto A = [&](Vector3 a1, Vector3 a2, Vector3 a3) { return Axes(a1, a2, a3, M.off); };
  const struct {
    int32_t kind;
    int32_t mode;
    Matrix4x3 expected;
  } cases[] = {
      {4, PlaneModeXZ, A(M.v1, -M.v3, M.v2)},  {5, PlaneModeXY, A(M.v1, M.v3, -M.v2)},
      {4, PlaneModeYZ, A(M.v3, M.v2, -M.v1)},  {2, PlaneModeXZ, A(-M.v2, M.v1, M.v3)},
      {3, PlaneModeXY, A(M.v3, M.v2, -M.v1)},  {2, PlaneModeYZ, A(M.v2, -M.v1, M.v3)},
      {6, PlaneModeXZ, M},                      {7, PlaneModeXY, A(-M.v2, M.v1, M.v3)},
      {6, PlaneModeYZ, A(M.v1, M.v3, -M.v2)},  {0, PlaneModeXY, M},
      {8, PlaneModeYZ, M},                      {4, PlaneModeSurface, M},
  };
  for (const auto& c : cases) {
    setProjection(c.kind);
    Cfg_SetInt(settings_.get(), ToolPlaneMode, c.mode);
    // A fresh copy for each row, because the call rewrites its argument.
    Matrix4x3 m = M;
    const Matrix4x3 answered = tool_.ViewPlaneMatrix(doc(), settings_.get(), m);
    const std::string what = "kind " + std::to_string(c.kind) + " mode " + std::to_string(c.mode);
    ExpectNear(m, c.expected, what);
    ExpectNear(answered, c.expected, what + " (answer)");
  }
}

// ===== Plane pick ===========================================================

struct PickClick {
  int32_t mode;
  Vector3 point;
};

// Each test starts with a pick in progress and XY mode. toolPlane_ and snapPlane_ start tilted, so
// an alignment or a reset to the identity shows.
class PlanePickTest : public WorkPlaneTest {
 protected:
  PlanePickTest() {
    pick_.PlanePickActive = 1;
    Cfg_SetInt(settings_.get(), ToolPlaneMode, PlaneModeXY);
  }
  // Forwards one click to StepPlaneByClicks, which may rewrite pick_, toolPlane_, snapPlane_ and
  // the host's work plane. In these tests it answers false only for a third vertex that makes no
  // plane.
  bool click(const PickClick& c) {
    return tool_.StepPlaneByClicks(doc(), settings_.get(), toolPlane_, c.point, pick_, snapPlane_, c.mode);
  }

  PlanePickFields pick_;
  Matrix4x3 toolPlane_ = TiltedPlane();
  Matrix4x3 snapPlane_ = TiltedPlane();
};

constexpr int32_t kVertex = hostapi::SnapMode_Vertex;
constexpr int32_t kPolygon = hostapi::SnapMode_Polygon;
constexpr int32_t kEdge = hostapi::SnapMode_Edge;

TEST_F(PlanePickTest, ClickTable) {
  // Each row: clicks from a fresh pick, then the state, flags and points.
  const struct {
    const char* name;
    std::vector<PickClick> clicks;
    int32_t state;
    int32_t active;
    int32_t picked;
    Vector3 p1, p2;
  } cases[] = {
      {"vertex: first point", {{kVertex, {1, 2, 3}}}, 1, 1, 0, {1, 2, 3}, {}},
      {"two vertices", {{kVertex, {1, 2, 3}}, {kVertex, {4, 5, 6}}}, 2, 1, 0, {1, 2, 3}, {4, 5, 6}},
      {"polygon ends the pick", {{kPolygon, {9, 9, 9}}}, 0, 0, 1, {}, {}},
      {"second polygon mode ends it too", {{hostids::SnapMode_Polygon2, {9, 9, 9}}}, 0, 0, 1, {}, {}},
      {"polygon after a vertex ends it", {{kVertex, {1, 2, 3}}, {kPolygon, {9, 9, 9}}}, 0, 0, 1, {1, 2, 3}, {}},
      {"edge does nothing", {{kEdge, {1, 2, 3}}}, 0, 1, 0, {}, {}},
      {"edge between vertices does nothing", {{kVertex, {1, 2, 3}}, {kEdge, {7, 7, 7}}}, 1, 1, 0, {1, 2, 3}, {}},
      // A double click on a vertex is one pick point: the same vertex again
      // takes nothing, after the first point and after the second.
      {"the first vertex again takes nothing", {{kVertex, {1, 2, 3}}, {kVertex, {1, 2, 3}}}, 1, 1, 0, {1, 2, 3}, {}},
      {"the second vertex again takes nothing",
       {{kVertex, {1, 2, 3}}, {kVertex, {4, 5, 6}}, {kVertex, {4, 5, 6}}},
       2,
       1,
       0,
       {1, 2, 3},
       {4, 5, 6}},
  };
  for (const auto& c : cases) {
    // Only the pick fields are reset per row. No row takes three vertices, so the tool and snap
    // planes are never realigned here.
    pick_ = PlanePickFields{};
    pick_.PlanePickActive = 1;
    // Every click in these rows answers true.
    for (const PickClick& k : c.clicks) EXPECT_TRUE(click(k)) << c.name;
    EXPECT_EQ(pick_.PlanePickState, c.state) << c.name;
    EXPECT_EQ(pick_.PlanePickActive, c.active) << c.name;
    EXPECT_EQ(pick_.PlanePicked, c.picked) << c.name;
    ExpectNear(pick_.PlanePoints[0], c.p1, std::string(c.name) + " p1");
    ExpectNear(pick_.PlanePoints[1], c.p2, std::string(c.name) + " p2");
  }
  // A polygon click leaves the snap plane as snapping aligned it.
  ExpectNear(snapPlane_, TiltedPlane(), "snap plane after polygon picks");
}

TEST_F(PlanePickTest, ThreeVerticesAlignTheWorkPlane) {
  // p1 becomes the origin, and p2 - p1 = (100,0,0) and p3 - p1 = (0,0,-100) span the floor.
  const Vector3 p1{10, 0, 0}, p2{110, 0, 0}, p3{10, 0, -100};
  ASSERT_TRUE(click({kVertex, p1}));
  ASSERT_TRUE(click({kVertex, p2}));
  ASSERT_TRUE(click({kVertex, p3}));

  // The third vertex closes the pick: state back to 0, active off, picked on.
  EXPECT_EQ(pick_.PlanePickState, 0);
  EXPECT_EQ(pick_.PlanePickActive, 0);
  EXPECT_EQ(pick_.PlanePicked, 1);
  // (p2 - p1) x (p3 - p1) = (100,0,0) x (0,0,-100) points up.
  const Matrix4x3 plane = workPlaneObject();
  ExpectNear(plane.off, p1, "origin at the first point");
  ExpectNear(plane.v2, {0, 1, 0}, "normal");
  // Only the normal and the other axes' perpendicularity to it are fixed; their direction within
  // the plane is not checked.
  EXPECT_NEAR(Dot(plane.v1, plane.v2), 0.0, kTol);
  EXPECT_NEAR(Dot(plane.v3, plane.v2), 0.0, kTol);
  ExpectNear(snapPlane_, plane, "snap plane holds the picked plane");

  // The next hover's ApplyWorkPlane then takes the picked plane as base.
  setProjection(hostids::Projection_Perspective);
  Cfg_SetInt(settings_.get(), ToolPlaneMode, PlaneModeXZ);
  // Picked 1 makes the snap plane the base, and XZ mode in perspective turns nothing, so the
  // applied plane is the picked one.
  ExpectNear(tool_.ApplyWorkPlane(doc(), view(), settings_.get(), pick_.PlanePicked, snapPlane_, 1), plane,
             "applied");
}

TEST_F(PlanePickTest, ThreeVerticesOnATiltedFace) {
  // (p2-p1) = (0,1,1) and (p3-p1) = (2,0,0), whose cross product is (0,2,-2), normalised to (0,
  // 0.707, -0.707).
  const Vector3 p1{1, 1, 1}, p2{1, 2, 2}, p3{3, 1, 1};
  click({kVertex, p1});
  click({kVertex, p2});
  ASSERT_TRUE(click({kVertex, p3}));
  Vector3 n = Cross(p2 - p1, p3 - p1);
  NormalizeVector(n);
  ExpectNear(workPlaneObject().v2, n, "normal along (p2-p1)x(p3-p1)");
  ExpectNear(workPlaneObject().off, p1, "origin");
}

// A failed third vertex resets like ResetWorkPlane. The pick is cleared, the tool plane and
// work-plane object go to the identity, and the mode returns to XZ. It asks for exactly one redraw
// and one update.
TEST_F(PlanePickTest, FailedThirdVertexResetsThePlane) {
  const struct {
    const char* name;
    Vector3 p1, p2, p3;
  } cases[] = {
      {"points on one line", {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
      // (The same point twice in a row is one point: see ClickTable.)
      {"the first point again as the third", {1, 0, 0}, {2, 0, 5}, {1, 0, 0}},
      {"first point at the origin", {0, 0, 0}, {2, 0, 0}, {3, 0, 5}},
      {"second point at the origin", {1, 0, 5}, {0, 0, 0}, {3, 0, 1}},
  };
  for (const auto& c : cases) {
    pick_ = PlanePickFields{};
    pick_.PlanePickActive = 1;
    // The previous row's reset cleared these, so each row re-arms them.
    toolPlane_ = TiltedPlane();
    setWorkPlaneObject(TiltedPlane());
    Cfg_SetInt(settings_.get(), ToolPlaneMode, PlaneModeXY);
    // Counts are taken before all three clicks, so the +1 also shows the first two vertex clicks
    // request nothing.
    const int redraws = host_.redrawRequests();
    const int updates = host_.updateRequests();
    click({kVertex, c.p1});
    click({kVertex, c.p2});
    EXPECT_FALSE(click({kVertex, c.p3})) << c.name;

    EXPECT_EQ(pick_.PlanePickState, 0) << c.name;
    EXPECT_EQ(pick_.PlanePickActive, 0) << c.name;
    EXPECT_EQ(pick_.PlanePicked, 0) << c.name;
    for (const Vector3& p : pick_.PlanePoints) ExpectNear(p, {}, std::string(c.name) + " point");
    ExpectNear(toolPlane_, Matrix4x3::Identity(), std::string(c.name) + " tool plane");
    ExpectNear(workPlaneObject(), Matrix4x3::Identity(), std::string(c.name) + " work-plane object");
    EXPECT_EQ(Cfg_GetInt(settings_.get(), ToolPlaneMode, 0), PlaneModeXZ) << c.name;
    EXPECT_EQ(host_.redrawRequests(), redraws + 1) << c.name;
    EXPECT_EQ(host_.updateRequests(), updates + 1) << c.name;
  }
}

TEST_F(WorkPlaneTest, ResetWorkPlaneClearsEverythingAndAnswersFalse) {
  PlanePickFields pick;
  pick.PlanePickActive = 1;
  pick.PlanePicked = 1;
  pick.PlanePoints[0] = {1, 2, 3};
  // Setting the third entry shows every entry of PlanePoints is cleared, not only those a pick
  // fills.
  pick.PlanePoints[2] = {4, 5, 6};
  Matrix4x3 toolPlane = TiltedPlane();
  setWorkPlaneObject(TiltedPlane());
  Cfg_SetInt(settings_.get(), ToolPlaneMode, PlaneModeYZ);

  // Answers false, so a caller can return its result as a failed step.
  EXPECT_FALSE(tool_.ResetWorkPlane(doc(), settings_.get(), toolPlane, pick));
  ExpectNear(toolPlane, Matrix4x3::Identity(), "tool plane");
  ExpectNear(workPlaneObject(), Matrix4x3::Identity(), "work-plane object");
  EXPECT_EQ(Cfg_GetInt(settings_.get(), ToolPlaneMode, 0), PlaneModeXZ);
  EXPECT_EQ(pick.PlanePicked, 0);
  EXPECT_EQ(pick.PlanePickActive, 0);
  for (const Vector3& p : pick.PlanePoints) ExpectNear(p, {}, "point");

  // Missing pieces: nothing to write, still false and no crash.
  EXPECT_FALSE(tool_.ResetWorkPlane(nullptr, nullptr, toolPlane, pick));
}

// ===== AlignWorkPlaneToPoints ===============================================

TEST_F(WorkPlaneTest, AlignWorkPlaneToPointsTable) {
  // The origin is the first argument, and axis2 is (a - origin) x (b - origin) normalised. For the
  // floor, (10,0,0) x (0,0,-10) = (0,100,0) gives (0,1,0). Collinear points still answer true,
  // with a face-down frame. A point at the world origin is refused, and the object stays
  // untouched.
  const struct {
    const char* name;
    Vector3 origin, a, b;
    bool answer;
    Vector3 normal;
  } cases[] = {
      {"floor seen from above", {5, 0, 5}, {15, 0, 5}, {5, 0, -5}, true, {0, 1, 0}},
      {"wall facing +z", {0, 0, 3}, {10, 0, 3}, {0, 10, 3}, true, {0, 0, 1}},
      {"wall facing -x", {-2, 0, 0}, {-2, 0, 10}, {-2, 10, 0}, true, {-1, 0, 0}},
      {"collinear: face-down frame", {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, true, {0, -1, 0}},
      {"a at the origin refused", {1, 1, 1}, {0, 0, 0}, {3, 0, 0}, false, {}},
      {"b at the origin refused", {1, 1, 1}, {3, 0, 0}, {0, 0, 0}, false, {}},
  };
  for (const auto& c : cases) {
    setWorkPlaneObject(TiltedPlane());
    EXPECT_EQ(tool_.AlignWorkPlaneToPoints(c.origin, c.a, c.b), c.answer) << c.name;
    const Matrix4x3 plane = workPlaneObject();
    if (!c.answer) {
      ExpectNear(plane, TiltedPlane(), std::string(c.name) + " unchanged");
      continue;
    }
    ExpectNear(plane.off, c.origin, std::string(c.name) + " origin");
    // Wider bound: these frames come from ±90 degree headings turned in single precision.
    ExpectNear(plane.v2, c.normal, std::string(c.name) + " normal", kSingleQuarterTol);
    // Right-handed means axis3 x axis1 gives back axis2, the same rule WorkPlaneNormal uses.
    ExpectNear(Cross(plane.v3, plane.v1), plane.v2, std::string(c.name) + " right-handed");
  }
}

// These three points would make a plane, so the refusal comes from the missing document alone.
TEST_F(WorkPlaneTest, AlignWorkPlaneToPointsWithoutDocumentRefuses) {
  host_.setDocumentless(true);
  EXPECT_FALSE(tool_.AlignWorkPlaneToPoints({1, 0, 0}, {2, 0, 0}, {1, 0, 1}));
  // Restores the fixture's document.
  host_.setDocumentless(false);
}

// ===== The surface work plane, end to end ====================================

class SurfacePlaneRoad : public mvtest::SolidToolRoad {};

using mvtest::ExpectVec;

TEST_F(SurfacePlaneRoad, ACubeMadeOnAFaceOfATurnedCubeStandsOutOfThatFace) {
  // A cube of 200 turned 90 degrees about Z: its own +x face is the top in
  // the world, so the hit normal the ray collider reports in the object's
  // space, (1, 0, 0), becomes the world's (0, 1, 0) only through the object's
  // axes. Its -z face stays in front. The three clicks of the short free
  // drag: two corners on the face, snapped to it, then the height with
  // snapping off (the face would catch the height point).
  const HMat turned{{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  // Sizes and centres follow from the clicks. On the top face, the corners span 70 by 70 and the
  // height point lies 80 above, so size.y, the extent along the normal, is 80. The centre is the
  // corners' midpoint (-5,100,15) plus 40 along (0,1,0). On the front face, the centre is
  // (-5,10,-100) plus 30 along (0,0,-1).
  const struct {
    const char* name;
    HVec3 corner1, corner2, heightAt;
    HVec3 normal;  ///< the face's normal in the world
    HVec3 size, centre;
  } rows[] = {
      {"top face (the object's +x face)", {30, 100, -20}, {-40, 100, 50}, {-40, 180, 50},
       {0, 1, 0}, {70, 80, 70}, {-5, 140, 15}},
      {"front face", {20, 40, -100}, {-30, -20, -100}, {-30, -20, -160},
       {0, 0, -1}, {50, 60, 60}, {-5, 10, -130}},
  };
  // Axes rebuilt from angles carry the host's single-precision quarter turn.
  constexpr double kFaceTol = 1e-6;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row starts with no tool and an empty scene, so the previous row's cubes do not count.
    host_.deselectTool();
    clearScene();
    HNode* box = Obj_New(hostapi::HostObj_Cube);
    Doc_AddObject(doc_, box, nullptr, nullptr, 0);
    Obj_SetGlobalMatrix(box, &turned);
    select(PluginId_Cube, DragModeFree, ClickModeShort);
    Cfg_SetInt(settings(), ToolPlaneMode, PlaneModeSurface);
    Cfg_SetBool(settings(), ToolSnapEnable, true);
    Cfg_SetBool(settings(), ToolSnapPolygon, true);
    // Only polygon snapping stays on, so the hover hits report SnapMode_Polygon and surface mode
    // takes the face.
    for (const int32_t m : {hostapi::SnapMode_Vertex, hostapi::SnapMode_Edge, hostapi::SnapMode_Workplane,
                            hostapi::SnapMode_GridPoint, hostapi::SnapMode_GridLine, hostapi::SnapMode_Midpoint})
      Snap_SwitchMode(false, doc_, m);
    Snap_SwitchMode(true, doc_, hostapi::SnapMode_Polygon);
    Snap_SwitchMode(true, doc_, hostapi::SnapMode_Master);

    // Hovering the face aligns the snap plane to it; the next hover makes
    // that the work plane.
    hover(r.corner1);
    hover(r.corner1);
    // Two hovers: the second one's ApplyWorkPlane takes the plane the first one snapped to.
    EXPECT_EQ(state().LastSnapMode, hostapi::SnapMode_Polygon);
    ExpectVec(ToHost(state().ToolPlane.v2), r.normal, kFaceTol);
    ExpectVec(ToHost(state().ToolPlane.off), r.corner1, kFaceTol);
    ExpectVec(Obj_GetGlobalMatrix(host_.workPlane()).v2, r.normal, kFaceTol);

    click(r.corner1);
    click(r.corner2);
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    click(r.heightAt);

    // Every cube except the turned box is new, and exactly one must have been made.
    std::vector<HNode*> made;
    for (HNode* n : ofType(hostapi::HostObj_Cube))
      if (n != box) made.push_back(n);
    ASSERT_EQ(made.size(), 1u);
    const HMat m = Obj_GetGlobalMatrix(made[0]);
    const HVec3 size = Cfg_GetVector(Node_GetSettings(made[0]), Cube_Size);
    ExpectVec(m.v2, r.normal, kFaceTol);
    ExpectVec(size, r.size, kFaceTol);
    ExpectVec(m.off, r.centre, kFaceTol);
    // Its bottom face is the footprint on the face: it stands out of the
    // turned cube, not in it.
    const HVec3 bottom{m.off.x - m.v2.x * size.y / 2, m.off.y - m.v2.y * size.y / 2, m.off.z - m.v2.z * size.y / 2};
    ExpectVec(bottom, {(r.corner1.x + r.corner2.x) / 2, (r.corner1.y + r.corner2.y) / 2,
                       (r.corner1.z + r.corner2.z) / 2}, kFaceTol);
  }
}

}  // namespace
