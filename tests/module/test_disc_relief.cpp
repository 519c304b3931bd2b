// The disc and relief tools end to end: the built module in the stand-in
// host, driven through hovers, presses and the panel as a user would, then
// the created primitive inspected (its parameters, its matrix, its tags),
// the undo, the defaults files and the example sessions.
//
// Points are world points on the default work plane (XZ) projected to the
// view's pixels; the host's snap engine finds nothing in an empty scene, so
// every press lands where the cursor ray meets the plane of its stage.
//
// Index
//   1. Numbers and helpers
//   2. The fixture
//   3. Click sequences as tables (disc, relief)
//   4. Sequences the tables cannot show
//   5. Panel: enabling, size rule
//   6. Defaults files
//   7. Example sessions
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../runner/session.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "session.h"
#include "support/example_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/solid_road.h"

namespace {

// ===== 1. Numbers and helpers ===============================================

constexpr int32_t kDisc = 1023769;
// The tool ids pick a tool in select() and in the defaults host. The type ids are what only() and
// ofType() look for among the created objects.
constexpr int32_t kRelief = 1023778;
constexpr int32_t kDiscType = 5164;
constexpr int32_t kReliefType = 5173;
constexpr int32_t kPolygonType = 5100;

// Ids read off the created object. The smoothing tag is only checked for presence. The height
// tag's settings hold the face-lock key.
constexpr int32_t kHeightTagId = 1023823;
constexpr int32_t kSmoothingTag = 5612;
constexpr int32_t kFaceLockX = 4241;

// Tool-setting keys and values shared by both tools. kDragMode and kClickMode are keys, and the
// ids after each of them are the values written under that key, as in Cfg_SetInt(settings(),
// kDragMode, kDragCentre).
constexpr int32_t kPlaneObject = 2006;
constexpr int32_t kDragMode = 2007;
constexpr int32_t kDragCentre = 2008;
constexpr int32_t kDragFree = 2009;
constexpr int32_t kInsertMode = 2010;
constexpr int32_t kPresetSize = 2017;
constexpr int32_t kSnapEnable = 2021;
constexpr int32_t kSeeThrough = 2048;
constexpr int32_t kClickMode = 2049;
constexpr int32_t kClickShort = 2050;
constexpr int32_t kClickLong = 2051;
constexpr int32_t kAngleStep = 2091;
constexpr int32_t kSetAsDefault = 2094;
constexpr int32_t kClickModeButton = 2105;
// Panel ids whose live sizes the centre-drag test reads after a redraw.
constexpr int32_t kLiveX = 2045, kLiveZ = 2047;
// The message the refresh test sends to the panel.
constexpr int32_t kMsgRefresh = 19;
// The key sent through events_.key() to end a sequence part way.
constexpr int32_t kCancelKey = 61723;
// The qualifier held down during the clicks of the combine test.
constexpr int32_t kQualifierCombine = 1;
// The key, in the stored relief file, whose text is compared with a resource text.
constexpr int32_t kVersionKey = 999;

// Disc: host parameters and tool settings.
constexpr int32_t kDiscInner = 1160, kDiscOuter = 1161, kDiscRotSegs = 1162, kDiscRadSegs = 1163;
// The kSet* values are what the tool copies into the disc's own parameters. The table test
// compares the segment counts on the object with kSetRot and kSetRad. The two anchor booleans
// choose where a preset disc sits relative to the click.
constexpr int32_t kSetInner = 3131, kSetOuter = 3132, kSetRot = 3144, kSetRad = 3145, kDiscMirror = 3143,
                  kDiscAngle = 3148, kDiscCentreAnchor = 3141, kDiscTopLeft = 3139;
// Relief: host parameters and tool settings.
constexpr int32_t kReliefSize = 1260, kReliefText = 1263;
// The image file key is the one setImage() writes. The anchor and mirror booleans move a preset
// relief the way the disc's do.
constexpr int32_t kImageFile = 3231, kReliefPresetSize = 3243, kReliefAngle = 3245, kReliefMirror = 3242,
                  kReliefCentreAnchor = 3240, kReliefTopLeft = 3238, kReliefPresetGroup = 3244;

// The tolerance for every near comparison except the dragged-click test, which passes its own
// 1e-3.
constexpr double kTol = 1e-6;
// The file name the fixture gives every relief. The relief table expects it copied into the
// relief's text parameter.
const char* const kImage = "hills.png";

using Setting = mvtest::ToolSetting;

using mvtest::Det;
using mvtest::ExpectVec;
using mvtest::Len;
// Real and Bool build the Setting entries that apply() writes after select() and before the
// clicks.
constexpr auto& Real = mvtest::RealSetting;
constexpr auto& Bool = mvtest::BoolSetting;

// ===== 2. The fixture =======================================================

/// The shared solid-tool road, with snapping off (no snapping onto what
/// earlier cases made) and the relief given its image file.
class DiscRelief : public mvtest::SolidToolRoad {
 protected:
  // These writes follow the base select, so they override what it left in settings(). The relief
  // gets its image here because without a file it never starts a sequence, as
  // ReliefWithoutImageFileNeverStartsASequence shows.
  void select(int32_t tool, int32_t dragMode, int32_t clickMode, bool preset = false) {
    SolidToolRoad::select(tool, dragMode, clickMode, preset);
    Cfg_SetBool(settings(), kSnapEnable, false);
    if (tool == kRelief) setImage(kImage);
  }
  // Tests pass an empty name here to take the file away, and kImage to give it back.
  void setImage(const char* file) {
    const hostapi::Text t(file);
    Cfg_SetText(settings(), kImageFile, t.get());
  }
};

// ===== 3. Click sequences as tables =========================================

/// One sequence: the settings, the clicks (each hovered, then pressed),
/// and what the created object holds.
struct DiscCase {
  // The label SCOPED_TRACE puts on every failure of this row.
  const char* name;
  int32_t dragMode;
  int32_t clickMode;
  bool preset;
  // Written by apply() after select(), so they override the fixture's choices.
  std::vector<Setting> settings;
  // World points on the XZ plane. Each one is hovered, then pressed.
  std::vector<HVec3> clicks;
  double outer;  ///< Disc_OuterRadius
  double inner;  ///< Disc_InnerRadius
  // The expected lengths of the matrix axes v1, v2 and v3.
  HVec3 axisLengths;
  // The expected matrix offset, which is the disc's centre.
  HVec3 centre;
  double normalY;  ///< y of the matrix's axis 2 (-1: turned over)
};

// A free drag stretches a disc of radius 100 by its matrix (rectangle / 200,
// the normal kept at 1); the centre drag and the preset set the radii in an
// unscaled frame.
const std::vector<DiscCase>& DiscCases() {
  // A function-local static, built on first use. Free-drag trace: from (-100,0,-50) to (200,0,50)
  // is a 300 x 100 rectangle, so the axes are 300/200 = 1.5 and 100/200 = 0.5, and the centre is
  // the midpoint (50,0,0). A zero side along z gives 0.001 instead. In the three-click row the 200
  // edge along z gives 1 and the 400 depth along x gives 2, centred at (200,0,100).
  static const std::vector<DiscCase> cases = {
      {"free 300 x 100: radius 100 scaled (1.5, 1, 0.5)", kDragFree, kClickShort, false, {},
       {{-100, 0, -50}, {200, 0, 50}}, 100, 0, {1.5, 1, 0.5}, {50, 0, 0}, 1},
      {"free with a side of 0: that axis is 0.001 long, never singular", kDragFree, kClickShort, false, {},
       {{-100, 0, 0}, {300, 0, 0}}, 100, 0, {2, 1, 0.001}, {100, 0, 0}, 1},
      {"three clicks: depth 400 across the edge along z, length 200", kDragFree, kClickLong, false, {},
       {{0, 0, 0}, {0, 0, 200}, {400, 0, 200}}, 100, 0, {2, 1, 1}, {200, 0, 100}, 1},
      {"centre: outer 100, the third point inside gives inner 50", kDragCentre, kClickShort, false, {},
       {{10, 0, 20}, {110, 0, 20}, {60, 0, 20}}, 100, 50, {1, 1, 1}, {10, 0, 20}, 1},
      {"centre: the third point just inside the outer radius", kDragCentre, kClickShort, false, {},
       {{10, 0, 20}, {110, 0, 20}, {10, 0, 119}}, 100, 99, {1, 1, 1}, {10, 0, 20}, 1},
      {"centre: the third point beyond the outer radius gives inner 0", kDragCentre, kClickShort, false, {},
       {{10, 0, 20}, {110, 0, 20}, {210, 0, 20}}, 100, 0, {1, 1, 1}, {10, 0, 20}, 1},
      {"preset at the centre anchor", kDragCentre, kClickShort, true,
       {Real(kSetOuter, 150), Real(kSetInner, 30)}, {{40, 0, 0}}, 150, 30, {1, 1, 1}, {40, 0, 0}, 1},
      {"preset at anchor 3139: +R along x, -R along z", kDragCentre, kClickShort, true,
       {Real(kSetOuter, 100), Real(kSetInner, 0), Bool(kDiscCentreAnchor, false), Bool(kDiscTopLeft, true)},
       {{0, 0, 0}}, 100, 0,
       {1, 1, 1}, {100, 0, -100}, 1},
      {"preset mirrored at anchor 3139: the shift follows the negated axes", kDragCentre, kClickShort, true,
       {Real(kSetOuter, 100), Real(kSetInner, 0), Bool(kDiscCentreAnchor, false), Bool(kDiscTopLeft, true),
        Bool(kDiscMirror, true)},
       {{0, 0, 0}}, 100, 0, {1, 1, 1}, {-100, 0, 100}, -1},
  };
  // Centre rows: the second click, 100 from (10,0,20), sets outer 100. A third point at distance
  // 50 or 99 becomes the inner radius, and one at 200, beyond the outer, gives 0. The top-left
  // preset puts the centre at click + (100,0,-100). Mirroring flips both the shift and the normal.
  return cases;
}

// Each row starts from its own select(), runs its clicks on the empty scene, and checks the one
// disc it made.
TEST_F(DiscRelief, DiscSequencesCreateTheDiscOfTheLastHover) {
  for (const DiscCase& c : DiscCases()) {
    SCOPED_TRACE(c.name);
    select(kDisc, c.dragMode, c.clickMode, c.preset);
    apply(c.settings);
    clickOnEmptyScene(kDiscType, c.clicks);
    // Checked before the object is looked at, so a sequence left open fails even when a disc
    // exists.
    EXPECT_EQ(state().ClickState, ClickIdle) << "the creating click ends the sequence";
    // When only() gives null there is no disc to inspect. The tool is still deselected so the next
    // row starts from a fresh select().
    HNode* n = only(kDiscType);
    if (n == nullptr) {
      host_.deselectTool();
      continue;
    }
    HSettings* p = Node_GetSettings(n);
    EXPECT_NEAR(Cfg_GetFloat(p, kDiscOuter, -1), c.outer, kTol);
    EXPECT_NEAR(Cfg_GetFloat(p, kDiscInner, -1), c.inner, kTol);
    // Different fallbacks (-1 on the object, -2 in the settings) keep two missing keys from
    // comparing equal.
    EXPECT_EQ(Cfg_GetInt(p, kDiscRotSegs, -1), Cfg_GetInt(settings(), kSetRot, -2));
    EXPECT_EQ(Cfg_GetInt(p, kDiscRadSegs, -1), Cfg_GetInt(settings(), kSetRad, -2));
    // Only free-drag discs are scaled by the matrix. Centre and preset discs keep unit axes and
    // carry their size in the radii.
    const HMat m = Obj_GetGlobalMatrix(n);
    EXPECT_NEAR(Len(m.v1), c.axisLengths.x, kTol);
    EXPECT_NEAR(Len(m.v2), c.axisLengths.y, kTol);
    EXPECT_NEAR(Len(m.v3), c.axisLengths.z, kTol);
    // A y of -1 on axis 2 is the mirrored preset, which is turned over.
    EXPECT_NEAR(m.v2.y, c.normalY, kTol);
    ExpectVec(m.off, c.centre);
    // Mirrored or not, the frame is a proper one.
    EXPECT_GT(Det(m), 0.0);
    // Only the smoothing tag's presence is checked.
    EXPECT_NE(Obj_FindTag(n, kSmoothingTag), nullptr);
    HNode* tag = Obj_FindTag(n, kHeightTagId);
    ASSERT_NE(tag, nullptr);
    // The fallback is true, so this passes when the key is stored true or not stored at all.
    EXPECT_TRUE(Cfg_GetBool(Node_GetSettings(tag), kFaceLockX, true)) << "the disc leaves the face locks alone";
    // Every disc's name must end in '#'.
    hostapi::Text name;
    Node_GetName(n, name.get());
    EXPECT_EQ(name.str().back(), '#');
    host_.deselectTool();
  }
}

// One relief sequence: its settings, its clicks (hovered then pressed), and what the created
// relief holds.
struct ReliefCase {
  const char* name;
  int32_t dragMode;
  int32_t clickMode;
  bool preset;
  std::vector<Setting> settings;
  std::vector<HVec3> clicks;
  HVec3 size;  ///< Relief_Size
  HVec3 centre;
  double normalY;  ///< y of the matrix's axis 2
};

// The relief's size is the dragged box in an unscaled frame; a height below
// the plane builds the same box above it.
const std::vector<ReliefCase>& ReliefCases() {
  // Free-drag trace: the 300 x 100 footprint and a height of 80 give size (300,80,100), centred
  // half the height up at (50,40,0). A height of -60 gives 60 and y 30. The centre drag at
  // distance 40 gives side 2 x 40 = 80. In the four-click row the first edge is 200 along z and
  // the width is 400 along x.
  static const std::vector<ReliefCase> cases = {
      {"free 300 x 100, height 80", kDragFree, kClickShort, false, {},
       {{-100, 0, -50}, {200, 0, 50}, {200, 80, 50}}, {300, 80, 100}, {50, 40, 0}, 1},
      {"free with the height below the plane: the same box above it", kDragFree, kClickShort, false, {},
       {{-100, 0, -50}, {200, 0, 50}, {200, -60, 50}}, {300, 60, 100}, {50, 30, 0}, 1},
      {"centre: distance 40, height 90: a square of side 80", kDragCentre, kClickShort, false, {},
       {{10, 0, 20}, {50, 0, 20}, {50, 90, 20}}, {80, 90, 80}, {10, 45, 20}, 1},
      {"four clicks: depth along the first edge, width across it", kDragFree, kClickLong, false, {},
       {{0, 0, 0}, {0, 0, 200}, {400, 0, 200}, {400, 100, 200}}, {400, 100, 200}, {200, 50, 100}, 1},
      {"preset at the centre anchor: half its height above the click", kDragCentre, kClickShort, true, {},
       {{30, 0, 0}}, {200, 100, 200}, {30, 50, 0}, 1},
      {"preset at anchor 3238: half the width along x, half the depth against z", kDragCentre, kClickShort, true,
       {Bool(kReliefCentreAnchor, false), Bool(kReliefTopLeft, true)}, {{0, 0, 0}}, {200, 100, 200},
       {100, 50, -100}, 1},
      {"preset mirrored: negated axes, the box on the other side", kDragCentre, kClickShort, true,
       {Bool(kReliefTopLeft, false), Bool(kReliefCentreAnchor, true), Bool(kReliefMirror, true)}, {{0, 0, 0}},
       {200, 100, 200}, {0, -50, 0}, -1},
  };
  // The preset rows use the (200,100,200) box set in the test, so their centres sit 50 above the
  // click. The top-left anchor shifts by half the width along x and half the depth against z. The
  // mirrored row lands 50 below the plane with the normal flipped.
  return cases;
}

// Each row runs the sequence for its own select() and checks the single relief it made.
TEST_F(DiscRelief, ReliefSequencesCreateTheReliefOfTheLastHover) {
  for (const ReliefCase& c : ReliefCases()) {
    SCOPED_TRACE(c.name);
    select(kRelief, c.dragMode, c.clickMode, c.preset);
    // Set on every row so the preset rows always see the (200,100,200) box their centres are
    // worked from.
    Cfg_SetVector(settings(), kReliefPresetSize, HVec3{200, 100, 200});
    apply(c.settings);
    clickOnEmptyScene(kReliefType, c.clicks);
    HNode* n = only(kReliefType);
    if (n == nullptr) {
      host_.deselectTool();
      continue;
    }
    HSettings* p = Node_GetSettings(n);
    // The relief keeps its whole size in this parameter, which is why the axis lengths below are
    // all 1.
    ExpectVec(Cfg_GetVector(p, kReliefSize), c.size);
    hostapi::Text text;
    Cfg_GetText(p, kReliefText, text.get());
    // The image the fixture's select() set is copied onto the created object.
    EXPECT_EQ(text.str(), kImage);
    const HMat m = Obj_GetGlobalMatrix(n);
    EXPECT_NEAR(Len(m.v1), 1.0, kTol);
    EXPECT_NEAR(Len(m.v2), 1.0, kTol);
    EXPECT_NEAR(Len(m.v3), 1.0, kTol);
    EXPECT_NEAR(m.v2.y, c.normalY, kTol);
    ExpectVec(m.off, c.centre);
    EXPECT_NE(Obj_FindTag(n, kSmoothingTag), nullptr);
    HNode* tag = Obj_FindTag(n, kHeightTagId);
    ASSERT_NE(tag, nullptr);
    // Unlike the disc's check, this one needs the key stored as false: with a fallback of true, a
    // missing key fails.
    EXPECT_FALSE(Cfg_GetBool(Node_GetSettings(tag), kFaceLockX, true)) << "the relief's FaceLockX is off";
    host_.deselectTool();
  }
}

// ===== 4. Sequences the tables cannot show ==================================

TEST_F(DiscRelief, DiscCentreInnerStageShowsTheOuterRadiusAndMeasuresTheInnerOne) {
  select(kDisc, kDragCentre, kClickShort);
  // The centre is taken at the origin.
  click({0, 0, 0});
  // The cursor is 80 from the centre, so the live X shows the diameter, 2 x 80 = 160.
  hover({80, 0, 0});
  events_.redraw();
  EXPECT_EQ(liveSize(kLiveX), 160.0) << "the radius stage shows the diameter";
  // The radius press only records the footprint.
  click({80, 0, 0});
  EXPECT_EQ(state().ClickState, ClickFootprintTaken);
  EXPECT_TRUE(ofType(kDiscType).empty()) << "the radius click does not create";
  // The cursor is now 30 from the centre. The live X keeps the outer 80, the live Z shows the
  // inner 30, and ShapeSize carries both as (80, 0, 30).
  hover({0, 0, 30});
  events_.redraw();
  EXPECT_EQ(liveSize(kLiveX), 80.0) << "the inner stage shows the outer radius";
  EXPECT_EQ(liveSize(kLiveZ), 30.0);
  ExpectVec(ToHost(state().ShapeSize), {80, 0, 30});
}

TEST_F(DiscRelief, DiscFreeSecondClickCreatesTheLastHoverEvenWhenThePressDrags) {
  // Hovering (200,0,100) from the origin builds a 200 x 100 rectangle, so the axes scale to
  // 200/200 = 1 and 100/200 = 0.5, centred at (100,0,50). The drag to (600,0,500) changes none of
  // these.
  select(kDisc, kDragFree, kClickShort);
  click({0, 0, 0});
  hover({200, 0, 100});
  // The press drags far away: the disc is still the one the hover built.
  drag({200, 0, 100}, {600, 0, 500});
  HNode* n = only(kDiscType);
  ASSERT_NE(n, nullptr);
  const HMat m = Obj_GetGlobalMatrix(n);
  EXPECT_NEAR(Len(m.v1), 1.0, kTol);
  EXPECT_NEAR(Len(m.v3), 0.5, kTol);
  ExpectVec(m.off, {100, 0, 50});
}

TEST_F(DiscRelief, DiscFirstDraggedClickTakesTheMiddleOfTheDrag) {
  select(kDisc, kDragFree, kClickShort);
  // A first press dragged from x 0 to x 100 takes the base point at its middle, x 50. Hence the
  // looser tolerance.
  drag({0, 0, 0}, {100, 0, 0});
  ExpectVec(ToHost(state().BasePoint), {50, 0, 0}, 1e-3);
}

TEST_F(DiscRelief, CancelKeyAndUndoEndWhatWasStarted) {
  const struct {
    const char* name;
    int32_t tool;
    int32_t type;
    std::vector<HVec3> clicks;
  } rows[] = {
      {"disc", kDisc, kDiscType, {{0, 0, 0}, {200, 0, 100}}},
      {"relief", kRelief, kReliefType, {{0, 0, 0}, {200, 0, 100}, {200, 50, 100}}},
  };
  // Both rows go through the same steps: a start, a cancel, a full sequence, then one undo.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Emptied first so that the count below only sees what this row made.
    clearScene();
    select(row.tool, kDragFree, kClickShort);
    // The cancel key in the middle of a sequence: back to idle, nothing made.
    click(row.clicks[0]);
    // An ASSERT, because the cancel check below means nothing unless a sequence had started.
    ASSERT_EQ(state().ClickState, ClickFirstPointTaken);
    events_.key(kCancelKey);
    EXPECT_EQ(state().ClickState, ClickIdle);
    // The disc needs two free-drag clicks. The relief needs a third for its height.
    for (const HVec3& p : row.clicks) click(p);
    ASSERT_EQ(ofType(row.type).size(), 1u);
    // One undo takes the created object out again.
    ASSERT_TRUE(host::undo(host::sessionDocument()));
    EXPECT_TRUE(ofType(row.type).empty());
    host_.deselectTool();
  }
}

TEST_F(DiscRelief, OnlyTheReliefSuspendsWorkPlaneSnappingAndEveryEndBringsItBack) {
  // A tool-setting key that mirrors the host's work-plane snap mode. The test checks the two
  // together.
  constexpr int32_t kWorkplaneSnap = 2040;
  const struct {
    const char* name;
    int32_t tool;
    int32_t dragMode;
    bool cancel;      ///< end by the cancel key, else by the creating click
    bool suspended;   ///< host work-plane snapping off after the second click
  } rows[] = {
      {"relief, created", kRelief, kDragFree, false, true},
      {"relief, cancel key", kRelief, kDragFree, true, true},
      {"disc centre drag: no height stage", kDisc, kDragCentre, false, false},
  };
  // Each row turns both switches on, makes two clicks, checks whether they were suspended, ends
  // the sequence, and checks that both are on again.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    clearScene();
    select(row.tool, row.dragMode, kClickShort);
    // Both the host's snap mode and the tool setting are switched on before the first click, so a
    // suspension can be seen.
    Snap_SwitchMode(true, doc_, hostapi::SnapMode_Workplane);
    Cfg_SetBool(settings(), kWorkplaneSnap, true);
    click({0, 0, 0});
    click({200, 0, 100});
    EXPECT_EQ(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane), !row.suspended);
    // The fallback equals row.suspended, so a missing key fails the check instead of passing.
    EXPECT_EQ(Cfg_GetBool(settings(), kWorkplaneSnap, row.suspended), !row.suspended);
    if (row.cancel) {
      events_.key(kCancelKey);
    } else {
      // For the free-drag relief this third click is the height. For the centre-drag disc it is
      // the inner-radius click. In both cases it creates the object.
      click({100, 0, 50});
    }
    EXPECT_EQ(state().ClickState, ClickIdle);
    // Whether the sequence was created or cancelled, both switches must be back on.
    EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane));
    EXPECT_TRUE(Cfg_GetBool(settings(), kWorkplaneSnap, false));
    host_.deselectTool();
  }
}

TEST_F(DiscRelief, ReliefWithoutImageFileNeverStartsASequence) {
  select(kRelief, kDragFree, kClickShort);
  setImage("");
  // Every one of the three clicks leaves the tool idle.
  for (const HVec3& p : std::vector<HVec3>{{0, 0, 0}, {200, 0, 100}, {200, 50, 100}}) {
    click(p);
    EXPECT_EQ(state().ClickState, ClickIdle);
  }
  EXPECT_TRUE(ofType(kReliefType).empty());
  // The preset preview is refused (and resets) without a file.
  Cfg_SetInt(settings(), kDragMode, kDragCentre);
  Cfg_SetBool(settings(), kPresetSize, true);
  events_.redraw();
  click({0, 0, 0});
  EXPECT_TRUE(ofType(kReliefType).empty());
  // With a file the next click starts the sequence.
  setImage(kImage);
  Cfg_SetBool(settings(), kPresetSize, false);
  click({0, 0, 0});
  EXPECT_EQ(state().ClickState, ClickFirstPointTaken);
}

TEST_F(DiscRelief, CombineQualifierMergesTheDiscButNeverTheRelief) {
  const struct {
    const char* name;
    int32_t tool;
    int32_t type;
    std::vector<HVec3> clicks;
    bool merged;
  } rows[] = {
      {"disc", kDisc, kDiscType, {{500, 0, 500}, {700, 0, 700}}, true},
      {"relief", kRelief, kReliefType, {{500, 0, 500}, {700, 0, 700}, {700, 50, 700}}, false},
  };
  // For each tool, a polygon target is made active, a full sequence is clicked with the combine
  // qualifier held, and the scene is counted.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    clearScene();
    // The target: a 100 x 100 quad on the plane, away from the clicks, made
    // active.
    host::NodeBody* t = host::newObject(hostapi::HostObj_Polygon);
    t->name = "Floor";
    t->points = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
    t->polygons = {{0, 3, 2, 1}};
    host::insertTopLevel(&host::docOf(doc_), t, nullptr);
    // Selecting the target is what makes it the active object the combine acts on.
    host::SceneQuery(host_).select(host::handleOf<HNode>(t));
    select(row.tool, kDragFree, kClickShort);
    // Held only for this row's clicks and cleared afterwards, so later events carry no qualifier.
    events_.qualifiers(kQualifierCombine);
    for (const HVec3& p : row.clicks) click(p);
    events_.qualifiers(0);
    // A merged disc leaves no disc-type object behind. The relief stays as an object of its own.
    EXPECT_EQ(ofType(row.type).empty(), row.merged);
    // Merged or not, the floor stays a single polygon object.
    EXPECT_EQ(ofType(kPolygonType).size(), 1u) << "the target stays one polygon object";
    host_.deselectTool();
  }
}

// ===== 5. Panel: enabling, size rule =========================================

TEST_F(DiscRelief, DiscRefreshKeepsTheInnerRadiusBelowTheOuterOneAndNeverNegative) {
  // Rows of outer, inner, and the inner after refresh. An inner of 250 above outer 200 becomes
  // 199. An equal 200 and a smaller 50 are kept. With outer 0.5, the inner of 3 ends at 0, not at
  // 0.5 - 1 = -0.5.
  const struct {
    double outer, inner, innerAfter;
  } rows[] = {{200, 250, 199}, {200, 200, 200}, {200, 50, 50}, {0.5, 3, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.inner);
    select(kDisc, kDragFree, kClickShort);
    Cfg_SetFloat(settings(), kSetOuter, row.outer);
    Cfg_SetFloat(settings(), kSetInner, row.inner);
    // A fresh panel for each row, so only the refresh message acts on the settings.
    host::Panel panel(host_);
    EXPECT_TRUE(panel.message(kMsgRefresh));
    EXPECT_EQ(Cfg_GetFloat(settings(), kSetInner, -1), row.innerAfter);
    // The refresh only ever changes the inner value. The outer stays as it was written.
    EXPECT_EQ(Cfg_GetFloat(settings(), kSetOuter, -1), row.outer);
    host_.deselectTool();
  }
}

TEST_F(DiscRelief, DiscPanelShowsTheFlatClickModeIconsAndAlwaysTheAngleStep) {
  select(kDisc, kDragFree, kClickShort);
  host::Panel panel(host_);
  // The builder answers as the host's base builder; the flags tell success.
  panel.build();
  ASSERT_TRUE(panel.built());
  // The click-mode button carries one icon and an alternative. Both ids must also be registered in
  // the host.
  const std::optional<host::PanelParam> button = panel.param(kClickModeButton);
  ASSERT_TRUE(button.has_value());
  EXPECT_EQ(button->icon, 2000009);
  EXPECT_EQ(button->otherIcon, 2000010);
  EXPECT_TRUE(host_.hasIcon(2000009));
  EXPECT_TRUE(host_.hasIcon(2000010));
  // Switching to the centre drag without rebuilding must leave the angle step enabled.
  Cfg_SetInt(settings(), kDragMode, kDragCentre);
  EXPECT_TRUE(panel.enabled(kAngleStep));
}

TEST_F(DiscRelief, ReliefPanelWaitsForTheImageFile) {
  // The preset is on, so the preset controls would show if a file were set.
  select(kRelief, kDragCentre, kClickShort, true);
  setImage("");
  host::Panel panel(host_);
  panel.build();
  ASSERT_TRUE(panel.built());
  EXPECT_TRUE(panel.hidden(kReliefPresetGroup)) << "no preset group without a file";
  // Without a file these stay disabled.
  for (int32_t id : {kPlaneObject, kDragMode, kInsertMode, kPresetSize, 2018, 2019, kAngleStep, kReliefMirror}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(panel.enabled(id));
  }
  // The file field itself and these preset controls stay usable, so the user can still give a
  // file.
  for (int32_t id : {kImageFile, kReliefPresetSize, kReliefAngle, kReliefCentreAnchor})
    EXPECT_TRUE(panel.enabled(id)) << id;
  // The see-through preview waits for a linked work-plane object.
  EXPECT_FALSE(panel.enabled(kSeeThrough));

  // With the file back, a rebuild shows the preset group and enables these controls.
  setImage(kImage);
  panel.build();
  EXPECT_FALSE(panel.hidden(kReliefPresetGroup));
  for (int32_t id : {kInsertMode, kPresetSize, kAngleStep, kReliefMirror}) EXPECT_TRUE(panel.enabled(id)) << id;
}

// ===== 6. Defaults files ======================================================

/// A host with the built module whose defaults folder is a fresh temporary
/// folder.
class DefaultsHost {
 public:
  // The host's options point its defaults folder at the prefs' temporary folder.
  explicit DefaultsHost(const mvtest::TempPrefs& prefs) : h_(mvtest::OptionsFor(prefs)) {}
  bool start() {
    // When the module fails to load, no scope is made and start() reports false for the test to
    // ASSERT.
    if (!h_.load(host::builtModulePath())) return false;
    // Held in an optional so it exists only after a successful load and can be ended in finish()
    // before the unload check.
    scope_.emplace(h_.table());
    return true;
  }
  host::Host& host() { return h_; }
  void finish() {
    // The scope ends before ExpectCleanUnload checks the unload.
    scope_.reset();
    mvtest::ExpectCleanUnload(h_);
  }

 private:
  host::Host h_;
  std::optional<mvtest::TableScope> scope_;
};

// The first host lives in its own block, so it is finished and destroyed before the second one
// starts on the same prefs folder.
TEST(DiscReliefDefaults, DiscWritesFactoryValuesAndReadsBackWhatWasSaved) {
  mvtest::TempPrefs prefs;
  {
    DefaultsHost dh(prefs);
    ASSERT_TRUE(dh.start());
    ASSERT_TRUE(dh.host().selectTool(kDisc));
    // The first start wrote "disk.dat" with the factory values.
    ASSERT_TRUE(std::filesystem::is_regular_file(prefs.file("disk.dat")));
    HSettings* s = dh.host().toolSettings(kDisc);
    // Factory values: outer 200, rotation segments 1, radial segments 24.
    EXPECT_EQ(Cfg_GetFloat(s, kSetOuter, -1), 200.0);
    EXPECT_EQ(Cfg_GetInt(s, kSetRot, -1), 1);
    EXPECT_EQ(Cfg_GetInt(s, kSetRad, -1), 24);
    Cfg_SetFloat(s, kSetOuter, 75);
    Cfg_SetFloat(s, kSetInner, 20);
    Cfg_SetInt(s, kSetRad, 12);
    Cfg_SetFloat(s, kDiscAngle, 0.5);
    Cfg_SetBool(s, kDiscCentreAnchor, false);
    Cfg_SetBool(s, 3135, true);
    host::Panel panel(dh.host());
    // The press writes the current settings as defaults and reports this in a single message box.
    ASSERT_TRUE(panel.press(kSetAsDefault));
    ASSERT_EQ(dh.host().messageBoxes().size(), 1u);
    dh.host().deselectTool();
    dh.finish();
  }
  // A second host on the same folder must load the values saved by the first.
  DefaultsHost dh(prefs);
  ASSERT_TRUE(dh.start());
  ASSERT_TRUE(dh.host().selectTool(kDisc));
  HSettings* s = dh.host().toolSettings(kDisc);
  EXPECT_EQ(Cfg_GetFloat(s, kSetOuter, -1), 75.0);
  EXPECT_EQ(Cfg_GetFloat(s, kSetInner, -1), 20.0);
  EXPECT_EQ(Cfg_GetInt(s, kSetRad, -1), 12);
  EXPECT_EQ(Cfg_GetFloat(s, kDiscAngle, -1), 0.5);
  EXPECT_TRUE(Cfg_GetBool(s, 3135, false)) << "the stored anchor index 7";
  dh.host().deselectTool();
  dh.finish();
}

TEST(DiscReliefDefaults, EmptyOrCorruptDiscFileGivesFactoryValuesAndIsRewritten) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } files[] = {
      {"empty", {}},
      {"garbage", {0x13, 0x37, 0xff, 0x00, 0x42, 0x42, 0x42}},
  };
  // Each file gets its own temporary folder, so a rewrite from the first row cannot leak into the
  // second.
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    mvtest::TempPrefs prefs;
    // The folder is created before the bytes are written, since nothing has started a host here
    // yet.
    std::filesystem::create_directories(prefs.defaultsFolder());
    mvtest::WriteBytes(prefs.file("disk.dat"), f.bytes);
    DefaultsHost dh(prefs);
    ASSERT_TRUE(dh.start());
    ASSERT_TRUE(dh.host().selectTool(kDisc));
    HSettings* s = dh.host().toolSettings(kDisc);
    // An empty or unreadable file leaves every value at its factory setting.
    EXPECT_EQ(Cfg_GetFloat(s, kSetOuter, -1), 200.0);
    EXPECT_EQ(Cfg_GetFloat(s, kSetInner, -1), 0.0);
    EXPECT_EQ(Cfg_GetInt(s, kSetRad, -1), 24);
    EXPECT_TRUE(Cfg_GetBool(s, kDiscCentreAnchor, false));
    // Any change to the bytes counts as a rewrite.
    EXPECT_NE(mvtest::ReadBytes(prefs.file("disk.dat")), f.bytes) << "rewritten";
    dh.host().deselectTool();
    dh.finish();
  }
}

TEST(DiscReliefDefaults, DiscKeyOutsideItsValueSetKeepsItsFactoryValue) {
  mvtest::TempPrefs prefs;
  {
    DefaultsHost dh(prefs);
    ASSERT_TRUE(dh.start());
    ASSERT_TRUE(dh.host().selectTool(kDisc));
    HSettings* s = dh.host().toolSettings(kDisc);
    // Values a file could hold that the tool must not take.
    Cfg_SetFloat(s, kSetOuter, -5);
    Cfg_SetInt(s, kSetRad, 0);
    Cfg_SetFloat(s, kSetInner, 40);
    host::Panel panel(dh.host());
    ASSERT_TRUE(panel.press(kSetAsDefault));
    dh.host().deselectTool();
    dh.finish();
  }
  DefaultsHost dh(prefs);
  ASSERT_TRUE(dh.start());
  ASSERT_TRUE(dh.host().selectTool(kDisc));
  HSettings* s = dh.host().toolSettings(kDisc);
  // On reload the outer of -5 and the radial count of 0 fall back to 200 and 24. The valid inner
  // 40 is still taken from the file.
  EXPECT_EQ(Cfg_GetFloat(s, kSetOuter, -1), 200.0);
  EXPECT_EQ(Cfg_GetInt(s, kSetRad, -1), 24);
  EXPECT_EQ(Cfg_GetFloat(s, kSetInner, -1), 40.0) << "the good keys still load";
  dh.host().deselectTool();
  dh.finish();
}

// The relief writes its file only on Set as default. On the next start it does not read it back.
TEST(DiscReliefDefaults, ReliefFileIsWrittenBySetAsDefaultAndNeverRead) {
  mvtest::TempPrefs prefs;
  {
    DefaultsHost dh(prefs);
    ASSERT_TRUE(dh.start());
    ASSERT_TRUE(dh.host().selectTool(kRelief));
    // Selecting the relief writes no file, unlike the disc.
    EXPECT_FALSE(std::filesystem::exists(prefs.file("relief.dat"))) << "not written at initialisation";
    HSettings* s = dh.host().toolSettings(kRelief);
    // The description's defaults stand: the tool sets no factory values.
    ExpectVec(Cfg_GetVector(s, kReliefPresetSize), {200, 100, 200});
    Cfg_SetVector(s, kReliefPresetSize, HVec3{10, 20, 30});
    Cfg_SetFloat(s, kReliefAngle, 0.25);
    host::Panel panel(dh.host());
    ASSERT_TRUE(panel.press(kSetAsDefault));
    ASSERT_EQ(dh.host().messageBoxes().size(), 1u);
    const std::string& text = dh.host().messageBoxes().front().text;
    // rfind with position 0 only matches at the start, so this checks that the text begins with
    // the heading line.
    EXPECT_EQ(text.rfind("Set to the default\n", 0), 0u);
    EXPECT_NE(text.find("relief.dat"), std::string::npos);
    dh.host().deselectTool();
    dh.finish();
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(prefs.file("relief.dat")));
  // The bytes are kept so the second start can be shown to leave the file untouched.
  const std::vector<uint8_t> saved = mvtest::ReadBytes(prefs.file("relief.dat"));

  // The next start does not bring the saved values back, nor touch the file.
  DefaultsHost dh(prefs);
  ASSERT_TRUE(dh.start());
  ASSERT_TRUE(dh.host().selectTool(kRelief));
  HSettings* s = dh.host().toolSettings(kRelief);
  ExpectVec(Cfg_GetVector(s, kReliefPresetSize), {200, 100, 200});
  // The angle saved as 0.25 comes back as 0.
  EXPECT_EQ(Cfg_GetFloat(s, kReliefAngle, -1), 0.0);
  EXPECT_EQ(mvtest::ReadBytes(prefs.file("relief.dat")), saved);
  dh.host().deselectTool();
  dh.finish();
}

TEST(DiscReliefDefaults, ReliefFileHoldsItsKeysAndTheVersion) {
  mvtest::TempPrefs prefs;
  DefaultsHost dh(prefs);
  ASSERT_TRUE(dh.start());
  ASSERT_TRUE(dh.host().selectTool(kRelief));
  HSettings* s = dh.host().toolSettings(kRelief);
  Cfg_SetVector(s, kReliefPresetSize, HVec3{10, 20, 30});
  // Both the centre and the top-left anchor on: the centre is stored first.
  Cfg_SetBool(s, kReliefTopLeft, true);
  host::Panel panel(dh.host());
  ASSERT_TRUE(panel.press(kSetAsDefault));
  dh.host().deselectTool();

  {
    // The file read back through the host, as the module writes it.
    HSerFile* file = Ser_New();
    hostapi::PathValue path;
    const hostapi::Text where(prefs.file("relief.dat").c_str());
    Path_SetText(path.get(), where.get());
    // The file is closed only when it opened, but freed in every case. The read is tried only
    // after a successful open.
    const bool opened = Ser_Open(file, hostapi::FourCC("temp"), path.get(), hostapi::SerModeRead, 0);
    hostapi::Settings stored;
    const bool read = opened && Ser_ReadSettings(file, stored.get(), 1);
    if (opened) Ser_Close(file);
    Ser_Free(&file);
    ASSERT_TRUE(read);
    ExpectVec(Cfg_GetVector(stored.get(), kReliefPresetSize), {10, 20, 30});
    // With both anchors on, the centre anchor's key holds the stored anchor value 4.
    EXPECT_EQ(Cfg_GetInt(stored.get(), kReliefCentreAnchor, -1), 4);
    EXPECT_TRUE(Cfg_HasKey(stored.get(), kReliefAngle));
    EXPECT_TRUE(Cfg_HasKey(stored.get(), 2000));
    EXPECT_TRUE(Cfg_HasKey(stored.get(), 2103));
    // No combine key is stored, and the image file is not kept either.
    EXPECT_FALSE(Cfg_HasKey(stored.get(), 2097)) << "the relief never combines";
    EXPECT_FALSE(Cfg_HasKey(stored.get(), kImageFile));
    hostapi::Text version;
    Cfg_GetText(stored.get(), kVersionKey, version.get());
    // The version text must match the module's resource text.
    EXPECT_EQ(version.str(), mvtest::ResourceText(10032));
  }
  dh.finish();
}

// ===== 7. Example sessions ======================================================

/// Runs an example session and answers the printed lines (empty on failure).
std::string RunExample(const char* session, const mvtest::TempPrefs& dir) {
  // A nonzero exit code fails the test and prints the run's errors. The printed text is returned
  // either way.
  const mvtest::ExampleRun run = mvtest::ReplayExample(session, dir);
  EXPECT_EQ(run.code, 0) << run.errors;
  return run.printed;
}

constexpr auto& Count = mvtest::CountOf;

/// Each object's parameters in the session's scene.json, one vector of the
/// named numeric parameters per object (a vector parameter gives three),
/// sorted so that the order of the tree does not matter.
std::vector<std::vector<double>> SceneParams(const mvtest::TempPrefs& dir, const std::vector<std::string>& keys) {
  // Reads the scene.json the session wrote under the folder's out directory.
  std::ifstream in(dir.root() + "/out/scene.json");
  // Parsed with exceptions off, so a missing or broken file gives a discarded value and an empty
  // result.
  const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  std::vector<std::vector<double>> out;
  if (scene.is_discarded()) return out;
  for (const nlohmann::json& o : scene["objects"]) {
    std::vector<double> row;
    for (const std::string& k : keys) {
      const nlohmann::json& v = o["params"][k];
      // An array adds each of its parts to the row, a number adds one value, and any other value
      // adds nothing.
      if (v.is_array()) {
        // Rounded to three decimals so a value like 99.9999999 compares equal to 100.
        for (const nlohmann::json& c : v) row.push_back(std::round(c.get<double>() * 1000) / 1000);
      } else if (v.is_number()) {
        row.push_back(std::round(v.get<double>() * 1000) / 1000);
      }
    }
    out.push_back(row);
  }
  // Rows are sorted so the expected list can be written in any order.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(DiscReliefExamples, SessionObjectsCarryTheSizesTheCommentsSay) {
  {
    SCOPED_TRACE("disc.session: (outer, inner) radii");
    mvtest::TempPrefs dir;
    RunExample("disc.session", dir);
    // Keys 1161 then 1160 give each disc's (outer, inner) pair. The wanted rows are already in
    // sorted order.
    const std::vector<std::vector<double>> want = {{100, 0}, {100, 0}, {100, 50}, {200, 0}};
    EXPECT_EQ(SceneParams(dir, {"1161", "1160"}), want);
  }
  {
    SCOPED_TRACE("relief.session: Relief_Size");
    mvtest::TempPrefs dir;
    RunExample("relief.session", dir);
    const std::vector<std::vector<double>> want = {
        {120, 90, 120}, {200, 100, 200}, {300, 60, 200}, {300, 80, 100}};
    // The vector parameter gives three values per relief.
    EXPECT_EQ(SceneParams(dir, {"1260"}), want);
  }
}

TEST(DiscReliefExamples, EachToolsSessionCreatesItsObjectsWhereTheCommentsSay) {
  const struct {
    const char* session;
    const char* anyCreated;
    std::vector<std::string> lines;  ///< in creation order
  } examples[] = {
      {"disc.session",
       "created Disc#",
       {"created Disc# type 5164 at (-250, 0, 0) tags 2", "created Disc# type 5164 at (150, 0, 400) tags 2",
        "created Disc# type 5164 at (300, 0, 0) tags 2", "created Disc# type 5164 at (-100, 0, -600) tags 2"}},
      {"relief.session",
       "created Relief#",
       {"created Relief# type 5173 at (-250, 40, 0) tags 2", "created Relief# type 5173 at (150, 30, 400) tags 2",
        "created Relief# type 5173 at (300, 45, 0) tags 2",
        "created Relief# type 5173 at (-200, 50, -500) tags 2"}},
  };
  for (const auto& ex : examples) {
    SCOPED_TRACE(ex.session);
    mvtest::TempPrefs dir;
    const std::string text = RunExample(ex.session, dir);
    // The number of "created" lines must equal the number of expected lines, so no extra object
    // slips through.
    EXPECT_EQ(Count(text, ex.anyCreated), ex.lines.size()) << text;
    // Each search starts after the previous match, so the lines must appear in this order.
    size_t from = 0;
    for (const std::string& line : ex.lines) {
      const size_t at = text.find(line, from);
      EXPECT_NE(at, std::string::npos) << line << "\n" << text;
      // When a line is missing, the search start stays where it was, so the lines after it are
      // still looked for.
      if (at != std::string::npos) from = at + line.size();
    }
  }
}

}  // namespace
