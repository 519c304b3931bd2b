// The cursor ray and the plane it must meet, when the ray rises in the world.
//
// A ray that rises misses the ground only when the camera looks at the
// ground from above. On a standing work plane (the XY and YZ plane modes, a
// plane object turned a quarter), on one that faces down and is seen from
// below, and on the upright plane a height is read on, a ray that rises a
// little still meets the plane in front of the camera, and the click lands
// there. The host's snapping, the far point or the point under the cursor
// answer only where the plane lies behind the camera.
//
// The end-to-end table drives the cube tool with its snapping off in a scene
// that the host's snapping would catch: a large box around the camera and
// the plane. A click the host's snapping answered would land on its walls.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvhostids.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "support/host_fixture.h"
#include "support/solid_road.h"

namespace {

using mvtest::ExpectVec;
using mvtest::Len;

HVec3 Add(HVec3 a, HVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
HVec3 Sub(HVec3 a, HVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
HVec3 Scale(HVec3 v, double s) { return {v.x * s, v.y * s, v.z * s}; }
double DotH(HVec3 a, HVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
HVec3 Apply(const HMat& m, HVec3 p) {
  return Add(m.off, Add(Scale(m.v1, p.x), Add(Scale(m.v2, p.y), Scale(m.v3, p.z))));
}

const HMat kIdentity{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// ===== The cube made where the rays meet the plane ==========================

/// How the row's work plane is chosen.
enum class PlaneFrom { Mode, LinkedObject };

struct PlaneRow {
  const char* name;
  PlaneFrom from;
  /// The plane mode (2000), for PlaneFrom::Mode.
  int32_t mode;
  /// The linked object's frame, for PlaneFrom::LinkedObject; for the plane
  /// modes, the tool plane the mode makes of the world (unit axes: axis 1,
  /// the normal, axis 3).
  HMat plane;
  HVec3 eye, target;
  /// In the plane's coordinates: the two footprint corners (y = 0), then the
  /// height click above the second corner.
  HVec3 first, second;
  double height;
  /// The first click whose ray rises (the footprint's rays on the ground
  /// seen from above descend).
  size_t risingFrom = 0;
};

std::vector<PlaneRow> PlaneRows() {
  const double c30 = std::cos(std::numbers::pi / 6);
  return {
      // The XY plane (z = 0, normal +z) seen from its back: the footprint
      // above the eye, the cube behind the plane.
      {"XY plane mode",
       PlaneFrom::Mode,
       PlaneModeXY,
       {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
       {0, 600, -1200},
       {0, 650, 0},
       {-120, 0, -680},
       {90, 0, -820},
       150},
      // The YZ plane (x = 0, normal +x) seen from its front side.
      {"YZ plane mode",
       PlaneFrom::Mode,
       PlaneModeYZ,
       {{0, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
       {1000, 400, -900},
       {0, 550, 0},
       {-480, 0, -120},
       {-640, 0, 100},
       180},
      // A plane object stood up a quarter turn and turned 30 degrees about
      // the world's y: its normal level, toward the camera.
      {"plane object stood up and turned",
       PlaneFrom::LinkedObject,
       PlaneModeXZ,
       {{40, 0, 150}, {c30, 0, -0.5}, {-0.5, 0, -c30}, {0, 1, 0}},
       {0, 600, -1200},
       {0, 700, 0},
       {-100, 0, 680},
       {120, 0, 830},
       140},
      // A plane object turned over (its normal down) at y = 400, seen from
      // below, from its upper side.
      {"plane object facing down, seen from its side",
       PlaneFrom::LinkedObject,
       PlaneModeXZ,
       {{0, 400, 100}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
       {0, 0, -1000},
       {0, 400, 100},
       {-150, 0, -60},
       {100, 0, 140},
       160},
      // The ground seen from below: every ray rises and meets it ahead.
      {"world plane seen from below",
       PlaneFrom::Mode,
       PlaneModeXZ,
       kIdentity,
       {0, -600, -1200},
       {0, 0, 0},
       {-100, 0, -50},
       {200, 0, 150},
       80},
      // The ground seen from above: the footprint's rays descend onto it;
      // the height click above the eye rises and meets the upright plane
      // the height is read on.
      {"world plane, a height above the eye",
       PlaneFrom::Mode,
       PlaneModeXZ,
       kIdentity,
       {0, 600, -1200},
       {0, 400, 0},
       {-100, 0, -50},
       {200, 0, 150},
       700,
       2},
  };
}

class CursorHorizonOnTiltedPlanes : public mvtest::SolidToolRoad, public ::testing::WithParamInterface<size_t> {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    host::views::setSize(view_, 800, 600);
    // The document's snapping is off: the tool's own snapping finds nothing.
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    room_ = mvtest::AddPolygonBox(doc_, "Room", {-6000, -6000, -6000}, {6000, 6000, 6000}, kIdentity);
  }

  void look(HVec3 eye, HVec3 target) {
    HMat camera;
    ASSERT_TRUE(host::views::lookAt(eye, target, camera));
    host::views::setCamera(view_, camera);
  }

  HNode* room_ = nullptr;
};

TEST_P(CursorHorizonOnTiltedPlanes, ARisingRayThatMeetsThePlaneAheadLandsOnIt) {
  const PlaneRow row = PlaneRows().at(GetParam());
  look(row.eye, row.target);
  select(PluginId_Cube, DragModeFree, ClickModeShort, false);
  Cfg_SetBool(settings(), ToolSnapEnable, false);
  Cfg_SetInt(settings(), ToolPlaneMode, row.mode);
  HNode* linked = nullptr;
  if (row.from == PlaneFrom::LinkedObject) {
    linked = Obj_New(hostapi::HostObj_Null);
    Doc_AddObject(doc_, linked, nullptr, nullptr, 0);
    Obj_SetGlobalMatrix(linked, &row.plane);
    Cfg_SetLink(settings(), ToolPlaneObject, linked);
  }

  const HVec3 up{0, 1, 0};
  const HVec3 clicks[] = {Apply(row.plane, row.first), Apply(row.plane, row.second),
                          Apply(row.plane, {row.second.x, row.height, row.second.z})};
  for (size_t i = 0; i < 3; ++i) {
    const HVec3& p = clicks[i];
    // The premise: the clicks' rays rise in the world, toward points in
    // front of the camera, inside the view.
    if (i >= row.risingFrom) {
      ASSERT_GT(DotH(Sub(p, row.eye), up), 0.0) << "the ray rises";
    }
    const HVec3 s = screen(p);
    ASSERT_TRUE(s.x > 0 && s.x < 800 && s.y > 0 && s.y < 600) << "in the view";
    click(p);
  }

  // The cube fills the box the clicks span on the plane.
  const HVec3 centreInPlane{(row.first.x + row.second.x) / 2, row.height / 2, (row.first.z + row.second.z) / 2};
  const std::vector<HNode*> cubes = ofType(hostapi::HostObj_Cube);
  ASSERT_EQ(cubes.size(), 1u);
  const HMat m = Obj_GetGlobalMatrix(cubes[0]);
  ExpectVec(Cfg_GetVector(Node_GetSettings(cubes[0]), Cube_Size),
            {std::fabs(row.second.x - row.first.x), row.height, std::fabs(row.second.z - row.first.z)});
  ExpectVec(m.off, Apply(row.plane, centreInPlane));
  ExpectVec(Scale(m.v2, 1.0 / Len(m.v2)), row.plane.v2);
}

INSTANTIATE_TEST_SUITE_P(Planes, CursorHorizonOnTiltedPlanes, ::testing::Range(size_t{0}, PlaneRows().size()),
                         [](const ::testing::TestParamInfo<size_t>& row) {
                           std::string name = PlaneRows().at(row.param).name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// ===== The plane behind the camera keeps the fallbacks ======================

class PlaneBehindTheCamera : public mvtest::HostFixture {
 protected:
  PlaneBehindTheCamera() { host::views::setKind(view(), hostids::Projection_Perspective); }
  HDoc* doc() { return host_.document(); }
  HView* view() { return host_.activeView(); }
  Vector3 underCursor(double x, double y, double depth) {
    return FromHost(host::views::screenToWorld(view(), HVec3{x, y, depth}));
  }
  void look(HVec3 eye, HVec3 target) {
    HMat camera;
    ASSERT_TRUE(host::views::lookAt(eye, target, camera));
    host::views::setCamera(view(), camera);
  }
  MVTOOL tool_;
};

// A plane only behind the camera is not met behind it, whether the ray rises
// or not: constraints 2, 3 and 5 take the far point, the others outside 0 to
// 5 the point 500 deep, and 0, 1 and 4 the host's snapping (whose work plane
// is the ground, met ahead where the ray descends).
TEST_F(PlaneBehindTheCamera, TheFallbacksAnswerWhateverTheRaysRise) {
  const struct {
    const char* name;
    HVec3 eye, target;
    Vector3 O, D;
  } cases[] = {
      {"a standing plane behind the camera, the ray descending", {0, 600, -1200}, {0, 0, 0}, {0, 0, -2000}, {0, 0, 1}},
      {"the ground seen from below, the ray descending", {0, -300, -1200}, {0, -900, 0}, {0, 0, 0}, {0, 1, 0}},
      {"a plane facing down above the camera, the ray descending", {0, 100, -1200}, {0, -200, 0}, {0, 500, 0},
       {0, -1, 0}},
  };
  const double x = 400, y = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    look(c.eye, c.target);
    const Vector3 nearPoint = underCursor(x, y, 0), farPoint = underCursor(x, y, 10000);
    const Vector3 W = underCursor(x, y, 500);
    const Vector3 R = farPoint - nearPoint;
    ASSERT_LT(R.y, 0.0) << "the ray descends";
    ASSERT_LT(Dot(c.O - nearPoint, c.D) / Dot(c.D, R), 0.0) << "the plane lies behind the camera";
    // The host's work plane (the ground): where the ray descends from above
    // it, met ahead; from below, nothing: the point 500 deep.
    const double groundT = -nearPoint.y / R.y;
    const Vector3 hostAnswer = groundT >= 0 ? nearPoint + R * groundT : W;
    for (const int32_t constraint : {0, 1, 2, 3, 4, 5, 6}) {
      const Vector3 expected = constraint == 2 || constraint == 3 || constraint == 5 ? farPoint
                               : constraint == 6                                     ? W
                                                                                     : hostAnswer;
      const Vector3 p = tool_.IntersectWorkPlane(doc(), view(), c.D, x, y, c.O, constraint, W);
      EXPECT_NEAR(p.x, expected.x, 1e-6) << "constraint " << constraint;
      EXPECT_NEAR(p.y, expected.y, 1e-6) << "constraint " << constraint;
      EXPECT_NEAR(p.z, expected.z, 1e-6) << "constraint " << constraint;
    }
  }
}

// Seen from above, the ground is met by a descending ray through the plain
// arithmetic, bit for bit the same whatever the constraint.
TEST_F(PlaneBehindTheCamera, TheGroundFromAboveIsMetBitForBit) {
  look({30, 600, -1200}, {0, 0, 0});
  for (const double y : {250.0, 300.0, 450.0, 599.0}) {
    const double x = 333.25;
    const Vector3 nearPoint = underCursor(x, y, 0), farPoint = underCursor(x, y, 10000);
    Vector3 R = farPoint - nearPoint;
    NormalizeVector(R);
    const Vector3 D{0, 1, 0}, O{0, 0, 0};
    const Vector3 expected = nearPoint + R * (Dot(O - nearPoint, D) / Dot(D, R));
    const Vector3 W = underCursor(x, y, 500);
    for (const int32_t constraint : {0, 1, 2, 3, 4, 5, 6}) {
      const Vector3 p = tool_.IntersectWorkPlane(doc(), view(), D, x, y, O, constraint, W);
      EXPECT_EQ(p.x, expected.x) << y << " constraint " << constraint;
      EXPECT_EQ(p.y, expected.y) << y << " constraint " << constraint;
      EXPECT_EQ(p.z, expected.z) << y << " constraint " << constraint;
    }
  }
}

}  // namespace
