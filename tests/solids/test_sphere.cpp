// The sphere tool end to end: its drags, the centre drag without a height
// stage, and its type.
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

// Rows of the sphere's drags, each read by SolidCases::run as settings, clicks, expected
// parameters, axis lengths of the matrix and centre. In the first row the 400 x 200 base and
// height 100 give a radius of 100 and lengths (400 / 200, 100 / 200, 200 / 200) = (2, 0.5, 1),
// with the centre at half the height, y 50.
const std::vector<RoadCase>& SphereCases() {
  // Built once on first call. The half-sphere rows expect y length 1 and centre y 0, since that
  // shape is one radius high, so the 100-high box fits it unscaled with its centre on the plane.
  static const std::vector<RoadCase> cases = {
      {"free 400 x 200, height 100: radius 100, scale (2, 0.5, 1)", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeFree,
       ClickModeShort, false, {Int(kSphTypeSetting, 3214)},
       {{-200, 0, -100}, {200, 0, 100}, {200, 100, 100}},
       {P(Sphere_Radius, 100), PInt(Sphere_Segments, 24), PInt(Sphere_Type, 0)},
       {2, 0.5, 1}, {0, 50, 0}},
      {"free half sphere: one radius high, centre on the plane", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeFree, ClickModeShort,
       false, {Int(kSphTypeSetting, kSphTypeHalf)},
       {{-200, 0, -100}, {200, 0, 100}, {200, 100, 100}},
       {P(Sphere_Radius, 100), PInt(Sphere_Type, 5)},
       {2, 1, 1}, {0, 0, 0}},
      {"free with four clicks: the same scale, z along the first edge", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeFree,
       ClickModeLong, false, {Int(kSphTypeSetting, 3214)},
       {{0, 0, 0}, {0, 0, 200}, {400, 0, 200}, {400, 100, 200}},
       {P(Sphere_Radius, 100)},
       {2, 0.5, 1}, {200, 50, 100}},
      {"any other click mode runs the four-click sequence", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeFree, 0, false,
       {Int(kSphTypeSetting, 3214)},
       {{0, 0, 0}, {0, 0, 200}, {400, 0, 200}, {400, 100, 200}},
       {P(Sphere_Radius, 100)},
       {2, 0.5, 1}, {200, 50, 100}},
      {"centre: two clicks, the radius 50 from the touching point", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeCenter,
       ClickModeShort, false, {Int(kSphTypeSetting, 3214), Bool(kSphMirror, false)},
       {{10, 0, 20}, {60, 0, 20}},
       {P(Sphere_Radius, 50)},
       {1, 1, 1}, {10, 50, 20}},
      {"centre mirrored hangs below", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeCenter, ClickModeShort, false,
       {Int(kSphTypeSetting, 3214), Bool(kSphMirror, true)},
       {{10, 0, 20}, {60, 0, 20}},
       {P(Sphere_Radius, 50)},
       {1, 1, 1}, {10, -50, 20}},
      {"centre half sphere stands on its flat face", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeCenter, ClickModeShort, false,
       {Int(kSphTypeSetting, kSphTypeHalf), Bool(kSphMirror, true)},
       {{10, 0, 20}, {60, 0, 20}},
       {P(Sphere_Radius, 50), PInt(Sphere_Type, 5)},
       {1, 1, 1}, {10, 0, 20}},
      {"preset radius 50 at anchor 3208: shifted by the full radius", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeCenter,
       ClickModeShort, true,
       {Int(kSphTypeSetting, 3214), Real(kSphPresetR, 50), Bool(kSphAnchorCentre, false), Bool(3208, true),
        Bool(kSphMirror, false)},
       {{0, 0, 0}},
       {P(Sphere_Radius, 50)},
       {1, 1, 1}, {50, 50, -50}},
      {"preset half sphere: the flat face at the click", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeCenter, ClickModeShort, true,
       {Int(kSphTypeSetting, kSphTypeHalf), Real(kSphPresetR, 50), Bool(kSphAnchorCentre, false),
        Bool(3208, true), Bool(kSphMirror, false)},
       {{0, 0, 0}},
       {P(Sphere_Radius, 50), PInt(Sphere_Type, 5)},
       {1, 1, 1}, {50, 0, -50}},
  };
  return cases;
}

// Each row is selected, configured and clicked on an empty scene, then checked for its parameters,
// axis lengths, centre, a positive determinant, the smoothing and height tags and a name ending in
// '#'.
TEST_F(SolidCases, Sphere) { run(SphereCases()); }

// ===== Sequences the tables cannot show =====================================

TEST_F(SolidRoad, SphereCentreDragHasNoHeightStageAndNoDialog) {
  select(PluginId_Sphere, DragModeCenter, ClickModeShort);
  Cfg_SetInt(settings(), kSphTypeSetting, 3214);
  // The first click fixes the centre at (10, 0, 20).
  click({10, 0, 20});
  // Qualifier 4 after the first click opens nothing: there is no height stage.
  events_.qualifiers(QualifierHeightDialog);
  // Hovering with the height-dialog qualifier held must not open the sphere's dialog, since a
  // centre drag has no height stage to size.
  hover({60, 0, 20});
  EXPECT_FALSE(dialogs_.shown(PluginId_Sphere).has_value());
  // The qualifiers are cleared and the same point is hovered again, so the redraw shows the plain
  // two-click preview.
  events_.qualifiers(0);
  hover({60, 0, 20});
  events_.redraw();
  // The live sizes show the diameter on every axis.
  EXPECT_EQ(liveSize(ToolLiveSizeX), 100.0);
  EXPECT_EQ(liveSize(ToolLiveSizeY), 100.0);
  EXPECT_EQ(liveSize(ToolLiveSizeZ), 100.0);
  // The second click creates the sphere directly; no third click is needed.
  click({60, 0, 20});
  HNode* n = only(hostapi::HostObj_Sphere);
  ASSERT_NE(n, nullptr);
  EXPECT_NEAR(Cfg_GetFloat(Node_GetSettings(n), Sphere_Radius, 0), 50, 1e-9);
}

// A type value outside the tool's set is not written into the object, which keeps whatever type a
// freshly created host sphere has.
TEST_F(SolidRoad, SphereTypeOutsideItsSetLeavesTheHostType) {
  select(PluginId_Sphere, DragModeCenter, ClickModeShort);
  Cfg_SetInt(settings(), kSphTypeSetting, 4000);
  click({10, 0, 20});
  click({60, 0, 20});
  HNode* n = only(hostapi::HostObj_Sphere);
  ASSERT_NE(n, nullptr);
  HNode* fresh = Obj_New(hostapi::HostObj_Sphere);
  ASSERT_NE(fresh, nullptr);
  // The fallbacks -1 and -2 differ, so the check fails if either object lacks the type parameter.
  EXPECT_EQ(Cfg_GetInt(Node_GetSettings(n), Sphere_Type, -1), Cfg_GetInt(Node_GetSettings(fresh), Sphere_Type, -2))
      << "the host's default type";
  // The probe object is released before the placement check.
  Node_FreeAndClear(&fresh);
  // Placed as a full sphere.
  ExpectVec(Obj_GetGlobalMatrix(n).off, {10, 50, 20});
}

}  // namespace
