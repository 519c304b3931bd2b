// The tube tool end to end: its drags, one table row each.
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

// Rows of the tube drags. In the free row the 300 x 200 base, 50 high, measured against an outer
// radius 200 and a height 100, gives lengths 300 / 400 = 0.75, 200 / 400 = 0.5 and 50 / 100 = 0.5,
// with the centre at y 25.
const std::vector<RoadCase>& TubeCases() {
  // The centre row takes the outer radius 80 from the click distance, an inner radius of 80 / 4 =
  // 20 and the height 40 from the rise, centred at y 20. The preset rows keep outer 200 and inner
  // 50; at anchor 3227 the tube moves by 200 toward -z, and with the picked height it takes the
  // second click's 90 and centres at y 45.
  static const std::vector<RoadCase> cases = {
      {"free 300 x 200, height 50: (200, 100, 50), scale (0.75, 0.5, 0.5)", PluginId_Tube, hostapi::HostObj_Tube, DragModeFree,
       ClickModeShort, false, {},
       {{-150, 0, -100}, {150, 0, 100}, {150, 50, 100}},
       {P(Tube_Radius1, 200), P(Tube_Height, 100), P(Tube_Radius2, 50), PInt(Tube_Segments3, 24), PInt(Tube_Segments2, 1),
        PInt(Tube_Segments1, 1)},
       {0.75, 0.5, 0.5}, {0, 25, 0}},
      {"centre: outer 80 from the distance, inner a quarter, height 40", PluginId_Tube, hostapi::HostObj_Tube, DragModeCenter,
       ClickModeShort, false, {},
       {{10, 0, 20}, {90, 0, 20}, {90, 40, 20}},
       {P(Tube_Radius1, 80), P(Tube_Radius2, 20), P(Tube_Height, 40)},
       {1, 1, 1}, {10, 20, 20}},
      {"preset at anchor 3227 moves by the outer radius toward -z", PluginId_Tube, hostapi::HostObj_Tube, DragModeCenter, ClickModeShort,
       true, {Bool(kTubeAnchorCentre, false), Bool(3227, true), Bool(kTubePick, false), Bool(3234, false)},
       {{0, 0, 0}},
       {P(Tube_Radius1, 200), P(Tube_Radius2, 50), P(Tube_Height, 100)},
       {1, 1, 1}, {0, 50, -200}},
      {"preset with the picked height", PluginId_Tube, hostapi::HostObj_Tube, DragModeCenter, ClickModeShort, true,
       {Bool(3227, false), Bool(kTubeAnchorCentre, true), Bool(kTubePick, true)},
       {{100, 0, 0}, {100, 90, 0}},
       {P(Tube_Radius1, 200), P(Tube_Radius2, 50), P(Tube_Height, 90)},
       {1, 1, 1}, {100, 45, 0}},
  };
  return cases;
}

// Runs every row through SolidCases::run.
TEST_F(SolidCases, Tube) { run(TubeCases()); }

}  // namespace
