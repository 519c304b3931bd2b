// In the flat side views a press lands on the coordinate plane of the
// work-plane object that faces the viewer, through that object's own place:
// a work-plane object standing 100 in front of the world's origin along the
// view's axis puts the press 100 off the world's plane facing the view, not
// on it. End to end: the camera placed by the camera/light tool's press,
// with snapping off, in each of the four views that look along a world axis lying in the
// object's plane (the front and back views along z, the side views along
// x).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/mvhostids.h"
#include "core/mvids.h"
#include "host/panel.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "support/solid_road.h"

namespace {

using mvtest::ExpectVec;

/// A parallel view's pixels hold a point to far better than this.
constexpr double kTol = 1e-6;

class AxisViewPress : public mvtest::SolidToolRoad {
 protected:
  host::Panel panel_{host_};
};

TEST_F(AxisViewPress, APressLandsOnTheWorkPlaneObjectsPlaneFacingTheView) {
  const struct {
    const char* name;
    int32_t kind;
    /// Where the linked work-plane object stands (world axes).
    HVec3 plane;
    /// The pressed point: on the object's plane facing the view.
    HVec3 at;
  } rows[] = {
      {"front view, the object at z = 100", hostids::Projection_Front, {0, 0, 100}, {30, 40, 100}},
      {"back view, the object at z = -100", hostids::Projection_Back, {0, 0, -100}, {-30, 40, -100}},
      {"right view, the object at x = 100", hostids::Projection_Right, {100, 0, 0}, {100, 40, -30}},
      {"left view, the object at x = -100", hostids::Projection_Left, {-100, 0, 0}, {-100, 40, 30}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    clearScene();
    host::views::setKind(view_, row.kind);
    HNode* plane = Obj_New(hostapi::HostObj_Null);
    Doc_AddObject(doc_, plane, nullptr, nullptr, 0);
    Node_SetName(plane, hostapi::Text("Work plane").get());
    const HMat at{row.plane, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Obj_SetGlobalMatrix(plane, &at);
    tool_ = PluginId_CameraLight;
    ASSERT_TRUE(host_.selectTool(PluginId_CameraLight));
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    Cfg_SetLink(settings(), ToolPlaneObject, plane);
    ASSERT_TRUE(panel_.command(PlaceCameraButton)) << panel_.lastRefusal();
    click(row.at);
    HNode* camera = only(hostapi::HostObj_Camera);
    ASSERT_NE(camera, nullptr) << "the press places a camera";
    ExpectVec(Obj_GetGlobalMatrix(camera).off, row.at, kTol);
    host_.deselectTool();
  }
}

}  // namespace
