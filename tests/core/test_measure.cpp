// Drag measurement of the tool core, called directly with a running host:
// the worked examples of every measuring operation, their degenerate
// inputs (zero steps, zero directions, coincident points) and the base
// rectangle measured from a real cursor in a real view.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvhostids.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "host/views.h"
#include "support/host_fixture.h"

namespace {

// Tolerance for the tests that call the tool directly on exact inputs, with no view in between.
constexpr double kTol = 1e-9;
/// Points that went through the view's projection and back.
constexpr double kViewTol = 1e-6;
// Degrees to radians, for building and reading the snap angles.
constexpr double kDeg = std::numbers::pi / 180.0;

// Compares each coordinate on its own, so a failure names the case and the axis that is off.
void ExpectNear(const Vector3& a, const Vector3& e, const std::string& what, double tol = kTol) {
  EXPECT_NEAR(a.x, e.x, tol) << what << " x";
  EXPECT_NEAR(a.y, e.y, tol) << what << " y";
  EXPECT_NEAR(a.z, e.z, tol) << what << " z";
}


// The offset comes first in Matrix4x3's order and the axes follow; it defaults to the origin.
Matrix4x3 Axes(Vector3 a1, Vector3 a2, Vector3 a3, Vector3 off = {}) { return Matrix4x3{off, a1, a2, a3}; }

/// A work plane that is neither at the origin nor aligned with the world:
/// the XY wall (normal +z) moved to (10, 20, 30).
Matrix4x3 WallPlane() { return Axes({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {10, 20, 30}); }
/// The ground whose object's origin lies 1e18 along x: the plane still
/// passes through the world's origin, where the measures take it (points
/// some units apart, taken about the object's origin, would be 1e18 apart
/// from it and lose every digit of their difference).
Matrix4x3 FarGround() { return Axes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1e18, 0, 0}); }

// Every test calls the tool's measures directly with a running host; settings_ is used only by the
// measures that read settings (grid spacing, drag mode).
class MeasureTest : public mvtest::HostFixture {
 protected:
  MVTOOL tool_;
  hostapi::Settings settings_;
};

// ===== MeasureAlongLine =====================================================

TEST_F(MeasureTest, MeasureAlongLineTable) {
  // Rows for MeasureAlongLine. In the first row the foot of P on the line from B along D is (30,
  // 0, 0); size x is the 40 from the foot across to P, size z is the 30 from B along to the foot;
  // mid is halfway from B to P. With a zero direction, size z is the full distance |P - B| =
  // sqrt(30² + 40²) = 50.
  const struct {
    const char* name;
    Matrix4x3 plane;
    Vector3 P, B, D;
    Vector3 size, foot, newP, mid;
  } cases[] = {
      {"depth across an x edge", Matrix4x3::Identity(), {30, 0, 40}, {0, 0, 0}, {1, 0, 0},
       {40, 0, 30}, {30, 0, 0}, {30, 0, 40}, {15, 0, 20}},
      {"P above the plane drops to B's height", Matrix4x3::Identity(), {30, 25, 40}, {0, 5, 0}, {1, 0, 0},
       {40, 0, 30}, {30, 5, 0}, {30, 5, 40}, {15, 5, 20}},
      {"zero direction: the foot is P", Matrix4x3::Identity(), {30, 0, 40}, {0, 0, 0}, {0, 0, 0},
       {0, 0, 50}, {30, 0, 40}, {30, 0, 40}, {15, 0, 20}},
      // On the wall plane, plane x = world x, plane z = world -y, height = world z.
      {"on a wall plane", WallPlane(), {40, 20, 30}, {10, 0, 30}, {0, 1, 0},
       {30, 0, 20}, {10, 20, 30}, {40, 20, 30}, {25, 10, 30}},
  };
  for (const auto& c : cases) {
    Vector3 size, foot, mid;
    // P is passed by reference and may be moved to B's height, so each row works on its own copy.
    Vector3 P = c.P;
    EXPECT_TRUE(tool_.MeasureAlongLine(size, P, c.B, foot, c.plane, mid, c.D)) << c.name;
    ExpectNear(size, c.size, std::string(c.name) + " size");
    ExpectNear(foot, c.foot, std::string(c.name) + " foot");
    ExpectNear(P, c.newP, std::string(c.name) + " P");
    ExpectNear(mid, c.mid, std::string(c.name) + " mid");
  }
}

// ===== MeasureRectangle =====================================================

TEST_F(MeasureTest, MeasureRectangleTable) {
  // Rows for MeasureRectangle, with A as the depth point and B to C as the edge. In the worked
  // example the edge is 100 long along x and A stands 30 across it. The size is therefore (30, 0,
  // 100), the centre (50, 0, 15) is halfway along and halfway across, and the far corner (100, 0,
  // 30) is C moved by the depth.
  const struct {
    const char* name;
    Vector3 A, B, C;
    Vector3 size, centre, corner;
  } cases[] = {
      {"worked example", {40, 0, 30}, {0, 0, 0}, {100, 0, 0}, {30, 0, 100}, {50, 0, 15}, {100, 0, 30}},
      {"depth on the other side is signed", {40, 0, -30}, {0, 0, 0}, {100, 0, 0}, {-30, 0, 100}, {50, 0, -15},
       {100, 0, -30}},
      {"edge along +z", {-20, 0, 10}, {0, 0, 0}, {0, 0, 60}, {20, 0, 60}, {-10, 0, 30}, {-20, 0, 60}},
      // Coincident edge points: theta = pi/2, R's axis1 along +z.
      {"coincident edge points", {40, 0, 30}, {5, 0, 5}, {5, 0, 5}, {-35, 0, 0}, {22.5, 0, 5}, {40, 0, 5}},
  };
  for (const auto& c : cases) {
    Vector3 size, centre;
    // MeasureRectangle overwrites A with the far corner, hence the copy.
    Vector3 A = c.A;
    EXPECT_TRUE(tool_.MeasureRectangle(size, A, c.B, c.C, Matrix4x3::Identity(), centre)) << c.name;
    ExpectNear(size, c.size, std::string(c.name) + " size");
    ExpectNear(centre, c.centre, std::string(c.name) + " centre");
    ExpectNear(A, c.corner, std::string(c.name) + " far corner");
  }
}

// ===== PlaneHeading =========================================================

TEST_F(MeasureTest, PlaneHeadingTable) {
  // PlaneHeading is the angle of b - a in the plane, from its x axis toward its z axis. On the
  // wall, b - a = (1, -1, 0) is plane (1, 1), which gives 45 degrees. On the far ground the plane
  // is taken through the world's origin, so (5, 0, 5) also gives 45.
  const struct {
    const char* name;
    Vector3 a, b;
    Matrix4x3 plane;
    double heading;
  } cases[] = {
      {"along +x", {0, 0, 0}, {5, 0, 0}, Matrix4x3::Identity(), 0.0},
      {"along +z", {0, 0, 0}, {0, 0, 5}, Matrix4x3::Identity(), std::numbers::pi / 2},
      {"along -z", {0, 0, 0}, {0, 0, -5}, Matrix4x3::Identity(), -std::numbers::pi / 2},
      {"along -x: single-precision pi", {0, 0, 0}, {-5, 0, 0}, Matrix4x3::Identity(), SinglePrecisionPi},
      {"equal points", {3, 3, 3}, {3, 3, 3}, Matrix4x3::Identity(), std::numbers::pi / 2},
      {"45 degrees on the wall plane", {10, 20, 30}, {11, 19, 30}, WallPlane(), std::numbers::pi / 4},
      {"45 degrees on the far ground", {0, 0, 0}, {5, 0, 5}, FarGround(), std::numbers::pi / 4},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(tool_.PlaneHeading(c.a, c.b, PlaneCarrier(c.plane)), c.heading, kTol) << c.name;
  // With a default PlaneCarrier the -x heading must equal SinglePrecisionPi exactly, not just
  // within kTol.
  EXPECT_EQ(tool_.PlaneHeading({0, 0, 0}, {-5, 0, 0}, PlaneCarrier()), SinglePrecisionPi);
}

// ===== SnapAngle ============================================================

TEST_F(MeasureTest, SnapAngleToTenDegreeSteps) {
  // Directions in the plane, measured from its x axis toward its z axis.
  const struct {
    double degrees;
    double snapped;
  } cases[] = {
      {14, 10}, {15, 20}, {-15, -10}, {0, 0}, {94, 90}, {181, 180}, {-44, -40}, {-46, -50},
  };
  // Each probe lies 200 units from base, so snapping should turn P without changing that distance.
  const Vector3 base{5, 0, -5};
  const double step = 10 * kDeg;
  // The rows show the rounding: 14 goes down to 10 and 15 up to 20, while -15 goes up to -10. Both
  // the moved P and the returned point must land on the snapped direction.
  for (const auto& c : cases) {
    const double a = c.degrees * kDeg;
    Vector3 P = base + 200.0 * Vector3{std::cos(a), 0, std::sin(a)};
    const Vector3 answer = tool_.SnapAngle(P, base, step, PlaneCarrier());
    const double s = c.snapped * kDeg;
    const Vector3 expected = base + 200.0 * Vector3{std::cos(s), 0, std::sin(s)};
    ExpectNear(P, expected, std::to_string(c.degrees) + " degrees");
    ExpectNear(answer, expected, std::to_string(c.degrees) + " degrees (answer)");
  }
}

TEST_F(MeasureTest, SnapAngleKeepsTheFullDistanceAndDropsToTheBaseHeight) {
  // 3-4-5 with a height difference: the distance includes it.
  const Vector3 base{0, 0, 0};
  // The in-plane part (3, 0.1) is under two degrees off +x, so a 90-degree step snaps it to +x.
  Vector3 P{3, 4, 0.1};
  tool_.SnapAngle(P, base, 90 * kDeg, PlaneCarrier());
  ExpectNear(P, {std::sqrt(9 + 16 + 0.01), 0, 0}, "snapped to +x at the base height");
}

// base is the wall's origin (10, 20, 30); a 14-degree direction in the wall's own x/z must snap to
// 10 there.
TEST_F(MeasureTest, SnapAngleOnAWallPlane) {
  const Matrix4x3 wall = WallPlane();
  const Vector3 base = ApplyToPoint(wall, {0, 0, 0});
  // 14 degrees in the wall's own x/z.
  Vector3 P = ApplyToPoint(wall, Vector3{std::cos(14 * kDeg), 0, std::sin(14 * kDeg)} * 50.0);
  tool_.SnapAngle(P, base, 10 * kDeg, PlaneCarrier(wall));
  ExpectNear(P, ApplyToPoint(wall, Vector3{std::cos(10 * kDeg), 0, std::sin(10 * kDeg)} * 50.0), "wall");
}

TEST_F(MeasureTest, SnapAngleOnTheFarGround) {
  // The point lies 200 units from the world's origin, through which the far ground's plane is
  // taken, not from the object's origin at 1e18.
  Vector3 P{200 * std::cos(14 * kDeg), 0, 200 * std::sin(14 * kDeg)};
  tool_.SnapAngle(P, {0, 0, 0}, 10 * kDeg, PlaneCarrier(FarGround()));
  ExpectNear(P, {200 * std::cos(10 * kDeg), 0, 200 * std::sin(10 * kDeg)}, "far ground");
}

// Zero, NaN, infinite and denormal-sized steps: P must come back unchanged, both in place and as
// the answer.
TEST_F(MeasureTest, SnapAngleSkipsStepsThatCannotSnap) {
  const Vector3 original{30, 0, 17};
  for (double step : {0.0, std::nan(""), HUGE_VAL, 1e-300}) {
    Vector3 P = original;
    const Vector3 answer = tool_.SnapAngle(P, {1, 0, 1}, step, PlaneCarrier());
    ExpectNear(P, original, "step " + std::to_string(step));
    ExpectNear(answer, original, "step " + std::to_string(step) + " (answer)");
  }
}

// ===== QuantizeHeight =======================================================

TEST_F(MeasureTest, QuantizeHeightTable) {
  // Rows of grid step, measured height and expected height. With step 100, 150.9 stays 100 but 151
  // goes to 200. Negative heights mirror positive ones, so -151 gives -200.
  const struct {
    int32_t step;
    double height;
    double quantized;
  } cases[] = {
      {100, 149.7, 100}, {100, 150.9, 100}, {100, 151, 200},  {100, -151, -200}, {100, 50.9, 0},
      {100, 51, 100},    {100, -50, 0},     {10, 59.9, 50},   {10, 55, 50},      {50, 99, 50},
      {200, 251, 400},   {200, 250.5, 200}, {1, 7.9, 7},
  };
  for (const auto& c : cases) {
    // The grid spacing is read from settings on each call, so each row sets its own step before
    // measuring.
    Cfg_SetInt(settings_.get(), ToolGridSpacing, c.step);
    const Vector3 base{10, 5, -20};
    Vector3 top = base + Vector3{30, c.height, 40};
    Vector3 centre{25, c.height / 2 + 5, 0};
    // The box is built consistently: size.y is the height's magnitude, and x and z must come back
    // exactly as given.
    Vector3 size{30, std::fabs(c.height), 40};
    const std::string what = "step " + std::to_string(c.step) + " height " + std::to_string(c.height);
    EXPECT_TRUE(tool_.QuantizeHeight(settings_.get(), base, top, centre, size, Matrix4x3::Identity())) << what;
    EXPECT_NEAR(size.y, std::fabs(c.quantized), kTol) << what;
    EXPECT_EQ(size.x, 30) << what;
    EXPECT_EQ(size.z, 40) << what;
    ExpectNear(top, base + Vector3{30, c.quantized, 40}, what + " top");
    // The centre goes to half the height above the plane (not the base).
    ExpectNear(centre, {25, std::fabs(c.quantized) / 2, 0}, what + " centre");
  }
}

// On the wall the height runs along the wall's normal (world z). In plane units 160 quantizes to
// 200, and the centre moves to 100, half of it.
TEST_F(MeasureTest, QuantizeHeightOnAWallPlaneMovesAlongItsNormal) {
  Cfg_SetInt(settings_.get(), ToolGridSpacing, 100);
  const Matrix4x3 wall = WallPlane();
  const Vector3 base = ApplyToPoint(wall, {5, 0, 5});
  Vector3 top = ApplyToPoint(wall, {25, 160, 45});
  Vector3 centre = ApplyToPoint(wall, {15, 80, 25});
  Vector3 size{20, 160, 40};
  tool_.QuantizeHeight(settings_.get(), base, top, centre, size, wall);
  ExpectNear(top, ApplyToPoint(wall, {25, 200, 45}), "top");
  ExpectNear(centre, ApplyToPoint(wall, {15, 100, 25}), "centre");
  EXPECT_NEAR(size.y, 200, kTol);
}

// Inputs for which QuantizeHeight still reports success but must leave top, centre and size
// untouched.
TEST_F(MeasureTest, QuantizeHeightLeavesTheMeasuredHeight) {
  const struct {
    const char* name;
    bool setStep;
    int32_t step;
    double height;
  } cases[] = {
      {"zero height", true, 100, 0.0},
      {"grid spacing 0", true, 0, 151.0},
      {"negative grid spacing", true, -100, 151.0},
      {"no grid spacing set", false, 0, 151.0},
  };
  for (const auto& c : cases) {
    // A fresh settings object per row, so the unset row really has no grid spacing rather than the
    // previous row's value.
    hostapi::Settings settings;
    if (c.setStep) Cfg_SetInt(settings.get(), ToolGridSpacing, c.step);
    const Vector3 base{1, 2, 3};
    const Vector3 top0 = base + Vector3{0, c.height, 0};
    const Vector3 centre0{7, 8, 9};
    const Vector3 size0{4, c.height, 6};
    Vector3 top = top0, centre = centre0, size = size0;
    EXPECT_TRUE(tool_.QuantizeHeight(settings.get(), base, top, centre, size, Matrix4x3::Identity())) << c.name;
    EXPECT_EQ(top, top0) << c.name;
    EXPECT_EQ(centre, centre0) << c.name;
    EXPECT_EQ(size, size0) << c.name;
  }
}

// ===== LockToDominantAxis, ScaleMatrixFromSize ==============================

TEST_F(MeasureTest, LockToDominantAxisTable) {
  // LockToDominantAxis keeps the larger of the plane x and plane z offsets from a, zeroes the
  // other and keeps b's height; a tie leaves b as it is. On the wall, b - a is plane (2, 10), so
  // only plane z is kept, giving (10, 10, 30).
  const struct {
    const char* name;
    Vector3 a, b;
    Matrix4x3 plane;
    Vector3 locked;
  } cases[] = {
      {"x dominates", {0, 0, 0}, {10, 0, 3}, Matrix4x3::Identity(), {10, 0, 0}},
      {"z dominates", {0, 0, 0}, {3, 0, -10}, Matrix4x3::Identity(), {0, 0, -10}},
      {"a tie stays", {0, 0, 0}, {3, 0, 3}, Matrix4x3::Identity(), {3, 0, 3}},
      {"height is kept", {1, 1, 1}, {11, 7, 2}, Matrix4x3::Identity(), {11, 7, 1}},
      {"in the wall's own axes", {10, 20, 30}, {12, 10, 30}, WallPlane(), {10, 10, 30}},
      {"on the far ground", {0, 0, 0}, {10, 0, 3}, FarGround(), {10, 0, 0}},
  };
  for (const auto& c : cases) ExpectNear(tool_.LockToDominantAxis(c.a, c.b, PlaneCarrier(c.plane)), c.locked, c.name);
}

// ScaleMatrixFromSize normalises each axis, scales it by the matching size and drops the offset. A
// zero size gives 0.001 on axes 1 and 3 but 0 on axis 2, and a zero axis stays zero.
TEST_F(MeasureTest, ScaleMatrixFromSizeTable) {
  const struct {
    const char* name;
    Matrix4x3 m;
    Vector3 size;
    Matrix4x3 expected;
  } cases[] = {
      {"zero size", Matrix4x3::Identity(), {0, 0, 0}, Axes({0.001, 0, 0}, {0, 0, 0}, {0, 0, 0.001})},
      {"axes normalised, offset dropped", Axes({2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {5, 5, 5}), {10, 20, 30},
       Axes({10, 0, 0}, {0, 20, 0}, {0, 0, 30})},
      {"negative sizes flip", Matrix4x3::Identity(), {-1, -2, -3}, Axes({-1, 0, 0}, {0, -2, 0}, {0, 0, -3})},
      {"zero axis stays zero", Axes({0, 0, 0}, {0, 1, 0}, {0, 0, 1}), {5, 5, 5}, Axes({0, 0, 0}, {0, 5, 0}, {0, 0, 5})},
  };
  for (const auto& c : cases) {
    const Matrix4x3 r = tool_.ScaleMatrixFromSize(c.m, c.size);
    ExpectNear(r.off, c.expected.off, std::string(c.name) + " offset");
    ExpectNear(r.v1, c.expected.v1, std::string(c.name) + " axis1");
    ExpectNear(r.v2, c.expected.v2, std::string(c.name) + " axis2");
    ExpectNear(r.v3, c.expected.v3, std::string(c.name) + " axis3");
  }
}

// ===== BaseRectangleFromDrag through a real view ============================

class BaseRectangleTest : public MeasureTest {
 protected:
  // Every test here uses a perspective view with a snap engine bound to the host's document and
  // view.
  BaseRectangleTest() {
    host::views::setKind(view(), hostids::Projection_Perspective);
    engine_ = Snap_New();
    Snap_Init(engine_, doc(), view(), 0);
    // Nothing snaps: the cursor lands on the plane of the constraint.
    Snap_SwitchMode(false, doc(), hostapi::SnapMode_Master);
  }
  ~BaseRectangleTest() override { Snap_FreeAndClear(&engine_); }

  HDoc* doc() { return host_.document(); }
  HView* view() { return host_.activeView(); }
  // Projects a world point to its pixel in the active view, so that the drag can be fed a real
  // cursor position.
  Vector3 pixelOf(const Vector3& p) { return FromHost(View_WorldToScreen(view(), ToHost(p))); }

  struct Result {
    Vector3 size, centre, point;
    // Sentinels outside the expected 0 and 1, so an output the tool never writes fails the mode
    // and below checks.
    int32_t mode = -7, below = -7;
    double mouseX = 0, mouseY = 0;
  };

  /// The height stage: the cursor on the upright plane through P1 with
  /// normal N, as the drag tools measure it.
  Result drag(const Vector3& cursorAt, const Vector3& P0, const Vector3& P1, const Vector3& N) {
    // The cursor is placed where cursorAt projects; the constraint is the plane through P1 with
    // normal N.
    const Vector3 px = pixelOf(cursorAt);
    Result r;
    Matrix4x3 snapPlane;
    EXPECT_TRUE(tool_.BaseRectangleFromDrag(doc(), settings_.get(), view(), engine_, px.x, px.y, r.size, r.centre,
                                            P0, P1, r.point, Matrix4x3::Identity(), r.mode, ConstraintPointNormal,
                                            N, r.below, snapPlane, r.mouseX, r.mouseY));
    // The mouse outputs must echo the pixel handed in, exactly.
    EXPECT_EQ(r.mouseX, px.x);
    EXPECT_EQ(r.mouseY, px.y);
    return r;
  }

  HSnapEngine* engine_ = nullptr;
};

TEST_F(BaseRectangleTest, WorkedExamples) {
  // The edge from P0 to P1 is sqrt(100² + 50²) = sqrt(12500) long, which is the value of half.
  const Vector3 P0{0, 0, 0}, P1{100, 0, 50}, N{1, 0, 0};
  const double half = std::sqrt(12500.0);
  // Free drag: size is P1 - P0 with the cursor's height, and the centre sits at half of each.
  // Below the plane the size's height stays positive but the centre drops to -15 and below is 1.
  // Centre drag: a square of side 2·sqrt(12500), twice the P0–P1 distance, centred on P0.
  const struct {
    const char* name;
    int32_t dragMode;
    Vector3 cursor;
    Vector3 size, centre;
    int32_t below;
  } cases[] = {
      {"free drag", DragModeFree, {100, 30, 50}, {100, 30, 50}, {50, 15, 25}, 0},
      {"free drag below the plane", DragModeFree, {100, -30, 50}, {100, 30, 50}, {50, -15, 25}, 1},
      // Taken at the base's own height: nothing is below it, so the shape
      // stands upright rather than turned over.
      {"height at the base's own height", DragModeFree, {100, 0, 50}, {100, 0, 50}, {50, 0, 25}, 0},
      {"centre drag", DragModeCenter, {100, 30, 50}, {2 * half, 30, 2 * half}, {0, 15, 0}, 0},
  };
  for (const auto& c : cases) {
    // The drag mode is read from settings, so it must be set before each drag.
    Cfg_SetInt(settings_.get(), ToolDragMode, c.dragMode);
    const Result r = drag(c.cursor, P0, P1, N);
    ExpectNear(r.point, c.cursor, std::string(c.name) + " point", kViewTol);
    ExpectNear(r.size, c.size, std::string(c.name) + " size", kViewTol);
    ExpectNear(r.centre, c.centre, std::string(c.name) + " centre", kViewTol);
    EXPECT_EQ(r.below, c.below) << c.name;
    // Every row expects mode 0.
    EXPECT_EQ(r.mode, 0) << c.name;
  }
}

// Only the through-point constraint is used here, so no normal is given.
TEST_F(BaseRectangleTest, FootprintStageOnTheWorkPlane) {
  // Constraint 1: the cursor lands on the plane through P0 parallel to the
  // work plane; P1 is where the cursor is, the height is 0.
  Cfg_SetInt(settings_.get(), ToolDragMode, DragModeFree);
  const Vector3 P0{-40, 0, 20};
  const Vector3 target{60, 0, -30};
  const Vector3 px = pixelOf(target);
  Result r;
  Matrix4x3 snapPlane;
  tool_.BaseRectangleFromDrag(doc(), settings_.get(), view(), engine_, px.x, px.y, r.size, r.centre, P0, target,
                              r.point, Matrix4x3::Identity(), r.mode, ConstraintThroughPoint, {}, r.below, snapPlane,
                              r.mouseX, r.mouseY);
  ExpectNear(r.point, target, "point", kViewTol);
  // target - P0 is (100, 0, -50); the size holds the magnitudes and the centre (10, 0, -5) is
  // their midpoint.
  ExpectNear(r.size, {100, 0, 50}, "size", kViewTol);
  ExpectNear(r.centre, {10, 0, -5}, "centre", kViewTol);
}

}  // namespace
