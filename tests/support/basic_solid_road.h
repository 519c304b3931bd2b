// The fixture of the basic solid tests (cone, cylinder, sphere, torus,
// tube): their numbers, one table row type for their drags, and the runner
// that checks each created primitive.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "host/dialogs.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "support/example_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/solid_road.h"

namespace basicsolidroad {

// ----- The numbers the host, the files and the descriptions see -----------

// Tool settings.
constexpr int32_t kConeRadius = 3121, kConePresetH = 3122, kConeTopRadius = 3134, kConeMirror = 3133,
                  kConePick = 3141, kConeAnchorCentre = 3131;
constexpr int32_t kCylMirror = 3133, kCylPick = 3140;
constexpr int32_t kSphPresetR = 3201, kSphTypeSetting = 3213, kSphMirror = 3212, kSphAnchorCentre = 3210;
constexpr int32_t kSphTypeHalf = 3219;
constexpr int32_t kTorPresetRing = 3211, kTorPresetPipe = 3212, kTorAnchorCentre = 3221;
constexpr int32_t kTubePresetInner = 3221, kTubePresetOuter = 3222, kTubePick = 3241, kTubeAnchorCentre = 3232;

// The shared drag-tool fixture and its checks, under the names these tables use.
using mvtest::Det;
using mvtest::ExpectVec;
using mvtest::Len;
using Setting = mvtest::ToolSetting;
inline constexpr auto& Real = mvtest::RealSetting;
inline constexpr auto& Int = mvtest::IntSetting;
inline constexpr auto& Bool = mvtest::BoolSetting;
using Param = mvtest::ObjectParam;
inline constexpr auto& P = mvtest::RealParam;
inline constexpr auto& PInt = mvtest::IntParam;

// ===== The fixture ==========================================================

class SolidRoad : public mvtest::SolidToolRoad {
 protected:
  void expectParams(HNode* n, const std::vector<Param>& params) { mvtest::ExpectParams(n, params); }
};

/// One end-to-end case of a tool: the settings, the clicks, and what the
/// created primitive holds.
struct RoadCase {
  const char* name;
  int32_t tool;
  int32_t type;
  int32_t dragMode;
  int32_t clickMode;
  bool preset;
  std::vector<Setting> settings;
  std::vector<HVec3> clicks;
  std::vector<Param> params;
  HVec3 axisLengths;  ///< of the object's matrix: the scale the box implies
  HVec3 centre;
};



class SolidCases : public SolidRoad {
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
      EXPECT_NEAR(Len(m.v1), c.axisLengths.x, 1e-6);
      EXPECT_NEAR(Len(m.v2), c.axisLengths.y, 1e-6);
      EXPECT_NEAR(Len(m.v3), c.axisLengths.z, 1e-6);
      ExpectVec(m.off, c.centre, 1e-6);
      // Turned over below the plane or not, the frame is never inside out.
      EXPECT_GT(Det(m), 0.0);
      // Every created solid has its smoothing tag and a height tag; the
      // sphere leaves FaceLockX on, the others switch it off.
      EXPECT_NE(Obj_FindTag(n, hostapi::HostTag_Smoothing), nullptr);
      HNode* tag = Obj_FindTag(n, PluginId_HeightTag);
      ASSERT_NE(tag, nullptr);
      EXPECT_EQ(Cfg_GetBool(Node_GetSettings(tag), FaceLockX, true), c.tool == PluginId_Sphere);
      hostapi::Text name;
      Node_GetName(n, name.get());
      EXPECT_EQ(name.str().back(), '#');
      host_.deselectTool();
    }
  }
};


}  // namespace basicsolidroad
