// The edges of the cursor snapping: PointNearCursor just inside and just
// outside its reach, and a cursor ray that points upward, whose answer is
// the host snap of the far point with work-plane snapping forced on.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "core/mvhostids.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "support/host_fixture.h"

namespace {

constexpr double kViewTol = 1e-6;

void ExpectNear(const Vector3& a, const Vector3& e, const std::string& what) {
  EXPECT_NEAR(a.x, e.x, kViewTol) << what << " x";
  EXPECT_NEAR(a.y, e.y, kViewTol) << what << " y";
  EXPECT_NEAR(a.z, e.z, kViewTol) << what << " z";
}

class CursorSnapLimits : public mvtest::HostFixture {
 protected:
  HDoc* doc() { return host_.document(); }
  HView* view() { return host_.activeView(); }
  Vector3 underCursor(double x, double y, double depth) {
    return FromHost(host::views::screenToWorld(view(), HVec3{x, y, depth}));
  }

  MVTOOL tool_;
  hostapi::Settings settings_;
};

// ===== PointNearCursor ==========================================================

// The probes reach radius - 1 pixels along the horizontal, the vertical and
// the main diagonal, and the host's range test two more: a point radius + 1
// pixels away is near, radius + 2 is not. The cursor is truncated toward
// zero before the probes.
TEST_F(CursorSnapLimits, PointNearCursorJustInsideAndJustOutsideItsReach) {
  host::views::setKind(view(), hostids::Projection_Front);
  const double px = 420, py = 270;
  const Vector3 point = underCursor(px, py, 500);
  const struct {
    const char* direction;
    double ux, uy;
  } directions[] = {{"right", 1, 0},  {"left", -1, 0},          {"down", 0, 1},
                    {"up", 0, -1},    {"down right", 1, 1},     {"up left", -1, -1}};
  for (const int32_t radius : {1, 3, 10}) {
    Cfg_SetInt(settings_.get(), ToolSnapRadius, radius);
    for (const auto& d : directions) {
      for (const auto& [reach, near] : {std::pair{radius + 1.0, true}, std::pair{radius + 2.0, false}}) {
        const std::string what =
            std::string(d.direction) + " radius " + std::to_string(radius) + " at " + std::to_string(reach);
        EXPECT_EQ(tool_.PointNearCursor(settings_.get(), view(), point, px + d.ux * reach, py + d.uy * reach), near)
            << what;
      }
    }
    // A fraction of a pixel: the cursor is truncated, not rounded.
    const double r = radius;
    EXPECT_TRUE(tool_.PointNearCursor(settings_.get(), view(), point, px + r + 1.9, py)) << radius;
    EXPECT_FALSE(tool_.PointNearCursor(settings_.get(), view(), point, px - r - 1.5, py)) << radius;
    EXPECT_TRUE(tool_.PointNearCursor(settings_.get(), view(), point, px, py + r + 1.9)) << radius;
    EXPECT_FALSE(tool_.PointNearCursor(settings_.get(), view(), point, px, py - r - 1.5)) << radius;
  }
}

// ===== The upward cursor ray ======================================================

// Looking 30 degrees up from (0, 100, -1000): the central ray rises and never
// meets the floor. The document's work plane is raised to y = 2000, where
// the ray does meet it; only the host's work-plane snapping, which the
// module switches on for the query, finds that point.
TEST_F(CursorSnapLimits, AnUpwardRayLandsWhereTheHostSnapsTheFarPoint) {
  const double pitch = std::numbers::pi / 6;
  const Vector3 eye{0, 100, -1000};
  host::views::setCamera(view(), ToHost(Matrix4x3{eye,
                                                  {1, 0, 0},
                                                  {0, std::cos(pitch), -std::sin(pitch)},
                                                  {0, std::sin(pitch), std::cos(pitch)}}));
  constexpr double kRaisedPlane = 2000.0;
  HNode* workPlane = Snap_WorkPlaneObject(doc());
  ASSERT_NE(workPlane, nullptr);
  const HMat raised{{0, kRaisedPlane, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Obj_SetGlobalMatrix(workPlane, &raised);
  for (const int32_t mode : {hostapi::SnapMode_Vertex, hostapi::SnapMode_Edge, hostapi::SnapMode_Polygon,
                             hostapi::SnapMode_GridPoint, hostapi::SnapMode_GridLine, hostapi::SnapMode_Workplane})
    Snap_SwitchMode(false, doc(), mode);
  Snap_SwitchMode(true, doc(), hostapi::SnapMode_Master);

  const double x = 400, y = 300;
  const Vector3 nearPoint = underCursor(x, y, 0);
  const Vector3 farPoint = underCursor(x, y, 10000);
  const Vector3 ray = farPoint - nearPoint;
  ASSERT_GT(ray.y, 0.0) << "the ray must rise";
  const Vector3 expected = nearPoint + ray * ((kRaisedPlane - nearPoint.y) / ray.y);
  const Vector3 W = underCursor(x, y, 500);
  const Vector3 moved = expected - farPoint;
  ASSERT_GT(std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z), 100.0)
      << "the snap moves the far point";

  const Matrix4x3 toolPlane = Matrix4x3::Identity();
  for (const int32_t constraint : {int32_t{ConstraintWorkPlane}, int32_t{ConstraintThroughPoint}, int32_t{4}}) {
    const std::string what = "constraint " + std::to_string(constraint);
    ExpectNear(tool_.IntersectWorkPlane(doc(), view(), {0, 1, 0}, x, y, {0, 0, 0}, constraint, W), expected, what);
    ExpectNear(tool_.CursorOnWorkPlane(doc(), view(), x, y, toolPlane, constraint, {50, 0, 50}, {}, {}), expected,
               what + ", through CursorOnWorkPlane");
    EXPECT_FALSE(Snap_ModeIsOn(doc(), hostapi::SnapMode_Workplane)) << what << ": switched back off";
    EXPECT_TRUE(Snap_ModeIsOn(doc(), hostapi::SnapMode_Master)) << what;
  }
}

}  // namespace
