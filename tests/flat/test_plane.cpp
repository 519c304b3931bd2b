// The plane tool end to end: its click sequences, one table row each.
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

// ===== Click sequences: one table per tool ==================================

const std::vector<RoadCase>& PlaneCases() {
  // Worked values for the rows. Two corners (0, 0, 0) and (300, 0, -200) centre the plane at their
  // midpoint (150, 0, -100). In centre drag the distance from (10, 0, 20) to (40, 0, 60) is 50, so
  // the square's side is 100 around the first click. With three clicks, the first edge runs along
  // x to (100, 0, 0); the third click (40, 0, 30) gives depth 40 along that edge and width 30
  // across it, so the centre is (20, 0, 15). Click mode 0 also runs the three-click sequence.
  static const std::vector<RoadCase> cases = {
      {"two corners: width 300, depth 200, centred between them", PluginId_Plane, hostapi::HostObj_Plane,
       DragModeFree, ClickModeShort, false, {Int(PlaneWidthSegments, 3), Int(PlaneDepthSegments, 2)},
       {{0, 0, 0}, {300, 0, -200}},
       {P(Plane_Width, 300), P(Plane_Depth, 200), PInt(Plane_SegmentsX, 3), PInt(Plane_SegmentsZ, 2)},
       {150, 0, -100}, {0, 0, 1}},
      {"centre drag: a square of twice the distance, on the first click", PluginId_Plane, hostapi::HostObj_Plane,
       DragModeCenter, ClickModeShort, false, {},
       {{10, 0, 20}, {40, 0, 60}},
       {P(Plane_Width, 100), P(Plane_Depth, 100)},
       {10, 0, 20}, {0, 0, 1}},
      {"three clicks: depth along the first edge, width across it", PluginId_Plane, hostapi::HostObj_Plane,
       DragModeFree, ClickModeLong, false, {},
       {{0, 0, 0}, {100, 0, 0}, {40, 0, 30}},
       {P(Plane_Width, 30), P(Plane_Depth, 40)},
       {20, 0, 15}, {1, 0, 0}},
      {"any other click mode runs the three clicks", PluginId_Plane, hostapi::HostObj_Plane, DragModeFree, 0,
       false, {},
       {{0, 0, 0}, {0, 0, 100}, {30, 0, 40}},
       {P(Plane_Width, 30), P(Plane_Depth, 40)},
       {15, 0, 20}, {0, 0, 1}},
      {"preset at the corner anchor 3169", PluginId_Plane, hostapi::HostObj_Plane, DragModeCenter, ClickModeShort,
       true, {Bool(PlaneAnchorCentre, false), Bool(3169, true), Bool(PlaneMirrorFlag, false)},
       {{0, 0, 0}},
       {P(Plane_Width, 400), P(Plane_Depth, 400)},
       {200, 0, -200}, {0, 0, 1}},
      {"preset mirrored: the anchor shift runs the other way", PluginId_Plane, hostapi::HostObj_Plane,
       DragModeCenter, ClickModeShort, true,
       {Real(PlaneWidth, 100), Real(PlaneDepth, 60), Bool(PlaneAnchorCentre, false), Bool(3169, true),
        Bool(PlaneMirrorFlag, true)},
       {{0, 0, 0}},
       {P(Plane_Width, 100), P(Plane_Depth, 60)},
       {-50, 0, 30}, {0, 0, 1}},
  };
  // The anchor 3169 rows shift the centre by half of each side, to +x and -z: 400 by 400 gives
  // (200, 0, -200). Mirrored, 100 by 60 gives (-50, 0, 30).
  return cases;
}

// Each row is run through the shared case runner from flat_road.
TEST_F(FlatCases, Plane) { run(PlaneCases()); }

}  // namespace
