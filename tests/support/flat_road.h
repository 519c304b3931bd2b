// The fixture of the flat shape tests (plane, single polygon, and the guide
// that runs on the same row): the solid road without snapping, one table
// row type for their click sequences and its runner, and the defaults-file
// reader.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "../../runner/session.h"
#include "core.h"
#include "files/serfile.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "scene/scene.h"
#include "session.h"
#include "support/example_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/solid_road.h"


namespace flatroad {

namespace fs = std::filesystem;

constexpr double kTol = 1e-6;
/// Points placed through a frame the host turned (its heading's pi is a float).
constexpr double kTurnTol = 1e-4;
constexpr int32_t kIdent = hostapi::FourCC("temp");

using mvtest::Det;
using mvtest::ExpectVec;
using mvtest::Len;
/// Builds the panel: the host takes the description as loaded by the
/// flag bits 6 (the tool's own answer is the host base's, false).
inline bool Built(host::Panel& panel) {
  panel.build();
  return panel.built() && (panel.buildFlags() & 6) == 6;
}
/// |cos| of the angle between two directions: 1 when parallel either way.
inline double Alignment(const HVec3& a, const HVec3& b) {
  return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z) / (Len(a) * Len(b));
}

using mvtest::ToolSetting;
inline constexpr auto& Real = mvtest::RealSetting;
inline constexpr auto& Int = mvtest::IntSetting;
inline constexpr auto& Bool = mvtest::BoolSetting;

using Param = mvtest::ObjectParam;
inline constexpr auto& P = mvtest::RealParam;
inline constexpr auto& PInt = mvtest::IntParam;
inline constexpr auto& PBool = mvtest::BoolParam;

// ===== The fixture ==========================================================

class FlatRoad : public mvtest::SolidToolRoad {
 protected:
  /// The tool with its modes, and no snapping onto what earlier cases made.
  void select(int32_t tool, int32_t dragMode, int32_t clickMode, bool preset = false) {
    SolidToolRoad::select(tool, dragMode, clickMode, preset);
    Cfg_SetBool(settings(), ToolSnapEnable, false);
  }
  /// Hover at a, press there, drag to b and end the drag as cancelled.
  void dropDrag(HVec3 a, HVec3 b) { drag(a, b, true); }
  void expectParams(HNode* n, const std::vector<Param>& params) { mvtest::ExpectParams(n, params); }
  /// The polygon previews of one redraw.
  std::vector<host::views::DrawEntry> previews() {
    events_.redraw();
    return host::views::entries(view_, "polygonObject");
  }

};

/// One end-to-end case: settings, clicks, and what the created object holds.
struct RoadCase {
  const char* name;
  int32_t tool;
  int32_t type;
  int32_t dragMode;
  int32_t clickMode;
  bool preset;
  std::vector<ToolSetting> settings;
  std::vector<HVec3> clicks;
  std::vector<Param> params;
  HVec3 origin;       ///< offset of the object's matrix
  HVec3 zAlongOrNone; ///< a direction the matrix's z axis runs along (either way); zero: not checked
};

class FlatCases : public FlatRoad {
 protected:
  void run(const std::vector<RoadCase>& cases) {
    for (const RoadCase& c : cases) {
      SCOPED_TRACE(c.name);
      select(c.tool, c.dragMode, c.clickMode, c.preset);
      apply(c.settings);
      clickOnEmptyScene(c.type, c.clicks);
      HNode* n = only(c.type);
      if (n == nullptr) {
        host_.deselectTool();
        continue;
      }
      expectParams(n, c.params);
      const HMat m = Obj_GetGlobalMatrix(n);
      // The host turns frames with a single-precision pi.
      ExpectVec(m.off, c.origin, kTurnTol);
      // Unscaled, flat on the plane, never inside out.
      EXPECT_NEAR(Len(m.v1), 1.0, kTol);
      EXPECT_NEAR(Len(m.v2), 1.0, kTol);
      EXPECT_NEAR(Len(m.v3), 1.0, kTol);
      EXPECT_NEAR(Alignment(m.v2, {0, 1, 0}), 1.0, kTol);
      EXPECT_GT(Det(m), 0.0);
      if (Len(c.zAlongOrNone) > 0) {
        EXPECT_NEAR(Alignment(m.v3, c.zAlongOrNone), 1.0, kTol);
      }
      // The flat shapes get the smoothing and height tags; the guide none.
      const bool tagged = c.tool != PluginId_Guide;
      EXPECT_EQ(Obj_FindTag(n, hostapi::HostTag_Smoothing) != nullptr, tagged);
      EXPECT_EQ(Obj_FindTag(n, PluginId_HeightTag) != nullptr, tagged);
      hostapi::Text name;
      Node_GetName(n, name.get());
      EXPECT_EQ(name.str().back(), '#');
      host_.deselectTool();
    }
  }
};

inline host::Container ReadFile(const std::string& path) {
  host::Container c;
  std::string error;
  EXPECT_TRUE(host::readSerFile(path, kIdent, c, &error)) << path << ": " << error;
  return c;
}


}  // namespace flatroad
