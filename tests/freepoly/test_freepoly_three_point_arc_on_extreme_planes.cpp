// The free polygon's three-point arcs on a work plane whose axes are far
// from the unit's size, clicked at the same world points as on the plane of
// axes 1 (so that the plane's coordinates of the clicks are 1e-198 on axes
// of 1e200 and 1e302 on axes of 1e-300). The circle through the three
// points is found from products of their differences, which underflow or
// overflow there unless the differences are scaled first (before, the arc
// was dropped and the shape made of its straight corners only); the shape
// must be the one the plane of axes 1 gives, point for point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "host/panel.h"
#include "host/views.h"
#include "support/frames.h"
#include "support/freepoly_support.h"

namespace {

using namespace mvtest::frames;

const HVec3 kAt{30, -60, 20};
/// Turned by heading 40 and pitch 25, axes of length s, at kAt.
HMat PlaneFrame(double s) { return Moved(Compose(Turn(40, 25, 0), Diagonal(s, s, s)), kAt); }

class ThreePointArcOnExtremePlanes : public mvtest::FreePolyScene {
 protected:
  void SetUp() override {
    FreePolyScene::SetUp();
    host::views::setSize(view_, 800, 600);
    HMat m;
    ASSERT_TRUE(host::views::lookAt(Add(kAt, {0, 600, -1200}), kAt, m));
    host::views::setCamera(view_, m);
  }

  /// The polygon drawn with a three-point arc on the plane of axes s;
  /// empty when none was made.
  std::vector<HVec3> draw(double s, int32_t button) {
    host_.deselectTool();
    while (HNode* n = Doc_FirstObject(doc_)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    HNode* plane = q_.addObject(hostapi::HostObj_Null, "Plane");
    const HMat f = PlaneFrame(s);
    Obj_SetGlobalMatrix(plane, &f);
    q_.select(nullptr);
    select(PolygonModePlane, ShapeTypePlane);
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    panel_.message(hostapi::MsgValidateSettings);
    Cfg_SetInt(settings(), ArcSubdivision, 6);
    Cfg_SetLink(settings(), ToolPlaneObject, plane);
    panel_.message(hostapi::MsgRefresh);
    const HMat unit = PlaneFrame(1);
    click(Apply(unit, {0, 0, 0}));
    click(Apply(unit, {100, 0, 0}));
    EXPECT_TRUE(panel_.press(button)) << panel_.lastRefusal();
    click(Apply(unit, {100, 0, 100}));
    hover(Apply(unit, {150, 0, 50}));
    click(Apply(unit, {150, 0, 50}));
    const HVec3 close = host::views::worldToScreen(view_, Apply(unit, {0, 0, 100}));
    events_.hover(close.x, close.y);
    events_.doubleClick(close.x, close.y);
    const std::vector<HNode*> made = polygons();
    std::vector<HVec3> out;
    if (made.size() == 1) out = world(made[0]);
    host_.deselectTool();
    return out;
  }

  host::Panel panel_{host_};
};

TEST_F(ThreePointArcOnExtremePlanes, TheArcIsTheOneOnThePlaneOfUnitAxes) {
  for (const int32_t button : {ArcButton3PointEnd, ArcButton3PointMid}) {
    SCOPED_TRACE("arc button " + std::to_string(button));
    const std::vector<HVec3> want = draw(1.0, button);
    ASSERT_GT(want.size(), 6u);
    for (const double s : {1e-300, 1e-200, 1e-150, 1e150, 1e200, 1e300}) {
      char tag[32];
      std::snprintf(tag, sizeof tag, "axes %g", s);
      SCOPED_TRACE(tag);
      const std::vector<HVec3> got = draw(s, button);
      EXPECT_EQ(got.size(), want.size());
      if (got.size() != want.size()) continue;
      double worst = 0;
      for (size_t i = 0; i < got.size(); ++i)
        worst = std::fmax(worst, std::hypot(got[i].x - want[i].x, got[i].y - want[i].y, got[i].z - want[i].z));
      // To 1e-7 of the figure's reach from the plane's origin: the arc's
      // chord heading goes through the host's angles, which hold a
      // direction to about 3e-8 (on axes of 1e300 the points move 4.4e-6).
      double reach = 0;
      for (const HVec3& p : want) reach = std::fmax(reach, std::hypot(p.x - kAt.x, p.y - kAt.y, p.z - kAt.z));
      EXPECT_LE(worst, 1e-7 * reach);
    }
  }
}

}  // namespace
