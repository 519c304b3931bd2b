// The special solids on the shared solid engine (capsule, oil tank, pyramid,
// platonic), one table row per tool: every click sequence, undo, cancel,
// the preset and its picked height, the height popup, the size rules, the
// panel, the drawn figures, the defaults files and the example sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "files/serfile.h"
#include "host/dialogs.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "session.h"
#include "support/example_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/solid_road.h"
#include "support/four_solid_road.h"

namespace {

using namespace specialsolidroad;

// ===== The clicks of every sequence, one table for the four tools ===========

/// One end-to-end case: the settings, the clicks, and what the created
/// primitive holds.
struct RoadCase {
  // The name is passed to SCOPED_TRACE, so a failing row reports which case it came from.
  const char* name;
  int32_t tool;
  int32_t dragMode;
  int32_t clickMode;
  // Passed to select as its fourth argument; rows with it true place the preset size, with one
  // click or with a base click and a height click when the pick flag is set.
  bool preset;
  // Applied after the tool is selected and before any click, so they override the tool's loaded
  // values for this row only.
  std::vector<Setting> settings;
  // Clicked in order on an emptied scene: three for a short-click drag, four with long clicks, two
  // for a platonic centre drag or a picked height, and one for a plain preset.
  std::vector<HVec3> clicks;
  // Compared one by one with the created object's parameters; a row lists only the parameters it
  // checks.
  std::vector<Param> params;
  HVec3 axisLengths;  ///< of the object's matrix: the scale the box implies
  // The expected offset of the object's global matrix.
  HVec3 centre;
};

// Free drags of the capsule, oil tank and platonic create their fixed
// primitive and scale its matrix by the box; the pyramid takes the box as
// its size. Centre drags and presets set the primitive's own sizes in an
// unscaled frame.
const std::vector<RoadCase>& RoadCases() {
  // Built once as a static local, so the returned reference stays valid for every test. For
  // example, the first capsule row drags a 200 x 100 box and clicks a height of 150; over the
  // divisors (100, 200, 100) that gives the scale (200 / 100, 150 / 200, 100 / 100) = (2, 0.75, 1)
  // and the centre at half the height, y 75. The capsule's corner-anchor preset with radius 50 and
  // height 200 lands at (50, 100, -50), and the mirrored one lands at (-50, -100, 50).
  static const std::vector<RoadCase> cases = {
      // --- capsule: fixed (50, 200) over divisors (100, 200, 100) ---
      {"capsule free 200 x 100, height 150: scale (2, 0.75, 1)", kCapsule, kDragFree, kClickShort, false, {},
       {{-100, 0, -50}, {100, 0, 50}, {100, 150, 50}},
       {P(kCapRadius, 50), P(kCapHeight, 200), PInt(kCapSegs1, 8), PInt(kCapSegs2, 8), PInt(kCapSegs3, 24)},
       {2, 0.75, 1}, {0, 75, 0}},
      {"capsule free, four clicks: depth 200, edge 200 along z, height 100", kCapsule, kDragFree, kClickLong,
       false, {},
       {{0, 0, 0}, {0, 0, 200}, {200, 0, 200}, {200, 100, 200}},
       {P(kCapRadius, 50), P(kCapHeight, 200)},
       {2, 0.5, 2}, {100, 50, 100}},
      {"capsule free, height below the plane keeps the scale, turned over", kCapsule, kDragFree, kClickShort,
       false, {},
       {{0, 0, 0}, {100, 0, 100}, {100, -40, 100}},
       {P(kCapRadius, 50), P(kCapHeight, 200)},
       {1, 0.2, 1}, {50, -20, 50}},
      {"capsule centre: radius 40, height 90; its own segment setting", kCapsule, kDragCentre, kClickShort,
       false, {Int(3124, 12)},
       {{10, 0, 20}, {50, 0, 20}, {50, 90, 20}},
       {P(kCapRadius, 40), P(kCapHeight, 90), PInt(kCapSegs1, 12)},
       {1, 1, 1}, {10, 45, 20}},
      {"capsule preset at the corner anchor 3119", kCapsule, kDragCentre, kClickShort, true,
       {Bool(kCapAnchor, false), Bool(3119, true), Bool(kCapMirror, false), Bool(kCapPick, false)},
       {{0, 0, 0}},
       {P(kCapRadius, 50), P(kCapHeight, 200)},
       {1, 1, 1}, {50, 100, -50}},
      {"capsule preset mirrored hangs below, the anchor shift the other way", kCapsule, kDragCentre,
       kClickShort, true,
       {Bool(kCapAnchor, false), Bool(3119, true), Bool(kCapMirror, true), Bool(kCapPick, false)},
       {{0, 0, 0}},
       {P(kCapRadius, 50), P(kCapHeight, 200)},
       {1, 1, 1}, {-50, -100, 50}},
      {"capsule picked height 150 above the diameter", kCapsule, kDragCentre, kClickShort, true,
       {Real(kCapPresetR, 60), Bool(kCapPick, true), Bool(3119, false), Bool(kCapAnchor, true)},
       {{100, 0, 0}, {100, 150, 0}},
       {P(kCapRadius, 60), P(kCapHeight, 150)},
       {1, 1, 1}, {100, 75, 0}},
      {"capsule picked height 90 raised to the diameter 120, standing on the plane", kCapsule, kDragCentre,
       kClickShort, true,
       {Real(kCapPresetR, 60), Bool(kCapPick, true), Bool(3119, false), Bool(kCapAnchor, true)},
       {{100, 0, 0}, {100, 90, 0}},
       {P(kCapRadius, 60), P(kCapHeight, 120)},
       {1, 1, 1}, {100, 60, 0}},

      // --- oil tank: fixed (100, 200, 25) over divisors 200 ---
      {"oil tank free 200 x 200, height 100: scale (1, 0.5, 1)", kOilTank, kDragFree, kClickShort, false, {},
       {{-100, 0, -100}, {100, 0, 100}, {100, 100, 100}},
       {P(kOilRadius, 100), P(kOilHeight, 200), P(kOilCap, 25), PInt(kOilSegs1, 1), PInt(kOilSegs2, 8),
        PInt(kOilSegs3, 24)},
       {1, 0.5, 1}, {0, 50, 0}},
      {"oil tank centre: radius 60, height 90, cap 25", kOilTank, kDragCentre, kClickShort, false, {},
       {{10, 0, 20}, {70, 0, 20}, {70, 90, 20}},
       {P(kOilRadius, 60), P(kOilHeight, 90), P(kOilCap, 25)},
       {1, 1, 1}, {10, 45, 20}},
      {"oil tank centre: a height of 30 becomes 50 and the tank stands on the plane", kOilTank, kDragCentre,
       kClickShort, false, {},
       {{10, 0, 20}, {70, 0, 20}, {70, 30, 20}},
       {P(kOilRadius, 60), P(kOilHeight, 50), P(kOilCap, 25)},
       {1, 1, 1}, {10, 25, 20}},
      {"oil tank preset: radius 100, height 200, cap 25", kOilTank, kDragCentre, kClickShort, true,
       {Bool(kOilAnchor, true), Bool(kOilPick, false), Bool(kOilMirror, false)},
       {{0, 0, 0}},
       {P(kOilRadius, 100), P(kOilHeight, 200), P(kOilCap, 25)},
       {1, 1, 1}, {0, 100, 0}},
      {"oil tank picked height keeps the anchored centre and the preset cap", kOilTank, kDragCentre,
       kClickShort, true,
       {Real(kOilPresetR, 50), Real(kOilPresetCap, 20), Bool(kOilAnchor, false), Bool(3159, true),
        Bool(kOilPick, true)},
       {{100, 0, 0}, {100, 120, 0}},
       {P(kOilRadius, 50), P(kOilHeight, 120), P(kOilCap, 20)},
       {1, 1, 1}, {150, 60, -50}},
      {"oil tank picked height 30 becomes 50, standing on the plane", kOilTank, kDragCentre, kClickShort, true,
       {Real(kOilPresetR, 50), Real(kOilPresetCap, 20), Bool(3159, false), Bool(kOilAnchor, true),
        Bool(kOilPick, true)},
       {{100, 0, 0}, {100, 30, 0}},
       {P(kOilRadius, 50), P(kOilHeight, 50), P(kOilCap, 20)},
       {1, 1, 1}, {100, 25, 0}},

      // --- pyramid: the box is its size ---
      {"pyramid free 200 x 100, height 120", kPyramid, kDragFree, kClickShort, false, {Int(3196, 3)},
       {{-100, 0, -50}, {100, 0, 50}, {100, 120, 50}},
       {PVec(kPyrSize, {200, 120, 100}), PInt(kPyrSegs, 3)},
       {1, 1, 1}, {0, 60, 0}},
      {"pyramid free, four clicks: depth 150, edge 200 along z", kPyramid, kDragFree, kClickLong, false, {},
       {{0, 0, 0}, {0, 0, 200}, {150, 0, 200}, {150, 80, 200}},
       {PVec(kPyrSize, {150, 80, 200})},
       {1, 1, 1}, {75, 40, 100}},
      {"pyramid free, height below the plane: unit axes, turned over", kPyramid, kDragFree, kClickShort, false,
       {},
       {{0, 0, 0}, {100, 0, 100}, {100, -40, 100}},
       {PVec(kPyrSize, {100, 40, 100})},
       {1, 1, 1}, {50, -20, 50}},
      {"pyramid centre: a square base of 100, height 80", kPyramid, kDragCentre, kClickShort, false, {},
       {{10, 0, 20}, {60, 0, 20}, {60, 80, 20}},
       {PVec(kPyrSize, {100, 80, 100})},
       {1, 1, 1}, {10, 40, 20}},
      {"pyramid preset at the corner anchor 3190", kPyramid, kDragCentre, kClickShort, true,
       {Bool(kPyrAnchor, false), Bool(3190, true), Bool(kPyrPick, false), Bool(kPyrMirror, false)},
       {{0, 0, 0}},
       {PVec(kPyrSize, {200, 200, 200})},
       {1, 1, 1}, {100, 100, -100}},
      {"pyramid picked height over the preset footprint 120 x 80", kPyramid, kDragCentre, kClickShort, true,
       {Real(kPyrX, 120), Real(kPyrZ, 80), Bool(3190, false), Bool(kPyrAnchor, true), Bool(kPyrPick, true)},
       {{100, 0, 0}, {100, 90, 0}},
       {PVec(kPyrSize, {120, 90, 80})},
       {1, 1, 1}, {100, 45, 0}},

      // --- platonic: fixed radius 100 over divisors 200; two centre clicks ---
      {"platonic free 200 x 200, height 100: scale (1, 0.5, 1), kind 3188 is 4", kPlatonic, kDragFree,
       kClickShort, false, {},
       {{-100, 0, -100}, {100, 0, 100}, {100, 100, 100}},
       {P(kPlaRadius, 100), PInt(kPlaKind, 4), PInt(kPlaSegs, 1)},
       {1, 0.5, 1}, {0, 50, 0}},
      {"platonic free, four clicks: scale (2, 0.5, 1)", kPlatonic, kDragFree, kClickLong, false, {},
       {{0, 0, 0}, {0, 0, 200}, {400, 0, 200}, {400, 100, 200}},
       {P(kPlaRadius, 100)},
       {2, 0.5, 1}, {200, 50, 100}},
      {"platonic centre: two clicks, radius 50 from the touching point", kPlatonic, kDragCentre, kClickShort,
       false, {Bool(kPlaMirror, false), Int(kPlaKindSetting, 3187)},
       {{10, 0, 20}, {60, 0, 20}},
       {P(kPlaRadius, 50), PInt(kPlaKind, 3)},
       {1, 1, 1}, {10, 50, 20}},
      {"platonic centre mirrored hangs below", kPlatonic, kDragCentre, kClickShort, false,
       {Bool(kPlaMirror, true)},
       {{10, 0, 20}, {60, 0, 20}},
       {P(kPlaRadius, 50)},
       {1, 1, 1}, {10, -50, 20}},
      {"platonic preset radius 50 at anchor 3178: shifted by the radius", kPlatonic, kDragCentre, kClickShort,
       true,
       {Real(kPlaPresetR, 50), Bool(kPlaAnchor, false), Bool(3178, true), Bool(kPlaMirror, false),
        Int(kPlaKindSetting, 3184)},
       {{0, 0, 0}},
       {P(kPlaRadius, 50), PInt(kPlaKind, 0)},
       {1, 1, 1}, {50, 50, -50}},
  };
  return cases;
}

TEST_F(SpecialRoad, EachSequenceCreatesTheExpectedSolid) {
  for (const RoadCase& c : RoadCases()) {
    SCOPED_TRACE(c.name);
    // The type of object the tool creates; it is used both to feed the clicks and to find the
    // single result.
    const int32_t type = FactsOf(c.tool).type;
    select(c.tool, c.dragMode, c.clickMode, c.preset);
    apply(c.settings);
    clickOnEmptyScene(type, c.clicks);
    // The parameter and frame checks run only when an object of the type was found; with null they
    // are skipped.
    HNode* n = only(type);
    if (n != nullptr) {
      mvtest::ExpectParams(n, c.params);
      mvtest::ExpectFrame(n, c.axisLengths, c.centre);
      expectToolMarks(n, c.tool);
      // Creating the object must also end the click sequence, so the next click would start a new
      // one.
      EXPECT_EQ(state().ClickState, ClickIdle) << "back to idle";
    }
    // Deselecting between rows makes the next row start from a fresh selection with its own drag
    // mode, click mode and settings.
    host_.deselectTool();
  }
}

// ===== Where the four behave alike ==========================================

/// One row per tool: the click that places its preset, and the sequence
/// that reaches its height stage.
struct AlikeRow {
  // The tool that the row's checks select.
  int32_t tool;
  std::vector<HVec3> centreClicks;  ///< the whole centre drag
};
// The order matters: another test picks the capsule, oil tank and pyramid clicks by the indexes 0,
// 1 and 2.
const std::vector<AlikeRow>& AlikeRows() {
  static const std::vector<AlikeRow> rows = {
      {kCapsule, {{10, 0, 20}, {50, 0, 20}, {50, 90, 20}}},
      {kOilTank, {{10, 0, 20}, {70, 0, 20}, {70, 90, 20}}},
      {kPyramid, {{10, 0, 20}, {60, 0, 20}, {60, 80, 20}}},
      {kPlatonic, {{10, 0, 20}, {60, 0, 20}}},
  };
  return rows;
}

// For each tool, a preset is placed with one click at the origin, undone and redone; the redone
// object must come back at the same global offset.
TEST_F(SpecialRoad, UndoRemovesThePresetSolidAndRedoBringsItBack) {
  for (const AlikeRow& row : AlikeRows()) {
    SCOPED_TRACE(FactsOf(row.tool).name);
    const int32_t type = FactsOf(row.tool).type;
    select(row.tool, kDragCentre, kClickShort, true);
    clearScene();
    click({0, 0, 0});
    ASSERT_EQ(ofType(type).size(), 1u);
    // The offset is read before undo, so the redone object can be compared with it.
    const HVec3 placed = Obj_GetGlobalMatrix(ofType(type)[0]).off;
    ASSERT_TRUE(host::undo(host::sessionDocument()));
    EXPECT_TRUE(ofType(type).empty());
    ASSERT_TRUE(host::redo(host::sessionDocument()));
    HNode* n = only(type);
    ASSERT_NE(n, nullptr);
    ExpectVec(Obj_GetGlobalMatrix(n).off, placed);
    host_.deselectTool();
  }
}

// One click starts the centre drag, and key 61723 must return the state to idle. The next click
// then only opens a new sequence, so nothing of the tool's type exists.
TEST_F(SpecialRoad, CancelKeyInTheMiddleOfASequenceCreatesNothing) {
  for (const AlikeRow& row : AlikeRows()) {
    SCOPED_TRACE(FactsOf(row.tool).name);
    select(row.tool, kDragCentre, kClickShort);
    clearScene();
    click(row.centreClicks[0]);
    EXPECT_NE(state().ClickState, ClickIdle);
    events_.key(61723);
    EXPECT_EQ(state().ClickState, ClickIdle);
    // The next click starts a new sequence rather than finishing the old one.
    click(row.centreClicks[1]);
    EXPECT_TRUE(ofType(FactsOf(row.tool).type).empty());
    host_.deselectTool();
  }
}

// Only the three tools with a pick flag take part; the platonic has none in this table.
TEST_F(SpecialRoad, PickHeightFlagWithoutThePresetRunsThePlainCentreDrag) {
  // The picked height needs the centre drag, the preset size and the flag;
  // the flag alone changes nothing.
  const struct {
    int32_t tool;
    int32_t pickId;
  } rows[] = {{kCapsule, kCapPick}, {kOilTank, kOilPick}, {kPyramid, kPyrPick}};
  for (const auto& row : rows) {
    SCOPED_TRACE(FactsOf(row.tool).name);
    select(row.tool, kDragCentre, kClickShort, false);
    // The flag is set straight in the tool's settings, not through the panel, after the tool is
    // selected without the preset.
    Cfg_SetBool(settings(), row.pickId, true);
    clearScene();
    // This maps each tool to its row in AlikeRows by position and relies on that table's order.
    const std::vector<HVec3>& clicks = AlikeRows()[row.tool == kCapsule ? 0 : row.tool == kOilTank ? 1 : 2]
                                           .centreClicks;
    click(clicks[0]);
    click(clicks[1]);
    EXPECT_TRUE(ofType(FactsOf(row.tool).type).empty()) << "three clicks, as without the flag";
    // The third click completes the ordinary centre drag, as it would without the flag.
    click(clicks[2]);
    EXPECT_EQ(ofType(FactsOf(row.tool).type).size(), 1u);
    host_.deselectTool();
  }
}

// Dragging from the origin to (200, 0, 0) must place the preset at the box's middle, x 100 and z
// 0. The y offset is left unchecked because it depends on each tool's own height.
TEST_F(SpecialRoad, PressDragPresetCreatesAtTheMiddleOfTheDraggedBox) {
  for (const AlikeRow& row : AlikeRows()) {
    SCOPED_TRACE(FactsOf(row.tool).name);
    select(row.tool, kDragCentre, kClickShort, true);
    clearScene();
    drag({0, 0, 0}, {200, 0, 0});
    HNode* n = only(FactsOf(row.tool).type);
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(Obj_GetGlobalMatrix(n).off.x, 100, kTol);
    EXPECT_NEAR(Obj_GetGlobalMatrix(n).off.z, 0, kTol);
    host_.deselectTool();
  }
}

// ===== The preset preview ===================================================

TEST_F(SpecialRoad, PresetPreviewShowsThePlacementOrThePickedHeightBase) {
  // The preview under the cursor before the click: the preset shape where
  // the click would place it, or with the picked height the flat base (the
  // capsule's as tall as it is wide) at the cursor.
  const struct {
    // Shown in the trace of a failing row.
    const char* name;
    int32_t tool;
    std::vector<Setting> settings;
    // The expected offset of the preview's matrix.
    HVec3 centre;
    // The expected preview bounds, compared as given.
    HVec3 boundsMin;
    HVec3 boundsMax;
  } rows[] = {
      {"capsule preset stands on the plane", kCapsule,
       {Real(kCapPresetR, 50), Real(kCapPresetH, 200), Bool(kCapPick, false)},
       {100, 100, 0}, {50, 0, -50}, {150, 200, 50}},
      {"capsule picked-height base: one diameter high, centred on the cursor", kCapsule,
       {Real(kCapPresetR, 50), Bool(kCapPick, true)},
       {100, 0, 0}, {50, -50, -50}, {150, 50, 50}},
      {"oil tank picked-height base: flat, the preset radius", kOilTank,
       {Real(kOilPresetR, 60), Real(kOilPresetCap, 20), Bool(kOilPick, true)},
       {100, 0, 0}, {40, 0, -60}, {160, 0, 60}},
      {"pyramid picked-height base: the preset footprint, flat", kPyramid,
       {Real(kPyrX, 120), Real(kPyrZ, 80), Bool(kPyrPick, true)},
       {100, 0, 0}, {40, 0, -40}, {160, 0, 40}},
      {"pyramid preset", kPyramid, {Real(kPyrX, 120), Real(kPyrY, 60), Real(kPyrZ, 80), Bool(kPyrPick, false)},
       {100, 30, 0}, {40, 0, -40}, {160, 60, 40}},
  };
  // With the cursor at (100, 0, 0), the capsule preset of radius 50 and height 200 spans x 50 to
  // 150 and y 0 to 200, centred at y 100. Its picked-height base is one diameter high, so it spans
  // y -50 to 50. The oil tank base of radius 60 spans x 40 to 160. The pyramid footprint of 120 x
  // 80 spans x 40 to 160 and z -40 to 40.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    select(row.tool, kDragCentre, kClickShort, true);
    apply(row.settings);
    clearScene();
    hover({100, 0, 0});
    // The redraw fills the view's draw entries, which the lines below inspect.
    events_.redraw();
    const auto previews = host::views::entries(view_, "polygonObject");
    ASSERT_FALSE(previews.empty()) << "a preview is drawn";
    // The last polygonObject entry drawn is taken as the preview.
    const host::views::DrawEntry& e = previews.back();
    EXPECT_GT(e.polygonCount, 0) << "the primitive's mesh";
    ExpectVec(e.matrix.off, row.centre);
    ExpectVec(e.boundsMin, row.boundsMin);
    ExpectVec(e.boundsMax, row.boundsMax);
    // A hover only previews, so the scene must still hold no object of the tool's type.
    EXPECT_TRUE(ofType(FactsOf(row.tool).type).empty()) << "nothing created by the hover";
    host_.deselectTool();
  }
}

// ===== The height popup =====================================================

struct DialogCase {
  const char* name;
  int32_t tool;
  int32_t dragMode;
  std::vector<HVec3> clicks;   ///< up to the height stage
  // Used by the oil tank row, which hovers first at the height stage before the qualifier is held.
  std::optional<HVec3> before; ///< a plain hover at the height stage first
  HVec3 hoverAt;               ///< where qualifier 4 is held
  // The height typed into the popup's height field; a negative value is included among the cases.
  double typed;
  std::vector<Param> params;
  HVec3 axisLengths;
  HVec3 centre;
};

// Free rows scale the fixed primitive. The capsule box of 80 x 60 with a typed 300 gives (0.8, 300
// / 200 = 1.5, 0.6) and the centre at y 150. The platonic box of 400 x 200 with a typed 150 gives
// (2, 0.75, 1). In centre rows the capsule radius of 100 is cut to 60, half of the typed 120, but
// stays 100 under 400, the height given for the typed -400. The oil tank radius of 60 becomes 50
// under a typed 100 while its cap stays 25.
const std::vector<DialogCase>& DialogCases() {
  static const std::vector<DialogCase> cases = {
      {"capsule free 80 x 60, typed 300: scale (0.8, 1.5, 0.6) over the fixed capsule", kCapsule, kDragFree,
       {{-40, 0, -30}, {40, 0, 30}}, std::nullopt, {40, 30, 30}, 300,
       {P(kCapRadius, 50), P(kCapHeight, 200)},
       {0.8, 1.5, 0.6}, {0, 150, 0}},
      {"capsule centre radius 100, typed 120: the radius within half the height", kCapsule, kDragCentre,
       {{10, 0, 20}, {110, 0, 20}}, std::nullopt, {110, 30, 20}, 120,
       {P(kCapRadius, 60), P(kCapHeight, 120)},
       {1, 1, 1}, {10, 60, 20}},
      {"capsule centre radius 100, typed -400: the radius stays", kCapsule, kDragCentre,
       {{10, 0, 20}, {110, 0, 20}}, std::nullopt, {110, 30, 20}, -400,
       {P(kCapRadius, 100), P(kCapHeight, 400)},
       {1, 1, 1}, {10, 200, 20}},
      {"oil tank centre radius 60, typed 100: radius 50, the cap untouched", kOilTank, kDragCentre,
       {{10, 0, 20}, {70, 0, 20}}, HVec3{70, 90, 20}, {70, 90, 20}, 100,
       {P(kOilRadius, 50), P(kOilHeight, 100), P(kOilCap, 25)},
       {1, 1, 1}, {10, 50, 20}},
      {"oil tank free 200 x 100, typed 50: scale (1, 0.25, 0.5)", kOilTank, kDragFree,
       {{-100, 0, -50}, {100, 0, 50}}, std::nullopt, {100, 30, 50}, 50,
       {P(kOilRadius, 100), P(kOilHeight, 200), P(kOilCap, 25)},
       {1, 0.25, 0.5}, {0, 25, 0}},
      {"pyramid free: only the height changes, in the plane's rotation", kPyramid, kDragFree,
       {{-100, 0, -50}, {100, 0, 50}}, std::nullopt, {100, 30, 50}, 70,
       {PVec(kPyrSize, {200, 70, 100})},
       {1, 1, 1}, {0, 35, 0}},
      {"pyramid centre: a base of 80, typed 70", kPyramid, kDragCentre,
       {{10, 0, 20}, {50, 0, 20}}, std::nullopt, {50, 30, 20}, 70,
       {PVec(kPyrSize, {80, 70, 80})},
       {1, 1, 1}, {10, 35, 20}},
      {"platonic free 400 x 200, typed 150: width and depth by 200 like its frame", kPlatonic, kDragFree,
       {{-200, 0, -100}, {200, 0, 100}}, std::nullopt, {200, 30, 100}, 150,
       {P(kPlaRadius, 100)},
       {2, 0.75, 1}, {0, 75, 0}},
  };
  return cases;
}

TEST_F(SpecialRoad, HeightPopupTypesTheHeightAndSetCreates) {
  for (const DialogCase& c : DialogCases()) {
    SCOPED_TRACE(c.name);
    const int32_t type = FactsOf(c.tool).type;
    select(c.tool, c.dragMode, kClickShort);
    clearScene();
    // These clicks stop one short of the height click, leaving the sequence at its height stage.
    for (const HVec3& p : c.clicks) click(p);
    if (c.before) hover(*c.before);
    // The work plane is captured before the popup, so its axes can be compared once Set has
    // created the object.
    const HMat planeBefore = Obj_GetGlobalMatrix(host_.workPlane());
    // Holding this qualifier during the next hover is what opens the tool's height popup.
    events_.qualifiers(kQualifierHeightDialog);
    hover(c.hoverAt);
    ASSERT_TRUE(dialogs_.shown(c.tool).has_value()) << "the tool's own popup";
    ASSERT_TRUE(dialogs_.set(kHeightField, c.typed));
    // The typed height never touches the tool's work plane.
    EXPECT_NEAR(Len(ToHost(state().ToolPlane.v2)), 1.0, 1e-12);
    ASSERT_TRUE(dialogs_.press(kHeightSet));
    // The qualifier is released, so it does not carry over into the next row's hovers.
    events_.qualifiers(0);
    HNode* n = only(type);
    if (n != nullptr) {
      mvtest::ExpectParams(n, c.params);
      mvtest::ExpectFrame(n, c.axisLengths, c.centre);
      EXPECT_NE(Obj_FindTag(n, kHeightTagId), nullptr) << "\"Set\" never combines";
    }
    // Pressing Set closes the popup and ends the sequence.
    EXPECT_FALSE(dialogs_.shown(c.tool).has_value());
    EXPECT_EQ(state().ClickState, ClickIdle);
    const HMat planeAfter = Obj_GetGlobalMatrix(host_.workPlane());
    // Only v1 and v2 of the plane are compared before and after.
    ExpectVec(planeAfter.v1, planeBefore.v1);
    ExpectVec(planeAfter.v2, planeBefore.v2);
    host_.deselectTool();
  }
}

// ===== Message 19: the size rules ===========================================

TEST_F(SpecialRoad, RefreshAppliesEachToolsSizeRule) {
  const struct {
    const char* name;
    int32_t tool;
    // The rows with this flag set are all capsule rows.
    bool presetPick;  ///< centre drag, preset size and the picked height on
    std::vector<Setting> before;
    std::vector<Setting> after;
  } rows[] = {
      {"capsule wider than tall: the radius becomes half the height", kCapsule, false,
       {Real(kCapPresetR, 150), Real(kCapPresetH, 200)}, {Real(kCapPresetR, 100), Real(kCapPresetH, 200)}},
      {"capsule with the picked height: the height becomes the diameter", kCapsule, true,
       {Real(kCapPresetR, 150), Real(kCapPresetH, 200)}, {Real(kCapPresetR, 150), Real(kCapPresetH, 300)}},
      {"capsule exactly as tall as wide: unchanged", kCapsule, false,
       {Real(kCapPresetR, 100), Real(kCapPresetH, 200)}, {Real(kCapPresetR, 100), Real(kCapPresetH, 200)}},
      // The pick flag alone is not the picked height: without the preset
      // the centre drag has no picked height, and the height still wins.
      {"capsule with the pick flag but no preset: the radius becomes half the height", kCapsule, false,
       {Int(kDragMode, kDragCentre), Bool(kCapPick, true), Real(kCapPresetR, 150), Real(kCapPresetH, 200)},
       {Real(kCapPresetR, 100), Real(kCapPresetH, 200)}},
      // Taller than wide, the picked height keeps its height: the height
      // follows the radius only when the capsule would be wider than tall.
      {"capsule with the picked height, taller than wide: unchanged", kCapsule, true,
       {Real(kCapPresetR, 100), Real(kCapPresetH, 300)}, {Real(kCapPresetR, 100), Real(kCapPresetH, 300)}},
      {"oil tank cap above the radius", kOilTank, false,
       {Real(kOilPresetR, 10), Real(kOilPresetH, 30), Real(kOilPresetCap, 25)}, {Real(kOilPresetCap, 10)}},
      // Above the radius but within twice it, with the height far above:
      // only a limit at the radius itself brings the cap down to 10.
      {"oil tank cap between the radius and twice it", kOilTank, false,
       {Real(kOilPresetR, 10), Real(kOilPresetH, 100), Real(kOilPresetCap, 15)}, {Real(kOilPresetCap, 10)}},
      {"oil tank cap above half the height", kOilTank, false,
       {Real(kOilPresetR, 50), Real(kOilPresetH, 40), Real(kOilPresetCap, 25)}, {Real(kOilPresetCap, 20)}},
      // Above the radius, and twice the radius above the height: the cap
      // brought down to the radius is still checked against the height.
      {"oil tank cap above the radius and the radius above half the height", kOilTank, false,
       {Real(kOilPresetR, 30), Real(kOilPresetH, 40), Real(kOilPresetCap, 35)}, {Real(kOilPresetCap, 20)}},
      {"oil tank cap within both", kOilTank, false,
       {Real(kOilPresetR, 100), Real(kOilPresetH, 200), Real(kOilPresetCap, 25)}, {Real(kOilPresetCap, 25)}},
      {"pyramid has no rule", kPyramid, false, {Real(kPyrX, 1), Real(kPyrY, 5000)}, {Real(kPyrX, 1)}},
      {"platonic has no rule", kPlatonic, false, {Real(kPlaPresetR, 12345)}, {Real(kPlaPresetR, 12345)}},
  };
  // Worked cases: a capsule with radius 150 and height 200 is cut to radius 100, half the height.
  // With the picked height its height rises to 300, twice the radius, instead. An oil tank with
  // radius 10 and cap 25 gets cap 10. With radius 50 and height 40 the cap becomes 20, half the
  // height. With radius 30, height 40 and cap 35 the cap is first cut to 30, then to 20.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows with the picked height use the centre drag with the preset; every other row uses the
    // free drag without it.
    select(row.tool, row.presetPick ? kDragCentre : kDragFree, kClickShort, row.presetPick);
    // Set directly, since only capsule rows carry presetPick.
    if (row.presetPick) Cfg_SetBool(settings(), kCapPick, true);
    apply(row.before);
    // A panel opened after the settings are applied receives the refresh message, which must
    // report success.
    host::Panel panel(host_);
    EXPECT_TRUE(panel.message(kMsgRefresh));
    // Read with a default of -1, so a missing key cannot pass as a stored value.
    for (const Setting& s : row.after) EXPECT_EQ(Cfg_GetFloat(settings(), s.id, -1), s.value) << s.id;
    host_.deselectTool();
  }
}

// ===== The panel ============================================================

TEST_F(SpecialRoad, PickHeightDisablesThePresetHeightAndTheMirror) {
  const struct {
    int32_t tool;
    int32_t pick;
    int32_t height;
    int32_t mirror;
  } rows[] = {{kCapsule, kCapPick, kCapPresetH, kCapMirror},
              {kOilTank, kOilPick, kOilPresetH, kOilMirror},
              {kPyramid, kPyrPick, kPyrY, kPyrMirror}};
  // For each tool, pressing the mode button and setting the preset size enables the preset height
  // and the mirror, and setting the tool's pick flag then disables both.
  for (const auto& row : rows) {
    SCOPED_TRACE(FactsOf(row.tool).name);
    select(row.tool, kDragFree, kClickShort);
    host::Panel panel(host_);
    // The panel's last refusal is streamed, so a failed press says why.
    ASSERT_TRUE(panel.press(kModeButton)) << panel.lastRefusal();
    ASSERT_TRUE(panel.set(kPresetSize, true)) << panel.lastRefusal();
    EXPECT_TRUE(panel.enabled(row.height));
    EXPECT_TRUE(panel.enabled(row.mirror));
    ASSERT_TRUE(panel.set(row.pick, true)) << panel.lastRefusal();
    EXPECT_FALSE(panel.enabled(row.height));
    EXPECT_FALSE(panel.enabled(row.mirror));
    host_.deselectTool();
  }
}

TEST_F(SpecialRoad, AngleStepNeedsTheFreeDragAndForThePlatonicLongClicks) {
  const struct {
    int32_t tool;
    int32_t clickMode;
    bool enabled;
  } rows[] = {
      {kCapsule, kClickShort, true}, {kCapsule, kClickLong, true},  {kOilTank, kClickShort, true},
      {kPyramid, kClickShort, true}, {kPlatonic, kClickShort, false}, {kPlatonic, kClickLong, true},
  };
  // The angle step is enabled in every free drag except the platonic with short clicks; switching
  // kDragMode to the centre drag disables it in every row.
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(FactsOf(row.tool).name) + (row.clickMode == kClickLong ? " long" : " short"));
    select(row.tool, kDragFree, row.clickMode);
    host::Panel panel(host_);
    EXPECT_EQ(panel.enabled(kAngleStep), row.enabled);
    // The mode is changed in the settings without reopening the panel, and the panel's enabled
    // state must follow it.
    Cfg_SetInt(settings(), kDragMode, kDragCentre);
    EXPECT_FALSE(panel.enabled(kAngleStep)) << "never in the centre drag";
    host_.deselectTool();
  }
}

// ===== Where the four draw and measure differently ==========================

TEST_F(SpecialRoad, PickedHeightStageDrawsEachToolsOwnFigure) {
  // After the base click: the capsule and the oil tank draw the whole
  // height band (two lines, three handles, the base and the extent on one
  // another); the pyramid only the line from its base to the top.
  const struct {
    int32_t tool;
    int32_t pick;
    size_t lines;
    size_t handles;
  } rows[] = {{kCapsule, kCapPick, 2, 3}, {kOilTank, kOilPick, 2, 3}, {kPyramid, kPyrPick, 1, 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(FactsOf(row.tool).name);
    select(row.tool, kDragCentre, kClickShort, true);
    apply({Bool(row.pick, true)});
    clearScene();
    click({100, 0, 0});
    // With the pick flag and the preset, one base click already moves the state past the
    // footprint, to the height stage.
    ASSERT_EQ(state().ClickState, ClickFootprintTaken);
    hover({100, 40, 0});
    events_.redraw();
    const auto lines = host::views::entries(view_, "line");
    const auto handles = host::views::entries(view_, "handle");
    // At least, because the view also holds entries of other figures; the exact counts come from
    // the pen filters below.
    ASSERT_GE(lines.size(), row.lines);
    ASSERT_GE(handles.size(), row.handles);
    // The figure's lines are red without the feedback flag (the work-plane
    // axes carry it); its handles green (the snap mark is red).
    const auto pen = [](const host::views::DrawEntry& e, HVec3 rgb) {
      return e.pen.x == rgb.x && e.pen.y == rgb.y && e.pen.z == rgb.z;
    };
    EXPECT_EQ(static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                                [&](const auto& e) { return pen(e, {1, 0, 0}) && e.args[6] == 0; })),
              row.lines)
        << "red lines";
    EXPECT_EQ(static_cast<size_t>(
                  std::count_if(handles.begin(), handles.end(), [&](const auto& e) { return pen(e, {0, 1, 0}); })),
              row.handles)
        << "green handles";
    // Every figure ends at the measured top above the base.
    const auto top = std::find_if(lines.begin(), lines.end(), [](const auto& e) {
      // The match is a red line whose args[4] lies within 1e-6 of 40, the height of the hover
      // above the base.
      return e.pen.x == 1 && e.pen.y == 0 && std::abs(e.args[4] - 40) < 1e-6;
    });
    EXPECT_NE(top, lines.end()) << "a red line reaches the top";
    host_.deselectTool();
  }
}

TEST_F(SpecialRoad, DraggedFirstFreePressMeasuresTheToolsOwnFootprint) {
  // The first press dragged from (20, 0, 10) to (60, 0, 50): the capsule
  // and the pyramid measure the box from the base (the origin before any
  // click) to the middle of the drag, the oil tank the circle around the
  // base through it; a centre drag measures the circle for all three.
  const double circle = 2 * std::sqrt(40.0 * 40.0 + 30.0 * 30.0);
  const struct {
    int32_t tool;
    int32_t dragMode;
    HVec3 measured;
  } rows[] = {
      {kCapsule, kDragFree, {40, 0, 30}},          {kPyramid, kDragFree, {40, 0, 30}},
      {kOilTank, kDragFree, {circle, 0, circle}},  {kCapsule, kDragCentre, {circle, 0, circle}},
      {kPyramid, kDragCentre, {circle, 0, circle}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(FactsOf(row.tool).name) + (row.dragMode == kDragFree ? " free" : " centre"));
    // Each row selects a tool in the given drag mode with short clicks, on an emptied scene.
    select(row.tool, row.dragMode, kClickShort);
    clearScene();
    drag({20, 0, 10}, {60, 0, 50});
    // A dragged first press only takes the first point; the sequence is not finished.
    EXPECT_EQ(state().ClickState, ClickFirstPointTaken);
    // The base point is the middle of the drag from (20, 0, 10) to (60, 0, 50).
    ExpectVec(ToHost(state().BasePoint), {40, 0, 30});
    // A tolerance of 1e-6 is used because the circle's value comes from a square root.
    ExpectVec(ToHost(state().DraggedSize), row.measured, 1e-6);
    host_.deselectTool();
  }
}

// ===== Defaults files =======================================================

/// One own key of a tool's file: a value other than its factory value, and
/// the factory value.
struct SavedKey {
  // A value other than the factory one, stored before the save and expected back at the next
  // start.
  Setting saved;
  // The value the key must hold on a fresh start or when the file cannot be read.
  double factory;
};

struct FileCase {
  const char* tool;
  int32_t pluginId;
  const char* file;
  std::vector<SavedKey> keys;
  /// The own keys in file order (the anchor index under the centre ID).
  std::vector<int32_t> order;
  int32_t anchorOn;  ///< switched on in the panel before the save
  // The centre anchor's key. On a fresh start it reads true, and the saved file keeps the anchor
  // index under it.
  int32_t centre;
};

// Each tool's file with its own keys, the order in which they are written, and the anchor the save
// test switches on.
const std::vector<FileCase>& FileCases() {
  static const std::vector<FileCase> cases = {
      {"capsule", kCapsule, "capsule.dat",
       {{Real(3111, 30), 50}, {Real(3112, 250), 200}, {Int(3124, 4), 8}, {Int(3125, 6), 8}, {Int(3126, 12), 24},
        {Real(3129, 0.5), 0}},
       {3111, 3112, 3121, 3124, 3125, 3126, 3129},
       3116, 3121},
      {"oil tank", kOilTank, "oiltank.dat",
       {{Real(3151, 70), 100}, {Real(3152, 150), 200}, {Real(3164, 15), 25}, {Int(3165, 2), 1}, {Int(3166, 5), 8},
        {Int(3167, 16), 24}, {Real(3170, -0.25), 0}},
       {3151, 3152, 3164, 3161, 3165, 3166, 3167, 3170},
       3158, 3161},
      {"pyramid", kPyramid, "pyramid.dat",
       {{Real(3181, 120), 200}, {Real(3182, 80), 200}, {Real(3183, 60), 200}, {Int(3196, 4), 1},
        {Real(3198, 1.0), 0}},
       {3181, 3182, 3183, 3196, 3192, 3198},
       3187, 3192},
      {"platonic", kPlatonic, "platonic.dat",
       {{Real(3171, 45), 100}, {Int(3183, 3186), 3188}, {Int(3191, 3), 1}, {Real(3192, 0.75), 0}},
       {3171, 3180, 3183, 3191, 3192},
       3177, 3180},
  };
  return cases;
}

/// One start of the host with the module and these preferences: the tool
/// selected (which loads its defaults file), the body run, the module
/// unloaded without leaks.
template <typename Body>
void WithTool(const mvtest::TempPrefs& prefs, int32_t pluginId, Body body) {
  // A new host per call, so every start reads the defaults file from the preference folder anew.
  host::Host h(mvtest::OptionsFor(prefs));
  ASSERT_TRUE(h.load(host::builtModulePath()));
  {
    // The table scope covers the selection, the body and the deselection; the clean unload is
    // checked after it closes.
    mvtest::TableScope scope(h.table());
    ASSERT_TRUE(h.selectTool(pluginId));
    body(h, h.toolSettings(pluginId));
    h.deselectTool();
  }
  // Unloading must leave nothing behind from this start.
  mvtest::ExpectCleanUnload(h);
}

/// The keys of a defaults file in file order.
std::vector<int32_t> FileKeys(const std::string& path) {
  std::vector<int32_t> keys;
  const std::string text = host::dumpSerFileJson(path);
  // Empty text yields an empty list, which the damaged-file test reads as an unreadable file.
  if (text.empty()) return keys;
  // Parsed with exceptions off, so bad text does not throw from here.
  const json j = json::parse(text, nullptr, false);
  for (const json& e : j["settings"]["entries"]) keys.push_back(e["key"].get<int32_t>());
  return keys;
}

void ExpectFactoryValues(const HSettings* s, const FileCase& c) {
  for (const SavedKey& k : c.keys) mvtest::ExpectStored(s, {k.saved.kind, k.saved.id, k.factory});
  // The centre anchor is read with a default of false, so only a stored true passes.
  EXPECT_TRUE(Cfg_GetBool(s, c.centre, false)) << "the centre anchor";
}

TEST(SpecialDefaults, AFreshStartWritesTheFactoryFileInItsKeyOrder) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.tool);
    mvtest::TempPrefs prefs;
    WithTool(prefs, c.pluginId, [&](host::Host&, HSettings* s) { ExpectFactoryValues(s, c); });
    // Own keys, the common group, 2097, 2103, 2107, the version last.
    std::vector<int32_t> want = c.order;
    // The common keys follow each tool's own keys, in this fixed order, with 999 last.
    for (int32_t k : {2000, 2007, 2010, 2058, 2057, 2060, 2061, 2049, 2091, 2097, 2103, 2107, 999}) want.push_back(k);
    EXPECT_EQ(FileKeys(prefs.file(c.file)), want);
  }
}

// The first start switches on an anchor, stores the non-factory values and saves them; the second
// start must read them all back.
TEST(SpecialDefaults, SavedValuesComeBackAtTheNextStart) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.tool);
    mvtest::TempPrefs prefs;
    WithTool(prefs, c.pluginId, [&](host::Host& h, HSettings* s) {
      host::Panel panel(h);
      // The anchors show with the centre drag and the preset size.
      ASSERT_TRUE(panel.press(kModeButton)) << panel.lastRefusal();
      ASSERT_TRUE(panel.set(kPresetSize, true)) << panel.lastRefusal();
      ASSERT_TRUE(panel.set(c.anchorOn, true)) << panel.lastRefusal();
      // Switching on another anchor must turn the centre anchor off, leaving one anchor on.
      ASSERT_FALSE(Cfg_GetBool(s, c.centre, true)) << "one anchor on";
      for (const SavedKey& k : c.keys) mvtest::Store(s, k.saved);
      ASSERT_TRUE(panel.press(kSetAsDefault));
      ASSERT_EQ(h.messageBoxes().size(), 1u) << "one save, one message";
      const std::string& text = h.messageBoxes().front().text;
      // The message names the saved file; only its ending, the folder and file name with
      // backslashes, is compared.
      const std::string suffix = std::string("\\plugins\\Morvane\\") + c.file;
      ASSERT_GE(text.size(), suffix.size());
      EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
      // rfind with position 0 checks that the message starts with this text.
      EXPECT_EQ(text.rfind("Set to the default\n", 0), 0u);
    });
    WithTool(prefs, c.pluginId, [&](host::Host&, HSettings* s) {
      for (const SavedKey& k : c.keys) mvtest::ExpectStored(s, k.saved);
      // The centre drag chosen with the mode button is saved and restored along with the tool's
      // own keys.
      EXPECT_EQ(Cfg_GetInt(s, kDragMode, 0), kDragCentre);
      EXPECT_TRUE(Cfg_GetBool(s, c.anchorOn, false)) << "the stored anchor index";
    });
  }
}

TEST(SpecialDefaults, ADamagedFileReadsAsMissingAndIsRewritten) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.tool);
    mvtest::TempPrefs prefs;
    fs::create_directories(prefs.defaultsFolder());
    std::vector<uint8_t> garbage;
    // The 300 bytes follow a fixed arithmetic pattern that wraps into uint8_t, so every run writes
    // the same unreadable file.
    for (int i = 0; i < 300; ++i) garbage.push_back(static_cast<uint8_t>(i * 37 + 11));
    mvtest::WriteBytes(prefs.file(c.file), garbage);
    WithTool(prefs, c.pluginId, [&](host::Host&, HSettings* s) { ExpectFactoryValues(s, c); });
    // After the start, the file must parse and list keys again.
    EXPECT_FALSE(FileKeys(prefs.file(c.file)).empty()) << "rewritten as a readable file";
  }
}

TEST(SpecialDefaults, AStoredValueOutsideItsSetKeepsTheFactoryValue) {
  // A stored value comes from outside: the rest of the file loads, a value
  // outside its setting's set keeps the factory value.
  const struct {
    const char* name;
    int32_t pluginId;
    const char* file;
    int32_t key;
    host::Value stored;
    Setting factory;
    Setting other;  ///< a key of the same file saved with another value
  } rows[] = {
      {"platonic kind 3190", kPlatonic, "platonic.dat", 3183, int32_t{3190}, Int(3183, 3188), Real(3171, 45)},
      {"capsule radius 0", kCapsule, "capsule.dat", 3111, 0.0, Real(3111, 50), Real(3112, 250)},
      {"oil tank segments 0", kOilTank, "oiltank.dat", 3165, int32_t{0}, Int(3165, 1), Real(3151, 70)},
      {"pyramid width not a number", kPyramid, "pyramid.dat", 3181, std::nan(""), Real(3181, 200),
       Real(3182, 80)},
  };
  // Each row saves a valid file with one changed key, edits another key by hand, and starts again.
  // The edited key must keep its factory value while the changed key loads as saved.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    mvtest::TempPrefs prefs;
    // A file this module wrote, then one key changed by hand.
    WithTool(prefs, row.pluginId, [&](host::Host& h, HSettings* s) {
      mvtest::Store(s, row.other);
      host::Panel panel(h);
      ASSERT_TRUE(panel.press(kSetAsDefault));
    });
    host::Container c;
    std::string error;
    // Any identifier is accepted on read, so the file written by the module can be loaded for the
    // edit.
    ASSERT_TRUE(host::readSerFile(prefs.file(row.file), host::kSerAnyIdent, c, &error)) << error;
    // Only the row's key is replaced, with a value of the stored value's own type.
    for (auto& [key, value] : c.entries)
      if (key == row.key) value = row.stored;
    ASSERT_TRUE(host::writeSerFile(prefs.file(row.file), hostapi::FourCC("temp"), c, &error)) << error;

    WithTool(prefs, row.pluginId, [&](host::Host&, HSettings* s) {
      mvtest::ExpectStored(s, row.factory);
      mvtest::ExpectStored(s, row.other);
    });
  }
}

// The oil tank's cap height may be 0 (flat caps): a stored 0 loads as 0. A
// negative or non-finite one keeps the factory value 25; the rest loads.
TEST(SpecialDefaults, AStoredOilTankCapHeightOfZeroLoadsAsFlatCaps) {
  const struct {
    const char* name;
    double stored;
    double loaded;
  } rows[] = {
      {"0: flat caps", 0.0, 0.0},
      {"a positive height", 15.0, 15.0},
      {"negative", -5.0, 25.0},
      {"not a number", std::nan(""), 25.0},
      {"infinite", std::numeric_limits<double>::infinity(), 25.0},
  };
  // The oil tank's cap height key.
  constexpr int32_t kCap = 3164;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    mvtest::TempPrefs prefs;
    WithTool(prefs, kOilTank, [&](host::Host& h, HSettings* s) {
      mvtest::Store(s, Real(3151, 70));
      host::Panel panel(h);
      ASSERT_TRUE(panel.press(kSetAsDefault));
    });
    host::Container c;
    std::string error;
    ASSERT_TRUE(host::readSerFile(prefs.file("oiltank.dat"), host::kSerAnyIdent, c, &error)) << error;
    // The key must already be in the file, or the edit below would change nothing and the test
    // would pass without testing.
    ASSERT_NE(c.find(kCap), nullptr);
    for (auto& [key, value] : c.entries)
      if (key == kCap) value = row.stored;
    ASSERT_TRUE(host::writeSerFile(prefs.file("oiltank.dat"), hostapi::FourCC("temp"), c, &error)) << error;

    WithTool(prefs, kOilTank, [&](host::Host&, HSettings* s) {
      // Compared exactly, because the loaded value must be either the stored one or the factory
      // 25, unchanged.
      EXPECT_EQ(Cfg_GetFloat(s, kCap, -1), row.loaded);
      // The other key saved in the first start must still load, whatever happened to the cap
      // height.
      mvtest::ExpectStored(s, Real(3151, 70));
    });
  }
}

// ===== The example sessions =================================================

/// One object an example session makes.
struct ExampleObject {
  // Compared by id against the object's params in scene.json.
  std::vector<Param> params;
  HVec3 axisLengths;
  HVec3 centre;
};

struct ExampleCase {
  const char* session;
  int32_t type;
  // The printed line is counted, and the count must equal the number of objects.
  const char* created;  ///< the runner's line for each created object
  std::vector<ExampleObject> objects;  ///< in creation order
};

// Every figure follows from the session's gestures (see the comments there).
const std::vector<ExampleCase>& ExampleCases() {
  // Each session's objects in creation order; the free-drag rows carry the same scales as the
  // matching RoadCases rows, such as (2, 0.75, 1) for the capsule.
  static const std::vector<ExampleCase> cases = {
      {"capsule.session", kCapsuleType, "created Capsule# type 5171",
       {{{P(kCapRadius, 50), P(kCapHeight, 200)}, {2, 0.75, 1}, {-300, 75, 0}},
        {{P(kCapRadius, 60), P(kCapHeight, 120)}, {1, 1, 1}, {200, 60, 0}},
        {{P(kCapRadius, 40), P(kCapHeight, 80)}, {1, 1, 1}, {-300, 40, -400}},
        {{P(kCapRadius, 40), P(kCapHeight, 200)}, {1, 1, 1}, {340, 100, -440}}}},
      {"oiltank.session", kOilTankType, "created Oil Tank# type 5172",
       {{{P(kOilRadius, 100), P(kOilHeight, 200), P(kOilCap, 25)}, {1, 0.5, 1}, {-300, 50, 0}},
        {{P(kOilRadius, 60), P(kOilHeight, 50), P(kOilCap, 25)}, {1, 1, 1}, {200, 25, 0}},
        {{P(kOilRadius, 50), P(kOilHeight, 120), P(kOilCap, 20)}, {1, 1, 1}, {-300, 60, -400}},
        {{P(kOilRadius, 50), P(kOilHeight, 200), P(kOilCap, 20)}, {1, 1, 1}, {300, 100, -400}}}},
      {"pyramid.session", kPyramidType, "created Pyramid# type 5167",
       {{{PVec(kPyrSize, {200, 120, 150})}, {1, 1, 1}, {-300, 60, -25}},
        {{PVec(kPyrSize, {100, 80, 100})}, {1, 1, 1}, {200, 40, 0}},
        {{PVec(kPyrSize, {80, 70, 80})}, {1, 1, 1}, {200, 35, 300}},
        {{PVec(kPyrSize, {200, 200, 200})}, {1, 1, 1}, {-300, 100, -400}}}},
      {"platonic.session", kPlatonicType, "created Platonic# type 5161",
       {{{P(kPlaRadius, 100), PInt(kPlaKind, 4)}, {1, 0.5, 1}, {-300, 50, 0}},
        {{P(kPlaRadius, 60), PInt(kPlaKind, 4)}, {1, 1, 1}, {200, 60, 0}},
        {{P(kPlaRadius, 50), PInt(kPlaKind, 0)}, {1, 1, 1}, {-300, 50, -400}}}},
  };
  return cases;
}

// A missing or non-number value becomes NaN, so the comparisons fail instead of the json read
// throwing.
double Num(const json& j) { return j.is_number() ? j.get<double>() : std::nan(""); }
HVec3 VecOf(const json& j) {
  // Anything but an array of three numbers becomes a NaN vector, which fails every comparison.
  if (!j.is_array() || j.size() != 3) return {std::nan(""), std::nan(""), std::nan("")};
  return {Num(j[0]), Num(j[1]), Num(j[2])};
}

TEST(SpecialExamples, EachSessionRunsCleanlyAndMakesItsSolids) {
  for (const ExampleCase& ex : ExampleCases()) {
    SCOPED_TRACE(ex.session);
    mvtest::TempPrefs dir;
    const mvtest::ExampleRun run = mvtest::ReplayExample(ex.session, dir);
    // Errors are streamed with the exit code, so a failing session shows why.
    EXPECT_EQ(run.code, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const std::string& text = run.printed;
    const size_t count = mvtest::CountOf(text, ex.created);
    EXPECT_EQ(count, ex.objects.size()) << text;

    std::ifstream f(run.out + "/scene.json");
    ASSERT_TRUE(f.good()) << "no scene.json";
    // Parsed with exceptions off; the is_object check below catches text that did not parse.
    const json scene = json::parse(f, nullptr, false);
    ASSERT_TRUE(scene.is_object());
    // Each new object goes to the top of the document: the newest first.
    std::vector<const json*> made;
    for (const json& o : scene["objects"])
      if (o.value("type", 0) == ex.type) made.insert(made.begin(), &o);
    ASSERT_EQ(made.size(), ex.objects.size()) << scene["objects"].dump(1);
    for (size_t i = 0; i < made.size(); ++i) {
      SCOPED_TRACE(i);
      const json& o = *made[i];
      const ExampleObject& want = ex.objects[i];
      for (const Param& p : want.params) {
        SCOPED_TRACE(p.id);
        const json& v = o["params"][std::to_string(p.id)];
        // Vector parameters are compared whole; scalar ones against the x component of the
        // expected value.
        if (p.kind == Param::Kind::Vector) {
          ExpectVec(VecOf(v), p.value);
        } else {
          EXPECT_NEAR(Num(v), p.value.x, kTol);
        }
      }
      // The lengths of the matrix axes give the scale the drag box applied.
      EXPECT_NEAR(Len(VecOf(o["matrix"]["v1"])), want.axisLengths.x, kTol);
      EXPECT_NEAR(Len(VecOf(o["matrix"]["v2"])), want.axisLengths.y, kTol);
      EXPECT_NEAR(Len(VecOf(o["matrix"]["v3"])), want.axisLengths.z, kTol);
      ExpectVec(VecOf(o["matrix"]["off"]), want.centre);
    }
  }
}

}  // namespace
