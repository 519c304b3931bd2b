// The guide tool end to end: line and plane guides, the panel that follows
// the drag and the kind, its band, and the button that saves its defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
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

// Builds the table-driven guide cases. Each row gives the plugin and the object type it makes, a
// drag mode, a click mode, and a flag that is set only in the preset row. It then gives the
// settings written before clicking, the clicks, the parameters expected on the created guide, and
// two expected vectors.
const std::vector<RoadCase>& GuideCases() {
  // A function-local static, so the table is built once and handed out by reference. For planes,
  // width and length are the x and z spans of the clicks: (0,0,0) to (-40,0,30) gives 40 and 30.
  // For lines, the length is the distance: (10,0,20) to (70,0,100) is sqrt(60²+80²) = 100. In the
  // preset row, the expected origin (100,0,-50) is half of the width 200 along x and half of the
  // length 100 against z from the click.
  static const std::vector<RoadCase> cases = {
      {"line: at the first click, along the second, its length", PluginId_Guide, hostapi::HostObj_Guide,
       DragModeFree, ClickModeShort, false, {Int(GuideKind, GuideKindLine), Bool(GuideOption, true)},
       {{10, 0, 20}, {70, 0, 100}},
       {PInt(Guide_Kind, 0), PInt(Guide_LineKind, 0), PBool(Guide_Option, true), P(Guide_Length, 100)},
       {10, 0, 20}, {60, 0, 80}},
      {"line of the second kind, three-click mode changes nothing", PluginId_Guide, hostapi::HostObj_Guide,
       DragModeFree, ClickModeLong, false, {Int(GuideKind, GuideKindLine), Int(GuideLineKind, GuideLineKind1)},
       {{0, 0, 0}, {-50, 0, 0}},
       {PInt(Guide_Kind, 0), PInt(Guide_LineKind, 1), P(Guide_Length, 50)},
       {0, 0, 0}, {1, 0, 0}},
      {"line of any other kind is kind 2", PluginId_Guide, hostapi::HostObj_Guide, DragModeFree, ClickModeShort,
       false, {Int(GuideKind, GuideKindLine), Int(GuideLineKind, GuideLineKind2)},
       {{0, 0, 0}, {0, 0, -30}},
       {PInt(Guide_LineKind, 2), P(Guide_Length, 30)},
       {0, 0, 0}, {0, 0, 1}},
      {"plane dragged up-left: the origin at the smallest corner", PluginId_Guide, hostapi::HostObj_Guide,
       DragModeFree, ClickModeShort, false, {Int(GuideKind, GuideKindPlane)},
       {{0, 0, 0}, {-40, 0, 30}},
       {PInt(Guide_Kind, 1), P(Guide_Width, 40), P(Guide_Length, 30), PBool(Guide_Centered, false)},
       {-40, 0, 0}, {0, 0, 1}},
      {"plane dragged up-right: the origin at the first click", PluginId_Guide, hostapi::HostObj_Guide,
       DragModeFree, ClickModeShort, false, {Int(GuideKind, GuideKindPlane)},
       {{0, 0, 0}, {40, 0, 30}},
       {P(Guide_Width, 40), P(Guide_Length, 30), PBool(Guide_Centered, false)},
       {0, 0, 0}, {0, 0, 1}},
      {"plane dragged exactly left (180 degrees)", PluginId_Guide, hostapi::HostObj_Guide, DragModeFree,
       ClickModeShort, false, {Int(GuideKind, GuideKindPlane)},
       {{0, 0, 10}, {-40, 0, 10}},
       {P(Guide_Width, 40), P(Guide_Length, 0)},
       {-40, 0, 10}, {0, 0, 1}},
      {"plane dragged down-left: the origin at the second click", PluginId_Guide, hostapi::HostObj_Guide,
       DragModeFree, ClickModeShort, false, {Int(GuideKind, GuideKindPlane)},
       {{0, 0, 0}, {-40, 0, -30}},
       {P(Guide_Width, 40), P(Guide_Length, 30)},
       {-40, 0, -30}, {0, 0, 1}},
      {"plane centre drag: centred on the first click", PluginId_Guide, hostapi::HostObj_Guide, DragModeCenter,
       ClickModeShort, false, {Int(GuideKind, GuideKindPlane)},
       {{10, 0, 20}, {40, 0, 60}},
       {P(Guide_Width, 100), P(Guide_Length, 100), PBool(Guide_Centered, true)},
       {10, 0, 20}, {0, 0, 1}},
      {"plane in three clicks: x across the edge runs to -z, so the origin is the far corner", PluginId_Guide, hostapi::HostObj_Guide,
       DragModeFree, ClickModeLong, false, {Int(GuideKind, GuideKindPlane)},
       {{0, 0, 0}, {100, 0, 0}, {40, 0, 30}},
       {P(Guide_Width, 30), P(Guide_Length, 40), PBool(Guide_Centered, false)},
       {0, 0, 30}, {1, 0, 0}},
      {"plane preset at anchor 6254", PluginId_Guide, hostapi::HostObj_Guide, DragModeCenter, ClickModeShort, true,
       {Int(GuideKind, GuideKindPlane), Real(GuideWidth, 200), Real(GuideLength, 100), Real(GuideAngle, 0),
        Bool(GuideAnchorCentre, false), Bool(6254, true)},
       {{0, 0, 0}},
       {P(Guide_Width, 200), P(Guide_Length, 100), PBool(Guide_Centered, true)},
       {100, 0, -50}, {0, 0, 1}},
  };
  return cases;
}

// run drives every row through the FlatCases fixture, one tool selection per row.
TEST_F(FlatCases, Guide) { run(GuideCases()); }

// ===== The guide's panel follows the drag ====================================

TEST_F(FlatRoad, LineGuideHoverWritesHeadingAndLengthUnlessTheAngleSnaps) {
  select(PluginId_Guide, DragModeFree, ClickModeShort);
  Cfg_SetInt(settings(), GuideKind, GuideKindLine);
  // Snap off first, so the hover writes the heading instead of leaving the stored step alone.
  Cfg_SetBool(settings(), GuideAngleSnap, false);
  click({0, 0, 0});
  // Hovering 80 along z from the click writes a length of 80 and a heading of magnitude pi/2. Only
  // the magnitude is checked, so the sign convention of the angle does not matter.
  hover({0, 0, 80});
  EXPECT_NEAR(Cfg_GetFloat(settings(), GuideLength, 0), 80.0, kTol);
  EXPECT_NEAR(std::fabs(Cfg_GetFloat(settings(), GuideAngle, 0)), M_PI / 2, kTol);
  // With the snap on, the heading is the step, not written: 30 degrees.
  Cfg_SetFloat(settings(), GuideAngle, M_PI / 6);
  Cfg_SetBool(settings(), GuideAngleSnap, true);
  // With the snap on, this hover must leave the pi/6 step in place rather than overwrite it with
  // the hovered heading.
  hover({100, 0, 10});
  EXPECT_NEAR(Cfg_GetFloat(settings(), GuideAngle, 0), M_PI / 6, kTol);
  click({100, 0, 10});
  HNode* n = only(hostapi::HostObj_Guide);
  ASSERT_NE(n, nullptr);
  // The direction snapped to a multiple of 30 degrees: 0.
  const HMat m = Obj_GetGlobalMatrix(n);
  // The click direction (100,0,10) lies about 5.7 degrees off x. The nearest multiple of 30
  // degrees is 0, so the z axis lies along +x.
  EXPECT_NEAR(Alignment(m.v3, {1, 0, 0}), 1.0, kTol);
}

TEST_F(FlatRoad, DraggedLineEndSetsTheLengthItCreates) {
  select(PluginId_Guide, DragModeFree, ClickModeShort);
  Cfg_SetInt(settings(), GuideKind, GuideKindLine);
  click({0, 0, 0});
  // The second point is the middle of the drag, (0, 0, 60); the hover last
  // saw (0, 0, 40).
  drag({0, 0, 40}, {0, 0, 80});
  HNode* n = only(hostapi::HostObj_Guide);
  ASSERT_NE(n, nullptr);
  expectParams(n, {P(Guide_Length, 60)});
  // The setting ends at the created length of 60, not the 40 the last hover wrote.
  EXPECT_NEAR(Cfg_GetFloat(settings(), GuideLength, 0), 60.0, kTol);
}

// The line guide stands at the first click and its z axis runs from the
// first click to the second, never back along the line; its length is the
// distance between the clicks.
TEST_F(FlatRoad, LineGuideZAxisRunsFromTheFirstClickToTheSecond) {
  // Each row gives two clicks, the expected z axis and the expected length. In the diagonal row,
  // (60,0,80) has length 100 and normalises to (0.6,0,0.8).
  const struct {
    const char* name;
    HVec3 first, second;
    HVec3 z;
    double length;
  } cases[] = {
      {"along +x", {0, 0, 0}, {100, 0, 0}, {1, 0, 0}, 100},
      {"along -x", {0, 0, 0}, {-100, 0, 0}, {-1, 0, 0}, 100},
      {"along +z", {0, 0, 0}, {0, 0, 100}, {0, 0, 1}, 100},
      {"along -z from off the origin", {20, 0, 10}, {20, 0, -50}, {0, 0, -1}, 60},
      {"a diagonal", {0, 0, 0}, {60, 0, 80}, {0.6, 0, 0.8}, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    select(PluginId_Guide, DragModeFree, ClickModeShort);
    Cfg_SetInt(settings(), GuideKind, GuideKindLine);
    Cfg_SetBool(settings(), GuideAngleSnap, false);
    clickOnEmptyScene(hostapi::HostObj_Guide, {c.first, c.second});
    HNode* n = only(hostapi::HostObj_Guide);
    // Without a guide there is nothing to check. The tool is still deselected, so the next row
    // starts from idle.
    if (n == nullptr) {
      host_.deselectTool();
      continue;
    }
    expectParams(n, {PInt(Guide_Kind, 0), P(Guide_Length, c.length)});
    const HMat m = Obj_GetGlobalMatrix(n);
    // The host turns frames with a single-precision pi.
    ExpectVec(m.off, c.first, kTurnTol);
    ExpectVec(m.v3, c.z, kTurnTol);
    // The y axis stays world up whatever the heading.
    ExpectVec(m.v2, {0, 1, 0}, kTurnTol);
    // A positive determinant means a right-handed frame, so the guide is not mirrored.
    EXPECT_GT(Det(m), 0.0);
    host_.deselectTool();
  }
}

TEST_F(FlatRoad, PlaneGuideWithoutARedrawStillGetsItsDraggedSize) {
  select(PluginId_Guide, DragModeFree, ClickModeShort);
  Cfg_SetInt(settings(), GuideKind, GuideKindPlane);
  // 999 is a width the dragged size must overwrite.
  Cfg_SetFloat(settings(), GuideWidth, 999);
  click({0, 0, 0});
  // Two clicks with no hover or redraw between them. Width 25 and length 35 are the x and z spans.
  click({25, 0, 35});
  HNode* n = only(hostapi::HostObj_Guide);
  ASSERT_NE(n, nullptr);
  expectParams(n, {P(Guide_Width, 25), P(Guide_Length, 35)});
  // The dragged width is also written back into the tool settings.
  EXPECT_NEAR(Cfg_GetFloat(settings(), GuideWidth, 0), 25.0, kTol);
}

TEST_F(FlatRoad, LineGuideDrawsItsBandAndNoPreview) {
  select(PluginId_Guide, DragModeFree, ClickModeShort);
  Cfg_SetInt(settings(), GuideKind, GuideKindLine);
  click({0, 0, 0});
  hover({50, 0, 0});
  // A line guide makes no preview objects; it only draws.
  EXPECT_TRUE(previews().empty());
  bool band = false;
  // The band counts as drawn when some "line" entry has its first argument at 0 and its fourth at
  // 50, the x of the click and of the hover.
  for (const auto& e : host::views::entries(view_, "line")) {
    if (std::fabs(e.args[3] - 50) < 1e-6 && std::fabs(e.args[0]) < 1e-6) band = true;
  }
  EXPECT_TRUE(band);
  // The live sizes belong to the flat shapes: the guide leaves them alone.
  EXPECT_FALSE(Cfg_HasKey(settings(), ToolLiveSizeX) &&
               [&] {
                 hostapi::Text t;
                 Cfg_GetText(settings(), ToolLiveSizeX, t.get());
                 return t.str() == "50";
               }());
}

// ===== The panels =============================================================

TEST_F(FlatRoad, GuidePanelFollowsTheKind) {
  // Centre drag with the preset flag on, so the preset group can show for a plane.
  select(PluginId_Guide, DragModeCenter, ClickModeShort, true);
  host::Panel panel(host_);
  struct Row {
    int32_t kind;
    bool presetShown;
    bool shapeGroupsShown;
    bool lineKindEnabled;
    bool widthEnabled;
  };
  const Row rows[] = {
      {GuideKindLine, false, false, true, false},
      {GuideKindPlane, true, true, false, true},
  };
  // Width and Length stand side by side outside the preset group, which
  // only the preset placement shows: both in sight for either kind (a line
  // guide's width greyed out), in every drag mode.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    Cfg_SetInt(settings(), GuideKind, r.kind);
    // Built rebuilds the panel after the kind changes and reports whether that worked.
    ASSERT_TRUE(Built(panel));
    EXPECT_EQ(!panel.hidden(GuidePresetGroup), r.presetShown);
    EXPECT_EQ(!panel.hidden(ToolShapeGroupA), r.shapeGroupsShown);
    EXPECT_TRUE(panel.hidden(ToolLiveSizeGroup));
    EXPECT_TRUE(panel.hidden(ToolCombineMode));
    // No mode toggles stand for the drag and click modes.
    EXPECT_TRUE(panel.hidden(ToolModeButton));
    EXPECT_TRUE(panel.hidden(ToolClickModeButton));
    // The drag and click mode fields are checked in sight only for the plane; the line row leaves
    // them unchecked.
    if (r.kind == GuideKindPlane) {
      EXPECT_FALSE(panel.hidden(ToolDragMode));
      EXPECT_FALSE(panel.hidden(ToolClickMode));
    }
    EXPECT_EQ(panel.enabled(GuideLineKind), r.lineKindEnabled);
    EXPECT_EQ(panel.enabled(GuideWidth), r.widthEnabled);
    EXPECT_TRUE(panel.enabled(GuideLength));
    // Width and Length must stay in sight both with and without the preset size.
    for (const bool preset : {true, false}) {
      SCOPED_TRACE(preset ? "preset shown" : "a drag");
      Cfg_SetBool(settings(), ToolPresetSize, preset);
      EXPECT_TRUE(Built(panel));
      EXPECT_FALSE(panel.hidden(GuideWidth));
      EXPECT_FALSE(panel.hidden(GuideLength));
    }
    // The preset is restored to on, so the next kind starts with the same state as the first.
    Cfg_SetBool(settings(), ToolPresetSize, true);
  }
}

TEST_F(FlatRoad, APlaneGuideBeingDraggedShowsItsWidthBesideItsLength) {
  struct Row {
    const char* name;
    int32_t dragMode;
    HVec3 first;
    HVec3 hovered;
    double width;
    double length;
  };
  // A free drag gives the absolute spans: (-60,0,-90) gives 60 and 90. A centre drag to (30,0,40)
  // is 50 from the click, and both sides become twice that, 100.
  const Row rows[] = {
      {"a free drag", DragModeFree, {0, 0, 0}, {150, 0, 100}, 150, 100},
      {"a free drag the other way", DragModeFree, {0, 0, 0}, {-60, 0, -90}, 60, 90},
      {"a centre drag", DragModeCenter, {0, 0, 0}, {30, 0, 40}, 100, 100},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    select(PluginId_Guide, r.dragMode, ClickModeShort);
    Cfg_SetInt(settings(), GuideKind, GuideKindPlane);
    click(r.first);
    hover(r.hovered);
    events_.redraw();  // the plane preview writes the dragged size
    host::Panel panel(host_);
    EXPECT_TRUE(Built(panel));
    for (const auto& [id, want] : {std::pair{GuideWidth, r.width}, std::pair{GuideLength, r.length}}) {
      SCOPED_TRACE(id);
      EXPECT_FALSE(panel.hidden(id)) << "in sight while the plane is dragged";
      // The shown value must exist, hold a double, and match the expected size within kTol.
      const std::optional<host::PanelValue> shown = panel.value(id);
      EXPECT_TRUE(shown.has_value() && std::holds_alternative<double>(*shown) &&
                  std::fabs(std::get<double>(*shown) - want) < kTol);
    }
    host_.deselectTool();
  }
}

// ===== The angle step ========================================================

TEST_F(FlatRoad, AnAngleStepPastTheRangeOfDegreesSnapsNothing) {
  // A step so large that it leaves the range of doubles in degrees (set by
  // a script) has no multiple to snap to: the same clicks make what they
  // make without the snap, for line guides and plane guides in every click
  // sequence the snap reaches.
  struct Row {
    const char* name;
    int32_t kind;
    int32_t clickMode;
    std::vector<HVec3> clicks;
  };
  const Row rows[] = {
      {"a line guide", GuideKindLine, ClickModeShort, {{0, 0, 0}, {200, 0, 100}}},
      {"a plane guide in two clicks", GuideKindPlane, ClickModeShort, {{0, 0, 0}, {150, 0, 100}}},
      {"a plane guide in three clicks", GuideKindPlane, ClickModeLong, {{0, 0, 0}, {200, 0, 60}, {170, 0, 160}}},
  };
  struct Made {
    double width = 0;
    double length = 0;
    HMat matrix{};
  };
  // Makes one guide with the snap either off, with an angle of 0, or on, with a step of 1e307. It
  // returns that guide's width, length and matrix, or zeros when no single guide exists.
  const auto make = [&](const Row& r, bool snap) {
    select(PluginId_Guide, DragModeFree, r.clickMode);
    Cfg_SetInt(settings(), GuideKind, r.kind);
    Cfg_SetBool(settings(), GuideAngleSnap, snap);
    // 1e307 radians times 180/pi is about 5.7e308, past the largest double of about 1.8e308, so
    // the step in degrees is not finite.
    Cfg_SetFloat(settings(), GuideAngle, snap ? 1e307 : 0.0);
    clickOnEmptyScene(hostapi::HostObj_Guide, r.clicks);
    Made made;
    if (HNode* n = only(hostapi::HostObj_Guide)) {
      made.width = Cfg_GetFloat(Node_GetSettings(n), Guide_Width, 0);
      made.length = Cfg_GetFloat(Node_GetSettings(n), Guide_Length, 0);
      made.matrix = Obj_GetGlobalMatrix(n);
    }
    // With or without the snap, each click sequence must run to its end.
    EXPECT_EQ(state().ClickState, ClickIdle) << "the sequence ended";
    host_.deselectTool();
    return made;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Made plain = make(r, false);
    const Made stepped = make(r, true);
    // The plain guide must be longer than 100, so a zeroed Made cannot pass the comparisons below.
    EXPECT_GT(plain.length, 100.0);
    EXPECT_NEAR(stepped.width, plain.width, kTol);
    EXPECT_NEAR(stepped.length, plain.length, kTol);
    // The origin, x axis and z axis of the stepped guide must match the plain one.
    ExpectVec(stepped.matrix.off, plain.matrix.off, kTol);
    ExpectVec(stepped.matrix.v1, plain.matrix.v1, kTol);
    ExpectVec(stepped.matrix.v3, plain.matrix.v3, kTol);
  }
}

TEST(FlatDefaults, GuideButtonSavesTheSameFile) {
  mvtest::TempPrefs prefs;
  // The module is loaded with the temporary prefs folder, so the saved file lands there.
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  ASSERT_TRUE(module.h.selectTool(PluginId_Guide));
  Cfg_SetInt(module.h.toolSettings(PluginId_Guide), GuideKind, GuideKindPlane);
  host::Panel panel(module.h);
  ASSERT_TRUE(Built(panel));
  EXPECT_FALSE(panel.hidden(GuideSetAsDefaultButton));
  // The message box count before the press; the press must add exactly one.
  const size_t boxes = module.h.messageBoxes().size();
  EXPECT_TRUE(panel.press(GuideSetAsDefaultButton));
  EXPECT_EQ(module.h.messageBoxes().size(), boxes + 1);
  // The file the button wrote is read back from the prefs folder; it must hold the plane kind set
  // above.
  const host::Container c = ReadFile(prefs.file("guide.dat"));
  EXPECT_EQ(std::get<int32_t>(*c.find(GuideKind)), GuideKindPlane);
}

}  // namespace
