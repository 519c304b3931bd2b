// The cone tool end to end: its drags, one table row each.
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
#include "support/basic_solid_road.h"

namespace {

using namespace basicsolidroad;

// ===== Tables of drags, one per tool ========================================

// Free drags create the fixed primitive and scale its matrix by the box;
// centre drags and presets set the primitive's own sizes in an unscaled frame.

const std::vector<RoadCase>& ConeCases() {
  // Each row lists, as the fields read, a description, the plugin and host object ids, the drag
  // and click modes, a preset flag, the settings set before the run, the world points clicked, the
  // expected primitive values, the expected scale and the expected centre. In the first row the
  // footprint runs from x -100 to 200 (300) and z -50 to 50 (100); against the fixed radius 50
  // (width 100) and height 200 that gives scale 300/100 = 3, 50/200 = 0.25 and 100/100 = 1, and
  // centre (50, 25, 0).
  static const std::vector<RoadCase> cases = {
      {"free 300 x 100, height 50: radius 50, height 200, scale (3, 0.25, 1)", PluginId_Cone, hostapi::HostObj_Cone, DragModeFree,
       ClickModeShort, false, {Real(kConeTopRadius, 12.5)},
       {{-100, 0, -50}, {200, 0, 50}, {200, 50, 50}},
       {P(Cone_BottomRadius, 50), P(Cone_Height, 200), P(Cone_TopRadius, 12.5), PInt(Cone_HeightSegments, 8),
        PInt(Cone_RotationSegments, 24)},
       {3, 0.25, 1}, {50, 25, 0}},
      {"free with the height below the plane keeps the scale, turned over", PluginId_Cone, hostapi::HostObj_Cone, DragModeFree,
       ClickModeShort, false, {},
       {{0, 0, 0}, {100, 0, 100}, {100, -40, 100}},
       {P(Cone_BottomRadius, 50), P(Cone_Height, 200)},
       {1, 0.2, 1}, {50, -20, 50}},
      {"centre: distance 40, height 90", PluginId_Cone, hostapi::HostObj_Cone, DragModeCenter, ClickModeShort, false, {},
       {{10, 0, 20}, {50, 0, 20}, {50, 90, 20}},
       {P(Cone_BottomRadius, 40), P(Cone_Height, 90)},
       {1, 1, 1}, {10, 45, 20}},
      {"preset at the corner anchor 3129", PluginId_Cone, hostapi::HostObj_Cone, DragModeCenter, ClickModeShort, true,
       {Real(kConeRadius, 100), Real(kConePresetH, 200), Bool(kConeAnchorCentre, false), Bool(3129, true),
        Bool(kConeMirror, false), Bool(kConePick, false)},
       {{0, 0, 0}},
       {P(Cone_BottomRadius, 100), P(Cone_Height, 200)},
       {1, 1, 1}, {100, 100, -100}},
      {"preset with the picked height", PluginId_Cone, hostapi::HostObj_Cone, DragModeCenter, ClickModeShort, true,
       {Real(kConeRadius, 60), Bool(3129, false), Bool(kConeAnchorCentre, true), Bool(kConePick, true)},
       {{100, 0, 0}, {100, 90, 0}},
       {P(Cone_BottomRadius, 60), P(Cone_Height, 90)},
       {1, 1, 1}, {100, 45, 0}},
  };
  // A function-local static: the table is built on the first call and each later call returns the
  // same vector.
  return cases;
}

// The whole table goes to the fixture's run in one test, so each row of the table is part of this
// single Cone case.
TEST_F(SolidCases, Cone) { run(ConeCases()); }

}  // namespace
