// The cylinder tool end to end: its drags, one table row each.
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

const std::vector<RoadCase>& CylinderCases() {
  // The table is a function-local static, so it is built once on the first call, and the reference
  // handed out stays valid for the whole test run. In the free row, the 300 by 100 footprint from
  // x -100..200 and z -50..50 is a cylinder of diameter 100 scaled (3, 0.5, 1): 100 × 3 = 300
  // wide, 200 × 0.5 = 100 high, placed at the footprint middle (50, 50, 0). In the centre rows,
  // the radius is the 80 from (10, 0, 20) to (90, 0, 20). The object sits half the height above
  // the centre, at y 50, or below it, at y -30 when the height is dragged to -60.
  static const std::vector<RoadCase> cases = {
      {"free 300 x 100, height 100: radius 50, height 200, scale (3, 0.5, 1)", PluginId_Cylinder, hostapi::HostObj_Cylinder,
       DragModeFree, ClickModeShort, false, {},
       {{-100, 0, -50}, {200, 0, 50}, {200, 100, 50}},
       {P(Cylinder_Radius, 50), P(Cylinder_Height, 200), PInt(Cylinder_RotationSegments, 24), PInt(Cylinder_HeightSegments, 1)},
       {3, 0.5, 1}, {50, 50, 0}},
      {"centre: distance 80, height 100", PluginId_Cylinder, hostapi::HostObj_Cylinder, DragModeCenter, ClickModeShort, false, {},
       {{10, 0, 20}, {90, 0, 20}, {90, 100, 20}},
       {P(Cylinder_Radius, 80), P(Cylinder_Height, 100)},
       {1, 1, 1}, {10, 50, 20}},
      {"centre with the height below the plane hangs under the centre", PluginId_Cylinder, hostapi::HostObj_Cylinder, DragModeCenter,
       ClickModeShort, false, {},
       {{10, 0, 20}, {90, 0, 20}, {90, -60, 20}},
       {P(Cylinder_Radius, 80), P(Cylinder_Height, 60)},
       {1, 1, 1}, {10, -30, 20}},
      {"preset at the corner anchor 3129", PluginId_Cylinder, hostapi::HostObj_Cylinder, DragModeCenter, ClickModeShort, true,
       {Bool(3131, false), Bool(3129, true), Bool(kCylMirror, false), Bool(kCylPick, false)},
       {{0, 0, 0}},
       {P(Cylinder_Radius, 50), P(Cylinder_Height, 200)},
       {1, 1, 1}, {50, 100, -50}},
      {"preset mirrored hangs below, the anchor shift the other way", PluginId_Cylinder, hostapi::HostObj_Cylinder, DragModeCenter,
       ClickModeShort, true, {Bool(3131, false), Bool(3129, true), Bool(kCylMirror, true), Bool(kCylPick, false)},
       {{0, 0, 0}},
       {P(Cylinder_Radius, 50), P(Cylinder_Height, 200)},
       {1, 1, 1}, {-50, -100, 50}},
  };
  return cases;
}

// All five rows go through the fixture's run in their table order.
TEST_F(SolidCases, Cylinder) { run(CylinderCases()); }

}  // namespace
