// The camera/light tool's drag on a surface, end to end: in the surface
// plane mode with polygon snapping and snapping on, each drag step keeps
// the tool plane at the mean rotation of where the drag began and where it
// is now, without offset; in every other case the drag leaves the plane.
//
// The tool plane here comes from a linked plane object standing 50 above
// the origin with axes of length 2, so that both the offset and the scale
// show whether the drag rebuilt the plane: the camera that the first click
// places takes the tool plane's axes.
#include <gtest/gtest.h>

#include "host/panel.h"
#include "host/scenequery.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"
#include "placement/mvcl.h"
#include "support/solid_road.h"

namespace {

using mvtest::ExpectVec;
using mvtest::Len;

constexpr int32_t kCameraType = 5103;
constexpr int32_t kNullType = 5140;
constexpr double kTol = 1e-6;

class CameraLightSurfaceDrag : public mvtest::SolidToolRoad {
 protected:
  MVcl* tool() { return static_cast<MVcl*>(host_.tool(PluginId_CameraLight)); }

  host::Panel panel_{host_};
  host::SceneQuery query_{host_};
};

TEST_F(CameraLightSurfaceDrag, ADragStepOnASurfaceKeepsOnlyTheMeanRotationOfThePlane) {
  const struct {
    const char* name;
    int32_t planeMode;
    bool polygonSnap;
    bool dragged;
    bool rebuilt;
  } cases[] = {
      {"surface mode, polygon snapping on, dragged", PlaneModeSurface, true, true, true},
      {"surface mode, polygon snapping off", PlaneModeSurface, false, true, false},
      {"plane mode XZ", PlaneModeXZ, true, true, false},
      {"surface mode, a plain click", PlaneModeSurface, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearScene();
    HNode* plane = query_.addObject(kNullType, "Plane");
    const HMat raised{{0, 50, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    Obj_SetGlobalMatrix(plane, &raised);
    tool_ = PluginId_CameraLight;
    ASSERT_TRUE(host_.selectTool(PluginId_CameraLight));
    // Written straight into the settings (message 17 would take the
    // surface mode back while a plane object is linked).
    Cfg_SetLink(settings(), ToolPlaneObject, plane);
    Cfg_SetInt(settings(), ToolPlaneMode, c.planeMode);
    Cfg_SetBool(settings(), ToolSnapEnable, true);
    Cfg_SetBool(settings(), ToolSnapPolygon, c.polygonSnap);
    ASSERT_TRUE(panel_.command(2603)) << "place a camera";

    hover({0, 50, 0});
    ExpectVec(ToHost(tool()->State().ToolPlane.off), {0, 50, 0});
    if (c.dragged) {
      drag({0, 50, 0}, {40, 50, 0});
    } else {
      click({0, 50, 0});
    }
    ExpectVec(ToHost(tool()->State().ToolPlane.off), c.rebuilt ? HVec3{0, 0, 0} : HVec3{0, 50, 0});
    HNode* camera = only(kCameraType);
    ASSERT_NE(camera, nullptr);
    const HMat m = Obj_GetGlobalMatrix(camera);
    const double scale = c.rebuilt ? 1.0 : 2.0;
    EXPECT_NEAR(Len(m.v1), scale, kTol);
    EXPECT_NEAR(Len(m.v2), scale, kTol);
    EXPECT_NEAR(Len(m.v3), scale, kTol);
    host_.deselectTool();
  }
}

}  // namespace
