// The torus tool end to end: its drags and the thin ring of its radius
// stage.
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

// Rows of the torus drags. The free short drag over a 400 x 200 base, 100 high, expects ring 200,
// pipe 50 and axis lengths (1, 1, 0.5) with the centre at half the height, y 50. The long-click
// row over 800 x 400, 50 high, keeps the ring and pipe and expects (2, 0.5, 1) with the centre at
// y 25.
const std::vector<RoadCase>& TorusCases() {
  // In the centre row the second click lies 150 from the first, giving ring 150, and the rise of
  // 60 gives pipe 60 / 2 = 30 and centre y 30. The preset rows with ring 200 and pipe 50 lift the
  // centre by the pipe, 50, and anchor 3214 adds 200 + 50 = 250 along x.
  static const std::vector<RoadCase> cases = {
      {"free 400 x 200, height 100: ring 200, pipe 50, scale (1, 1, 0.5)", PluginId_Torus, hostapi::HostObj_Torus, DragModeFree,
       ClickModeShort, false, {},
       {{-200, 0, -100}, {200, 0, 100}, {200, 100, 100}},
       {P(Torus_RingRadius, 200), P(Torus_PipeRadius, 50), PInt(Torus_SegmentsA, 24), PInt(Torus_SegmentsB, 18)},
       {1, 1, 0.5}, {0, 50, 0}},
      {"free 800 x 400, height 50: scale (2, 0.5, 1)", PluginId_Torus, hostapi::HostObj_Torus, DragModeFree, ClickModeLong, false, {},
       {{-400, 0, -200}, {-400, 0, 200}, {400, 0, 200}, {400, 50, 200}},
       {P(Torus_RingRadius, 200), P(Torus_PipeRadius, 50)},
       {2, 0.5, 1}, {0, 25, 0}},
      {"centre: ring from the distance 150, pipe from half the height 60", PluginId_Torus, hostapi::HostObj_Torus, DragModeCenter,
       ClickModeShort, false, {},
       {{10, 0, 20}, {160, 0, 20}, {160, 60, 20}},
       {P(Torus_RingRadius, 150), P(Torus_PipeRadius, 30)},
       {1, 1, 1}, {10, 30, 20}},
      {"preset rests on the plane by its pipe", PluginId_Torus, hostapi::HostObj_Torus, DragModeCenter, ClickModeShort, true,
       {Real(kTorPresetRing, 200), Real(kTorPresetPipe, 50), Bool(kTorAnchorCentre, true)},
       {{0, 0, 0}},
       {P(Torus_RingRadius, 200), P(Torus_PipeRadius, 50)},
       {1, 1, 1}, {0, 50, 0}},
      {"preset at anchor 3214 moves by ring + pipe", PluginId_Torus, hostapi::HostObj_Torus, DragModeCenter, ClickModeShort, true,
       {Real(kTorPresetRing, 200), Real(kTorPresetPipe, 50), Bool(kTorAnchorCentre, false), Bool(3214, true)},
       {{0, 0, 0}},
       {P(Torus_RingRadius, 200), P(Torus_PipeRadius, 50)},
       {1, 1, 1}, {250, 50, 0}},
  };
  return cases;
}

TEST_F(SolidCases, Torus) { run(TorusCases()); }

// After the first click and a hover 150 away, the radius stage sizes the preview (150, 1, 150) and
// shows it 300 wide and 1 high.
TEST_F(SolidRoad, TorusCentreRadiusStagePreviewsAThinRing) {
  select(PluginId_Torus, DragModeCenter, ClickModeShort);
  click({10, 0, 20});
  hover({160, 0, 20});
  const ToolInteractionState& s = mvtest::StateOf(mvtest::DragTool(host_, PluginId_Torus));
  ExpectVec(ToHost(s.ShapeSize), {150, 1.0, 150});
  events_.redraw();
  EXPECT_EQ(liveSize(ToolLiveSizeX), 300.0);
  EXPECT_EQ(liveSize(ToolLiveSizeY), 1.0);
}

}  // namespace
