// The free polygon tool in the stand-in host for end-to-end tests: the tool
// selected with host snapping off (every press lands where the cursor ray
// meets the plane of its stage, the default work plane XZ), world points
// hovered and clicked through the active view's pixels, and the tool's
// state and the drawn object's world points at hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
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
#include "support/session_text.h"

namespace mvtest {

/// Points as "(x, y, z) " to the last bit, for a failure's message.
inline std::string PointsText(const std::vector<HVec3>& points) {
  std::ostringstream out;
  out.precision(17);
  for (const HVec3& p : points) out << "(" << p.x << ", " << p.y << ", " << p.z << ") ";
  return out.str();
}

/// The point p of a frame's own coordinates where the frame puts it.
inline HVec3 Carried(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

inline double Gap(const HVec3& a, const HVec3& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

/// Session lines with the frame's points and the tool's lengths filled in:
/// "@{x,y,z}" is the point (x, y, z) of the frame's own coordinates where
/// `frame` puts it; "{len:v}" the length v, in units of `unit` world
/// lengths.
inline std::string ExpandFramed(const std::string& text, const HMat& frame, double unit = 1.0) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, 2, "@{") == 0) {
      const size_t end = text.find('}', at);
      HVec3 p{};
      std::sscanf(text.c_str() + at + 2, "%lf,%lf,%lf", &p.x, &p.y, &p.z);
      out += At(Carried(frame, p));
      at = end + 1;
    } else if (text.compare(at, 5, "{len:") == 0) {
      const size_t end = text.find('}', at);
      char number[64];
      std::snprintf(number, sizeof number, "%.17g", std::strtod(text.c_str() + at + 5, nullptr) / unit);
      out += number;
      at = end + 1;
    } else {
      out += text[at++];
    }
  }
  return out;
}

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
