// The single polygon tool end to end: its click sequences and the segment
// count its defaults file keeps.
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

#include "support/flat_road.h"

namespace {

using namespace flatroad;

const std::vector<RoadCase>& SinglePolyCases() {
  // Each row names a click sequence and the object it should leave. Two corners at (0,0,0) and
  // (30,0,-20) give width 30, height 20 and the midpoint (15,0,-10); a centre drag to (30,0,40)
  // has length 50, so the square's side is 100; three clicks whose third lands at (40,0,30) give
  // 30 by 40 and centre (20,0,15).
  static const std::vector<RoadCase> cases = {
      {"two corners: 30 x 20 with the panel's segments and option", PluginId_SinglePolygon,
       hostapi::HostObj_SinglePolygon, DragModeFree, ClickModeShort, false,
       {Int(SinglePolySegments, 5), Bool(SinglePolyFlag, true)},
       {{0, 0, 0}, {30, 0, -20}},
       {P(SinglePolygon_Width, 30), P(SinglePolygon_Height, 20), PInt(SinglePolygon_Segments, 5),
        PBool(SinglePolygon_Flag, true)},
       {15, 0, -10}, {0, 0, 1}},
      {"centre drag at distance 50: a 100 x 100 square", PluginId_SinglePolygon, hostapi::HostObj_SinglePolygon,
       DragModeCenter, ClickModeShort, false, {},
       {{0, 0, 0}, {30, 0, 40}},
       {P(SinglePolygon_Width, 100), P(SinglePolygon_Height, 100)},
       {0, 0, 0}, {0, 0, 1}},
      {"three clicks: the z side along the first edge", PluginId_SinglePolygon, hostapi::HostObj_SinglePolygon,
       DragModeFree, ClickModeLong, false, {},
       {{0, 0, 0}, {100, 0, 0}, {40, 0, 30}},
       {P(SinglePolygon_Width, 30), P(SinglePolygon_Height, 40)},
       {20, 0, 15}, {1, 0, 0}},
      {"preset with the factory sizes at anchor 3199", PluginId_SinglePolygon, hostapi::HostObj_SinglePolygon,
       DragModeCenter, ClickModeShort, true, {Bool(SinglePolyAnchorCentre, false), Bool(3199, true)},
       {{10, 0, 10}},
       {P(SinglePolygon_Width, 100), P(SinglePolygon_Height, 100)},
       {60, 0, -40}, {0, 0, 1}},
  };
  // The static vector is built on the first call, so every caller gets a reference to the same
  // rows.
  return cases;
}

// The FlatCases fixture's run takes every row in turn through the loaded tool.
TEST_F(FlatCases, SinglePolygon) { run(SinglePolyCases()); }

// After the tool's segment setting is 5, "set as default" must write no SinglePolySegments entry,
// and its SinglePolyStoredSegments entry must read 1.
TEST(FlatDefaults, SinglePolygonFileKeepsItsOwnSegmentCount) {
  mvtest::TempPrefs prefs;
  {
    // The module lives only inside this block, so the file is read back after it has been torn
    // down.
    mvtest::LoadedWithPrefs module(prefs);
    ASSERT_TRUE(module.loaded());
    ASSERT_TRUE(module.h.selectTool(PluginId_SinglePolygon));
    // Setting this value before the panel is built lets the test see whether the default button
    // copies it into the file.
    Cfg_SetInt(module.h.toolSettings(PluginId_SinglePolygon), SinglePolySegments, 5);
    host::Panel panel(module.h);
    ASSERT_TRUE(Built(panel));
    EXPECT_TRUE(panel.command(ToolSetAsDefaultButton));
  }
  const host::Container c = ReadFile(prefs.file("singlepoly.dat"));
  EXPECT_EQ(c.find(SinglePolySegments), nullptr);
  EXPECT_EQ(std::get<int32_t>(*c.find(SinglePolyStoredSegments)), 1);
}

}  // namespace
