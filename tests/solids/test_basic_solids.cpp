// The basic solids on the shared solid engine (cone, cylinder, sphere, torus,
// tube), one table row per tool: footprint previews, presets, the height
// dialog, the size rules, the defaults files and the example sessions.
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

TEST_F(SolidRoad, FreeFootprintPreviewIsFlatAndAZeroDepthIsNotSingular) {
  select(PluginId_Cylinder, DragModeFree, ClickModeShort);
  // One click starts the footprint; the hover that follows is read before any second click, so the
  // tool is still in its footprint stage.
  click({0, 0, 0});
  // A footprint of depth 0: the preview frame's z axis is 0.001 long.
  hover({200, 0, 0});
  // The frame and size are read from the drag tool's own interaction state, converted by ToHost,
  // not from what the view drew.
  const ToolInteractionState& s = mvtest::StateOf(mvtest::DragTool(host_, PluginId_Cylinder));
  EXPECT_NEAR(Len(ToHost(s.ShapeFrame.v1)), 2.0, 1e-9);
  // A y axis of any length here would mean the preview already has height before the height stage.
  EXPECT_NEAR(Len(ToHost(s.ShapeFrame.v2)), 0.0, 1e-12) << "flat until the height stage";
  EXPECT_NEAR(Len(ToHost(s.ShapeFrame.v3)), 0.001, 1e-12);
  // The size's third entry is the real depth 0, while the frame keeps its z axis 0.001 long.
  ExpectVec(ToHost(s.ShapeSize), {50, 200, 0});
}

// With the preset size on, a centre drag from the origin to (200, 0, 0) places the object with x
// 100, halfway along the drag; the y of the centre differs per tool.
TEST_F(SolidRoad, PressDragPresetCreatesAtTheMiddleOfTheDraggedBox) {
  const struct {
    const char* name;
    int32_t tool;
    int32_t type;
    HVec3 centre;
  } rows[] = {
      {"cylinder", PluginId_Cylinder, hostapi::HostObj_Cylinder, {100, 100, 0}},
      {"torus", PluginId_Torus, hostapi::HostObj_Torus, {100, 50, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The last argument true turns the preset size on.
    select(row.tool, DragModeCenter, ClickModeShort, true);
    drag({0, 0, 0}, {200, 0, 0});
    HNode* n = only(row.type);
    ASSERT_NE(n, nullptr);
    ExpectVec(Obj_GetGlobalMatrix(n).off, row.centre, 1e-6);
    // The scene is not cleared between rows; each row asks only() for its own object type, so the
    // cylinder left by the first row does not disturb the torus row.
    host_.deselectTool();
  }
}

// ===== The height dialog ====================================================

/// One typed height: the tool, its sequence up to the height stage, the
/// value typed, then what "Set" creates.
struct DialogCase {
  const char* name;
  int32_t tool;
  int32_t type;
  // Free or centre drag; it decides how the clicks below span the footprint.
  int32_t dragMode;
  // Applied to the tool after it is selected and before the scene is cleared.
  std::vector<Setting> settings;
  std::vector<HVec3> clicks;  ///< up to the height stage
  HVec3 hoverAt;              ///< where qualifier 4 is held
  // May be negative; the expected params then hold its size, as the cone row typed -100 expects
  // height 100 and centre y 50.
  double typed;
  std::vector<Param> params;
  // Expected lengths of the made object's axes, the scale laid over its params.
  HVec3 axisLengths;
  // Expected world offset of the made object.
  HVec3 centre;
  /// The live sizes at the next draw after the typed height: always the
  /// typed height; with a stretched primitive the footprint beside it.
  std::optional<HVec3> live;
};

// Built once on the first call and shared by reference. In each free row the live sizes are params
// times axis lengths: the cylinder's radius 50 and height 200 under (3, 2, 1) give 300 x 400 x
// 100, the 300 x 100 footprint of the clicks and the typed 400.
const std::vector<DialogCase>& DialogCases() {
  static const std::vector<DialogCase> cases = {
      {"cone free: scale by 200, a cone of radius 100 and height 200", PluginId_Cone, hostapi::HostObj_Cone, DragModeFree, {},
       {{-100, 0, -50}, {200, 0, 50}}, {200, 30, 50}, 50,
       {P(Cone_BottomRadius, 100), P(Cone_Height, 200)},
       {1.5, 0.25, 0.5}, {50, 25, 0}, HVec3{300, 50, 100}},
      {"cone centre: the radius within half the height", PluginId_Cone, hostapi::HostObj_Cone, DragModeCenter, {},
       {{10, 0, 20}, {50, 0, 20}}, {50, 30, 20}, 60,
       {P(Cone_BottomRadius, 30), P(Cone_Height, 60)},
       {1, 1, 1}, {10, 30, 20}, HVec3{30, 60, 40}},
      {"cone centre: a negative height is its size", PluginId_Cone, hostapi::HostObj_Cone, DragModeCenter, {},
       {{10, 0, 20}, {50, 0, 20}}, {50, 30, 20}, -100,
       {P(Cone_BottomRadius, 40), P(Cone_Height, 100)},
       {1, 1, 1}, {10, 50, 20}, std::nullopt},
      {"cylinder free: scale (3, 2, 1) over the default cylinder", PluginId_Cylinder, hostapi::HostObj_Cylinder, DragModeFree, {},
       {{-100, 0, -50}, {200, 0, 50}}, {200, 30, 50}, 400,
       {P(Cylinder_Radius, 50), P(Cylinder_Height, 200)},
       {3, 2, 1}, {50, 200, 0}, HVec3{300, 400, 100}},
      {"cylinder centre: radius 80, typed 100", PluginId_Cylinder, hostapi::HostObj_Cylinder, DragModeCenter, {},
       {{10, 0, 20}, {90, 0, 20}}, {90, 30, 20}, 100,
       {P(Cylinder_Radius, 50), P(Cylinder_Height, 100)},
       {1, 1, 1}, {10, 50, 20}, std::nullopt},
      {"sphere free: 400 x 200, typed 150", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeFree, {Int(kSphTypeSetting, 3214)},
       {{-200, 0, -100}, {200, 0, 100}}, {200, 30, 100}, 150,
       {P(Sphere_Radius, 100)},
       {2, 0.75, 1}, {0, 75, 0}, HVec3{400, 150, 200}},
      {"half sphere free: height divisor 100, the centre on the base", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeFree,
       {Int(kSphTypeSetting, kSphTypeHalf)},
       {{-200, 0, -100}, {200, 0, 100}}, {200, 30, 100}, 150,
       {P(Sphere_Radius, 100), PInt(Sphere_Type, 5)},
       {2, 1.5, 1}, {0, 0, 0}, std::nullopt},
      {"torus free: 400 x 400, typed -80", PluginId_Torus, hostapi::HostObj_Torus, DragModeFree, {},
       {{-200, 0, -200}, {200, 0, 200}}, {200, 30, 200}, -80,
       {P(Torus_RingRadius, 200), P(Torus_PipeRadius, 50)},
       {1, 0.8, 1}, {0, 40, 0}, HVec3{400, 80, 400}},
      {"torus centre: the dragged ring, a pipe of half the typed height", PluginId_Torus, hostapi::HostObj_Torus,
       DragModeCenter, {},
       {{10, 0, 20}, {160, 0, 20}}, {160, 30, 20}, 60,
       {P(Torus_RingRadius, 150), P(Torus_PipeRadius, 30)},
       {1, 1, 1}, {10, 30, 20}, HVec3{150, 60, 150}},
      {"tube free: typed -120, y scale 1.2", PluginId_Tube, hostapi::HostObj_Tube, DragModeFree, {},
       {{-200, 0, -200}, {200, 0, 200}}, {200, 30, 200}, -120,
       {P(Tube_Radius1, 200), P(Tube_Height, 100), P(Tube_Radius2, 50)},
       {1, 1.2, 1}, {0, 60, 0}, HVec3{400, 120, 400}},
      {"tube centre: outer 80 typed 100 gives outer 50, inner 20", PluginId_Tube, hostapi::HostObj_Tube, DragModeCenter, {},
       {{10, 0, 20}, {90, 0, 20}}, {90, 30, 20}, 100,
       {P(Tube_Radius1, 50), P(Tube_Radius2, 20), P(Tube_Height, 100)},
       {1, 1, 1}, {10, 50, 20}, std::nullopt},
      {"tube centre: typed 30 keeps the inner radius within the outer 15", PluginId_Tube, hostapi::HostObj_Tube, DragModeCenter, {},
       {{10, 0, 20}, {90, 0, 20}}, {90, 30, 20}, 30,
       {P(Tube_Radius1, 15), P(Tube_Radius2, 15), P(Tube_Height, 30)},
       {1, 1, 1}, {10, 15, 20}, std::nullopt},
  };
  return cases;
}

TEST_F(SolidRoad, HeightDialogTypesTheHeightAndSetCreates) {
  for (const DialogCase& c : DialogCases()) {
    SCOPED_TRACE(c.name);
    select(c.tool, c.dragMode, ClickModeShort);
    apply(c.settings);
    // Cleared per row, since several rows make the same type and only() must find this row's
    // object alone.
    clearScene();
    for (const HVec3& p : c.clicks) click(p);
    // Kept so the plane's axes can be compared once "Set" has created the object.
    const HMat planeBefore = Obj_GetGlobalMatrix(host_.workPlane());
    // Holding this qualifier while hovering is what opens the tool's dialog; it is dropped back to
    // 0 after "Set" so the next row's first hover opens nothing.
    events_.qualifiers(QualifierHeightDialog);
    hover(c.hoverAt);
    ASSERT_TRUE(dialogs_.shown(c.tool).has_value()) << "the tool's own dialog";
    ASSERT_TRUE(dialogs_.set(HeightValueField, c.typed));
    // Only rows with live sizes draw again; the comparison is exact, not within a tolerance.
    if (c.live) {
      events_.redraw();
      EXPECT_EQ(liveSize(ToolLiveSizeX), c.live->x);
      EXPECT_EQ(liveSize(ToolLiveSizeY), c.live->y);
      EXPECT_EQ(liveSize(ToolLiveSizeZ), c.live->z);
    }
    // The typed height never touches the tool's work plane.
    const ToolInteractionState& s = mvtest::StateOf(mvtest::DragTool(host_, c.tool));
    // s is a reference into the tool's state, so this and the later click-state check see the
    // state as it is at each read, not as it was when s was bound.
    EXPECT_NEAR(Len(ToHost(s.ToolPlane.v2)), 1.0, 1e-12);
    ASSERT_TRUE(dialogs_.press(HeightSetButton));
    events_.qualifiers(0);
    HNode* n = only(c.type);
    ASSERT_NE(n, nullptr);
    expectParams(n, c.params);
    const HMat m = Obj_GetGlobalMatrix(n);
    // Tolerance 1e-6 on each axis length, the scale the row names.
    EXPECT_NEAR(Len(m.v1), c.axisLengths.x, 1e-6);
    EXPECT_NEAR(Len(m.v2), c.axisLengths.y, 1e-6);
    EXPECT_NEAR(Len(m.v3), c.axisLengths.z, 1e-6);
    ExpectVec(m.off, c.centre, 1e-6);
    EXPECT_NE(Obj_FindTag(n, PluginId_HeightTag), nullptr) << "\"Set\" never combines";
    EXPECT_FALSE(dialogs_.shown(c.tool).has_value());
    // Pressing "Set" ends the click sequence: the tool is back to idle without another click.
    EXPECT_EQ(s.ClickState, ClickIdle);
    const HMat planeAfter = Obj_GetGlobalMatrix(host_.workPlane());
    ExpectVec(planeAfter.v1, planeBefore.v1);
    ExpectVec(planeAfter.v2, planeBefore.v2);
    host_.deselectTool();
  }
}

// ===== Message 19: the size rules ===========================================

TEST_F(SolidRoad, RefreshKeepsTheInnerAndPipeRadiiWithinTheirOuterOnes) {
  // Each row sets an outer and an inner value, then sends a refresh; the inner one is expected
  // clamped to the outer, as a tube inner 80 over outer 60 comes back 60 while an inner 10 stays
  // 10.
  const struct {
    const char* name;
    int32_t tool;
    int32_t outerId;
    int32_t innerId;
    double outer;
    double inner;
    double innerAfter;
  } rows[] = {
      {"tube inner above outer", PluginId_Tube, kTubePresetOuter, kTubePresetInner, 60, 80, 60},
      {"tube inner equal to outer", PluginId_Tube, kTubePresetOuter, kTubePresetInner, 60, 60, 60},
      {"tube inner below outer", PluginId_Tube, kTubePresetOuter, kTubePresetInner, 60, 10, 10},
      {"torus pipe above ring", PluginId_Torus, kTorPresetRing, kTorPresetPipe, 100, 120, 100},
      {"torus pipe equal to ring", PluginId_Torus, kTorPresetRing, kTorPresetPipe, 100, 100, 100},
      {"torus pipe below ring", PluginId_Torus, kTorPresetRing, kTorPresetPipe, 100, 30, 30},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    select(row.tool, DragModeFree, ClickModeShort);
    Cfg_SetFloat(settings(), row.outerId, row.outer);
    Cfg_SetFloat(settings(), row.innerId, row.inner);
    // A fresh panel per row, made after the row's tool is selected.
    host::Panel panel(host_);
    EXPECT_TRUE(panel.message(hostapi::MsgRefresh));
    EXPECT_EQ(Cfg_GetFloat(settings(), row.innerId, -1), row.innerAfter);
    // The rule only lowers the inner value; the outer one is never changed.
    EXPECT_EQ(Cfg_GetFloat(settings(), row.outerId, -1), row.outer);
    host_.deselectTool();
  }
}

// A refresh leaves each of these values as set, even one as large as 12345.
TEST_F(SolidRoad, ConeCylinderAndSphereHaveNoSizeRule) {
  const struct {
    int32_t tool;
    int32_t id;
  } rows[] = {{PluginId_Cone, kConeRadius}, {PluginId_Cylinder, 3121}, {PluginId_Sphere, kSphPresetR}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.tool);
    select(row.tool, DragModeFree, ClickModeShort);
    Cfg_SetFloat(settings(), row.id, 12345.0);
    host::Panel panel(host_);
    EXPECT_TRUE(panel.message(hostapi::MsgRefresh));
    EXPECT_EQ(Cfg_GetFloat(settings(), row.id, -1), 12345.0);
    host_.deselectTool();
  }
}

// ===== Defaults files: a save comes back at the next start ==================

/// One own key of a tool's file with a value other than its factory value.
struct SavedKey {
  int32_t id;
  Setting::Kind kind;
  // One double carries the value for every kind of key.
  double value;
};

struct RoundTrip {
  const char* tool;
  int32_t pluginId;
  const char* file;
  std::vector<SavedKey> keys;
  /// A toggle switched on in the panel before the save (the anchor), and
  /// the centre toggle that it switches off.
  int32_t anchorOn;
  // Read back with a default of true, so a missing key fails the check.
  int32_t centre;
};

const std::vector<RoundTrip>& RoundTrips() {
  using K = Setting::Kind;
  static const std::vector<RoundTrip> trips = {
      {"cone", PluginId_Cone, "cone.dat",
       {{3121, K::Real, 123.5}, {3122, K::Real, 77}, {3135, K::Int, 5}, {3136, K::Int, 12},
        {3134, K::Real, 7.5}, {3137, K::Bool, 0}},
       3128, 3131},
      {"cylinder", PluginId_Cylinder, "cylinder.dat",
       {{3121, K::Real, 33}, {3122, K::Real, 44}, {3134, K::Int, 3}, {3135, K::Int, 9}, {3136, K::Bool, 0},
        {3139, K::Real, 0.5}},
       3130, 3131},
      {"sphere", PluginId_Sphere, "sphere.dat",
       {{3201, K::Real, 66}, {3213, K::Int, 3219}, {3220, K::Int, 40}, {3222, K::Real, -0.25}},
       3205, 3210},
      // The torus keeps its centre toggle itself: off after the anchor moved.
      {"torus", PluginId_Torus, "torus.dat",
       {{3211, K::Real, 150}, {3212, K::Real, 25}, {3224, K::Int, 30}, {3225, K::Int, 7}, {3228, K::Real, 1.0}},
       3216, 3221},
      {"tube", PluginId_Tube, "tube.dat",
       {{3222, K::Real, 90}, {3223, K::Real, 45}, {3221, K::Real, 30}, {3236, K::Int, 16}, {3237, K::Int, 2},
        {3238, K::Int, 3}, {3240, K::Real, 0.75}},
       3229, 3232},
  };
  return trips;
}

// Two host lives share one temporary prefs folder: the first saves through "Set As Default", the
// second reads the saved values at its own start.
TEST(SolidDefaults, SavedValuesComeBackAtTheNextStart) {
  for (const RoundTrip& trip : RoundTrips()) {
    SCOPED_TRACE(trip.tool);
    mvtest::TempPrefs prefs;
    {
      host::Host h(mvtest::OptionsFor(prefs));
      ASSERT_TRUE(h.load(host::builtModulePath()));
      {
        // The table scope closes before the clean-unload check runs.
        mvtest::TableScope scope(h.table());
        ASSERT_TRUE(h.selectTool(trip.pluginId));
        host::Panel panel(h);
        // The anchors show with the centre drag and the preset size.
        ASSERT_TRUE(panel.press(2104)) << panel.lastRefusal();
        ASSERT_TRUE(panel.set(ToolPresetSize, true)) << panel.lastRefusal();
        // Switching an anchor on switches the centre toggle off, which the next assertion checks
        // before the save.
        ASSERT_TRUE(panel.set(trip.anchorOn, true)) << panel.lastRefusal();
        HSettings* s = h.toolSettings(trip.pluginId);
        ASSERT_FALSE(Cfg_GetBool(s, trip.centre, true)) << "one anchor on";
        for (const SavedKey& k : trip.keys) mvtest::Store(s, {k.kind, k.id, k.value});
        // A value other than the factory one, checked again after the restart.
        Cfg_SetInt(s, 2097, 2100);
        ASSERT_TRUE(panel.press(ToolSetAsDefaultButton));
        // Exactly one message box, the report of the save.
        ASSERT_EQ(h.messageBoxes().size(), 1u);
        const std::string& text = h.messageBoxes().front().text;
        // Only the tail of the message is compared: it must end with the plugins folder and the
        // tool's file name, written with backslashes.
        const std::string suffix = std::string("\\plugins\\Morvane\\") + trip.file;
        // Guards the substr below, which throws when its start lies past the end of a shorter
        // text.
        ASSERT_GE(text.size(), suffix.size());
        EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
        h.deselectTool();
      }
      mvtest::ExpectCleanUnload(h);
    }
    // The file exists on disk once the first host is gone.
    ASSERT_TRUE(std::filesystem::is_regular_file(prefs.file(trip.file)));

    host::Host h(mvtest::OptionsFor(prefs));
    ASSERT_TRUE(h.load(host::builtModulePath()));
    {
      mvtest::TableScope scope(h.table());
      ASSERT_TRUE(h.selectTool(trip.pluginId));
      HSettings* s = h.toolSettings(trip.pluginId);
      for (const SavedKey& k : trip.keys) mvtest::ExpectStored(s, {k.kind, k.id, k.value});
      EXPECT_EQ(Cfg_GetInt(s, 2097, 0), 2100);
      // The drag mode comes back as the centre drag chosen by the press of 2104 before the save.
      EXPECT_EQ(Cfg_GetInt(s, ToolDragMode, 0), DragModeCenter);
      if (trip.pluginId == PluginId_Torus) {
        // Only the centre toggle is stored: it comes back off.
        EXPECT_FALSE(Cfg_GetBool(s, trip.centre, true));
      } else {
        // The other tools store the anchor, so the toggle switched on before the save comes back
        // on.
        EXPECT_TRUE(Cfg_GetBool(s, trip.anchorOn, false)) << "the stored anchor index";
      }
      h.deselectTool();
    }
    mvtest::ExpectCleanUnload(h);
  }
}

// ===== The example sessions ===================================================

TEST(SolidExamples, EachToolsSessionRunsAndCreatesItsSolids) {
  const struct {
    const char* session;
    const char* created;  ///< the runner's line of each created object
    // How often that line must appear in the printed output; the torus session makes one fewer
    // than the others.
    size_t count;
  } examples[] = {
      {"cone.session", "created Cone# type 5162", 4},     {"cylinder.session", "created Cylinder# type 5170", 4},
      {"sphere.session", "created Sphere# type 5160", 4}, {"torus.session", "created Torus# type 5163", 3},
      {"tube.session", "created Tube# type 5165", 4},
  };
  for (const auto& ex : examples) {
    SCOPED_TRACE(ex.session);
    mvtest::TempPrefs dir;
    // Each session replays in its own temporary folder, so no saved defaults or output pass from
    // one session to the next.
    const mvtest::ExampleRun run = mvtest::ReplayExample(ex.session, dir);
    EXPECT_EQ(run.code, 0) << run.errors;
    const std::string& text = run.printed;
    // Counts the occurrences of the whole line, type number included, so objects of another type
    // do not count.
    const size_t count = mvtest::CountOf(text, ex.created);
    EXPECT_EQ(count, ex.count) << text;
    // Besides its printed lines, a run writes its scene to scene.json in its output folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(run.out + "/scene.json"));
  }
}

}  // namespace
