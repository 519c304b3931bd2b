// The free polygon tool in the stand-in host for end-to-end tests: the tool
// selected with host snapping off (every press lands where the cursor ray
// meets the plane of its stage, the default work plane XZ), world points
// hovered and clicked through the active view's pixels, and the tool's
// state and the drawn object's world points at hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/events.h"
#include "host/host.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "freepoly/mvfreepoly.h"
#include "core/mvids.h"
#include "support/host_fixture.h"

namespace mvtest {

inline void ExpectNear(const HVec3& got, const HVec3& want, double tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}
inline void ExpectNear(const Vector3& got, const HVec3& want, double tol) { ExpectNear(ToHost(got), want, tol); }

class FreePolyScene : public LoadedModule {
 protected:
  explicit FreePolyScene(host::HostOptions options = {}) : LoadedModule(std::move(options)) {}

  void SetUp() override {
    LoadedModule::SetUp();
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
  }

  HSettings* settings() { return host_.toolSettings(PluginId_FreePolygon); }
  const FreePolygonState& state() { return static_cast<MVfreeP*>(host_.tool(PluginId_FreePolygon))->State(); }

  /// Selects the tool with the polygon mode and shape type; no workplane
  /// snapping.
  void select(int32_t mode, int32_t type) {
    ASSERT_TRUE(host_.selectTool(PluginId_FreePolygon));
    Cfg_SetInt(settings(), PolygonMode, mode);
    Cfg_SetInt(settings(), ShapeType, type);
    Cfg_SetBool(settings(), ToolSnapWorkplane, false);
  }

  /// The active view's pixel of a world point.
  HVec3 pixel(HVec3 world) { return host::views::worldToScreen(view_, world); }
  void hover(HVec3 world) {
    const HVec3 s = pixel(world);
    events_.hover(s.x, s.y);
  }
  /// A hover at the point's pixel, then a press there.
  void click(HVec3 world) {
    const HVec3 s = pixel(world);
    events_.hover(s.x, s.y);
    events_.press(s.x, s.y);
  }
  /// A press at the point's pixel with no hover before it.
  void press(HVec3 world) {
    const HVec3 s = pixel(world);
    events_.press(s.x, s.y);
  }
  /// A hover at the point's pixel, then the second press of a double click.
  void doubleClick(HVec3 world) {
    const HVec3 s = pixel(world);
    events_.hover(s.x, s.y);
    events_.press(s.x, s.y, {}, true);
  }

  /// The polygon objects of the document, in tree order.
  std::vector<HNode*> polygons() {
    std::vector<HNode*> out;
    for (HNode* n : q_.objects())
      if (q_.type(n) == hostapi::HostObj_Polygon) out.push_back(n);
    return out;
  }
  /// The object's points in world coordinates.
  std::vector<HVec3> world(HNode* o) {
    std::vector<HVec3> out;
    const HMat g = q_.globalMatrix(o);
    for (const HVec3& p : q_.points(o))
      out.push_back(HVec3{g.off.x + p.x * g.v1.x + p.y * g.v2.x + p.z * g.v3.x,
                          g.off.y + p.x * g.v1.y + p.y * g.v2.y + p.z * g.v3.y,
                          g.off.z + p.x * g.v1.z + p.y * g.v2.z + p.z * g.v3.z});
    return out;
  }

  host::Events events_{host_};
  host::SceneQuery q_{host_};
};

}  // namespace mvtest
