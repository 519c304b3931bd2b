// A free drag in a view along an axis, on a turned and banked work plane.
//
// In the views along X, Y and Z every point a tool takes is pressed onto the
// coordinate plane of the work-plane object that faces the viewer, the
// height click included: the footprint lies in that plane, and the height
// measured across it is none (or a last digit, either way of the plane).
// The shape a free drag makes is then flat: it must lie in that plane and
// fill the footprint there, in the plane's units, as a
// shape of any height fills its box.
//
// A frame of no height has no axis 2 to read its bank from. Where a last
// digit put the height "below" the plane, the shape was turned over by the
// plane's angles read from that frame, which came out with the bank of a
// quarter turn (or none): on a plane banked 15 degrees (turned (30, 45, 15),
// scaled (2, 0.5, 3), at (250, 0, 250)) a cone dragged in the view along X
// stood 15 degrees out of the plane, 23 plane units off it on either side,
// and fell short of the footprint along the plane's y.
//
// Each row is one tool and one view kind on that plane, driven by pixels
// through the host; the footprint is the one the tool itself measured (its
// base and extent points), seen in the plane's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "geom/mesh.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "core/mvhostids.h"
#include "core/mvids.h"
#include "support/solid_road.h"

namespace {

HVec3 Times(HVec3 v, double s) { return {v.x * s, v.y * s, v.z * s}; }
double DotOf(HVec3 a, HVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
HVec3 CrossOf(HVec3 a, HVec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

/// p in the frame's own coordinates (its axes need not be unit or
/// orthogonal).
HVec3 InFrame(const HMat& m, HVec3 p) {
  const HVec3 d{p.x - m.off.x, p.y - m.off.y, p.z - m.off.z};
  const double det = DotOf(m.v1, CrossOf(m.v2, m.v3));
  return {DotOf(d, CrossOf(m.v2, m.v3)) / det, DotOf(m.v1, CrossOf(d, m.v3)) / det,
          DotOf(m.v1, CrossOf(m.v2, d)) / det};
}
double At(HVec3 p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }

struct Row {
  const char* tool;
  int32_t id;
};

// The free-drag tools that stretch their fixed primitive over the box by the
// shape's frame, and the cube, which sizes itself (its frame is the plane's).
const Row kTools[] = {
    {"cone", PluginId_Cone},       {"cylinder", PluginId_Cylinder}, {"sphere", PluginId_Sphere},
    {"tube", PluginId_Tube},       {"capsule", PluginId_Capsule},   {"oil tank", PluginId_OilTank},
    {"cube", PluginId_Cube},
};

struct ViewRow {
  const char* name;
  int32_t kind;
  /// The coordinate of the plane's frame that faces the viewer: the one
  /// each pressed point has at 0.
  int facing;
};

const ViewRow kViews[] = {
    {"right (along X)", hostids::Projection_Right, 0}, {"left (along X)", hostids::Projection_Left, 0},
    {"front (along Z)", hostids::Projection_Front, 2}, {"back (along Z)", hostids::Projection_Back, 2},
    {"top (along Y)", hostids::Projection_Top, 1},     {"bottom (along Y)", hostids::Projection_Bottom, 1},
};

class FlatFreeDragInAxisViews : public mvtest::SolidToolRoad {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    // The plane object: turned by heading 30, pitch 45 and bank 15, its
    // axes scaled (2, 0.5, 3), at (250, 0, 250).
    constexpr double kDegree = std::numbers::pi / 180;
    const HMat r = Math_AnglesToMatrix({30 * kDegree, 45 * kDegree, 15 * kDegree}, 6);
    plane_ = {{250, 0, 250}, Times(r.v1, 2), Times(r.v2, 0.5), Times(r.v3, 3)};
    linked_ = Obj_New(hostapi::HostObj_Null);
    Doc_AddObject(doc_, linked_, nullptr, nullptr, 0);
    Obj_SetGlobalMatrix(linked_, &plane_);
  }

  /// The tool's free drag in the view: a click at the first corner, a
  /// press dragged to the second (the middle of the drag is the corner),
  /// then the height clicked 25 pixels above it. Answers the footprint's
  /// corners the tool measured, in the plane's frame.
  void dragOut(const Row& tool, const ViewRow& view, HVec3& base, HVec3& extent) {
    select(tool.id, DragModeFree, ClickModeShort, false);
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    Cfg_SetLink(settings(), ToolPlaneObject, linked_);
    host::views::setKind(view_, view.kind);
    host::views::setSize(view_, 800, 600);
    events_.hover(275, 300);
    events_.press(275, 300);
    events_.hover(550, 300);
    events_.press(550, 300, host::Gesture::line(550, 300, 500, 300, 4));
    base = InFrame(plane_, ToHost(state().BasePoint));
    extent = InFrame(plane_, ToHost(state().ExtentPoint));
    events_.hover(500, 275);
    events_.press(500, 275);
  }

  /// The world points of the one object the drag made.
  std::vector<HVec3> madePoints() {
    std::vector<HVec3> out;
    std::vector<HNode*> made;
    for (HNode* n = Doc_FirstObject(doc_); n != nullptr; n = Node_Next(n))
      if (n != linked_) made.push_back(n);
    EXPECT_EQ(made.size(), 1u) << "one object made";
    if (made.size() != 1) return out;
    host::MeshRef ref;
    EXPECT_TRUE(host::objectMesh(&host::objectOf(made[0]), ref)) << "the object has a mesh";
    if (ref.points == nullptr) return out;
    for (const HVec3& p : *ref.points)
      out.push_back({ref.world.off.x + p.x * ref.world.v1.x + p.y * ref.world.v2.x + p.z * ref.world.v3.x,
                     ref.world.off.y + p.x * ref.world.v1.y + p.y * ref.world.v2.y + p.z * ref.world.v3.y,
                     ref.world.off.z + p.x * ref.world.v1.z + p.y * ref.world.v2.z + p.z * ref.world.v3.z});
    return out;
  }

  HMat plane_{};
  HNode* linked_ = nullptr;
};

// The shape lies in the plane that faces the viewer and spans the footprint
// the tool measured there: along both footprint axes from corner to corner,
// nothing past it, and no extent across the plane.
TEST_F(FlatFreeDragInAxisViews, TheFlatShapeLiesInThePlaneAndFillsItsFootprint) {
  for (const ViewRow& view : kViews) {
    for (const Row& tool : kTools) {
      SCOPED_TRACE(std::string(tool.tool) + " in the view " + view.name);
      HVec3 base, extent;
      dragOut(tool, view, base, extent);
      const std::vector<HVec3> points = madePoints();
      ASSERT_FALSE(points.empty());
      HVec3 lo{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
               std::numeric_limits<double>::max()};
      HVec3 hi = Times(lo, -1);
      for (const HVec3& p : points) {
        const HVec3 l = InFrame(plane_, p);
        lo = {std::min(lo.x, l.x), std::min(lo.y, l.y), std::min(lo.z, l.z)};
        hi = {std::max(hi.x, l.x), std::max(hi.y, l.y), std::max(hi.z, l.z)};
      }
      // The premise: both corners lie in the facing plane, a footprint of
      // some width along both of its axes.
      const double tol = 1e-6 * 1000;
      ASSERT_NEAR(At(base, view.facing), 0.0, tol);
      ASSERT_NEAR(At(extent, view.facing), 0.0, tol);
      for (int k = 0; k < 3; ++k) {
        if (k == view.facing) {
          EXPECT_NEAR(At(lo, k), 0.0, tol) << "in the plane, along the plane's axis " << k;
          EXPECT_NEAR(At(hi, k), 0.0, tol) << "in the plane, along the plane's axis " << k;
          continue;
        }
        ASSERT_GT(std::fabs(At(extent, k) - At(base, k)), 10.0) << "a footprint wide along axis " << k;
        EXPECT_NEAR(At(lo, k), std::min(At(base, k), At(extent, k)), tol) << "along the plane's axis " << k;
        EXPECT_NEAR(At(hi, k), std::max(At(base, k), At(extent, k)), tol) << "along the plane's axis " << k;
      }
      for (HNode* n = Doc_FirstObject(doc_); n != nullptr;) {
        HNode* next = Node_Next(n);
        if (n != linked_) {
          Node_Remove(n);
          Node_FreeAndClear(&n);
        }
        n = next;
      }
    }
  }
}

}  // namespace
