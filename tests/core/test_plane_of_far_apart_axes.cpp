// A work plane whose axes differ in length by hundreds of orders of
// magnitude, 0.001, 1e-300 and 1e-12: the determinant of its axes (1e-315)
// lies below the normal doubles and its reciprocal above the largest, so
// its inverse can only be taken scaled, though every entry of that inverse
// (1000, 1e300 and 1e12 along the axes) is an ordinary double. The cube
// made on it by three clicks stands in the box the clicks drag out, as on
// the world plane, and every number the document holds is finite.
//
//   PlaneOfFarApartAxes.TheCubeFillsTheDraggedBox
//       rows: the plane upright; turned 30/20/10; mirrored along x
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/mvids.h"
#include "geom/mesh.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "support/frames.h"
#include "support/solid_road.h"

namespace {

using namespace mvtest::frames;

/// The clicks in the plane's directions at unit length: the footprint's
/// corners and the height above the second.
const HVec3 kCorner{0, 0, 0};
const HVec3 kFar{100, 0, 100};
const HVec3 kTop{100, 50, 100};

/// The clicks pass through the view's pixels.
constexpr double kTol = 1e-7;

struct Row {
  const char* name;
  /// The plane's directions at unit length (a rotation, or a mirror).
  HMat unit;
};

const Row kRows[] = {
    {"upright", Identity()},
    {"turned 30/20/10", Turn(30, 20, 10)},
    {"mirrored along x", Diagonal(-1, 1, 1)},
};

bool Finite(const HVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const HMat& m) { return Finite(m.off) && Finite(m.v1) && Finite(m.v2) && Finite(m.v3); }

class PlaneOfFarApartAxes : public mvtest::SolidToolRoad {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    host::views::setSize(view_, 800, 600);
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
  }
  void TearDown() override {
    host_.deselectTool();
    SolidToolRoad::TearDown();
  }
  host::SceneQuery q_{host_};
};

TEST_F(PlaneOfFarApartAxes, TheCubeFillsTheDraggedBox) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    HNode* plane = Obj_New(hostapi::HostObj_Plane);
    Doc_AddObject(doc_, plane, nullptr, nullptr, 0);
    Node_SetName(plane, hostapi::Text("Ground").get());
    const HMat frame = Compose(row.unit, Diagonal(0.001, 1e-300, 1e-12));
    Obj_SetGlobalMatrix(plane, &frame);
    HMat camera;
    const HVec3 target = Apply(row.unit, {50, 0, 50});
    ASSERT_TRUE(host::views::lookAt(Add(target, Apply(row.unit, {0, 600, -1200})), target, camera));
    host::views::setCamera(view_, camera);

    select(PluginId_Cube, DragModeFree, ClickModeShort);
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    Cfg_SetLink(settings(), ToolPlaneObject, plane);
    for (const HVec3& p : {kCorner, kFar, kTop}) {
      hover(Apply(row.unit, p));
      events_.redraw();
      click(Apply(row.unit, p));
    }

    HNode* cube = nullptr;
    for (HNode* n : q_.objects()) {
      EXPECT_TRUE(Finite(q_.globalMatrix(n))) << q_.name(n) << "'s matrix";
      if (q_.type(n) == hostapi::HostObj_Cube) cube = n;
    }
    ASSERT_NE(cube, nullptr) << "the cube is made";
    const HVec3 size = q_.paramVector(cube, 1100);
    EXPECT_TRUE(Finite(size)) << "its size";
    host::MeshRef ref;
    ASSERT_TRUE(host::objectMesh(&host::objectOf(cube), ref));
    // The mesh spans the box from the first click to the second and up to
    // the height, along the plane's directions.
    double low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    const HVec3 axis[3] = {row.unit.v1, row.unit.v2, row.unit.v3};
    for (const HVec3& local : *ref.points) {
      const HVec3 p = Apply(ref.world, local);
      ASSERT_TRUE(Finite(p)) << "a point of the mesh";
      for (int i = 0; i < 3; ++i) {
        low[i] = std::min(low[i], Dot(p, axis[i]));
        high[i] = std::max(high[i], Dot(p, axis[i]));
      }
    }
    const double want[3] = {kFar.x, kTop.y, kFar.z};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(low[i], 0.0, kTol) << "along axis " << i + 1 << ": from the base";
      EXPECT_NEAR(high[i], want[i], kTol) << "along axis " << i + 1 << ": to the far face";
    }
    host_.deselectTool();
    for (HNode* n : q_.topLevel()) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
  }
}

}  // namespace
