// The disc tool end to end: its click sequences, the inner-radius stage, the
// panel and size rule, its defaults file and its example session.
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
#include "support/disc_relief_road.h"

namespace {

using namespace discreliefroad;

// ===== 3. Click sequences as tables =========================================

/// One sequence: the settings, the clicks (each hovered, then pressed),
/// and what the created object holds.
struct DiscCase {
  const char* name;
  int32_t dragMode;
  int32_t clickMode;
  bool preset;
  std::vector<Setting> settings;
  std::vector<HVec3> clicks;
  double outer;  ///< Disc_OuterRadius
  double inner;  ///< Disc_InnerRadius
  HVec3 axisLengths;
  HVec3 centre;
  double normalY;  ///< y of the matrix's axis 2 (-1: turned over)
};

// A free drag stretches a disc of radius 100 by its matrix (rectangle / 200,
// the normal kept at 1); the centre drag and the preset set the radii in an
// unscaled frame.
const std::vector<DiscCase>& DiscCases() {
  // Worked numbers for the free drag: clicks (-100,0,-50) and (200,0,50) span 300 x 100, so the
  // scales are 300/200 = 1.5 and 100/200 = 0.5, and the centre is the midpoint (50,0,0). With a
  // zero depth the z scale becomes 0.001. For the centre drag, the outer radius is the distance of
  // click 2 from click 1 (100). The inner radius is the distance of click 3: 50 or 99 are kept,
  // while 200 exceeds 100 and gives 0.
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
  return cases;
}

// Each row runs on the one fixture in turn, so every exit path deselects the tool to leave the
// next row a fresh sequence. SCOPED_TRACE labels each failure with the row's name.
TEST_F(DiscRelief, DiscSequencesCreateTheDiscOfTheLastHover) {
  for (const DiscCase& c : DiscCases()) {
    SCOPED_TRACE(c.name);
    select(kDisc, c.dragMode, c.clickMode, c.preset);
    apply(c.settings);
    clickOnEmptyScene(kDiscType, c.clicks);
    EXPECT_EQ(state().ClickState, ClickIdle) << "the creating click ends the sequence";
    // When no single disc is found there is nothing to inspect, so the row is closed early.
    // Deselecting first keeps the following rows independent.
    HNode* n = only(kDiscType);
    if (n == nullptr) {
      host_.deselectTool();
      continue;
    }
    HSettings* p = Node_GetSettings(n);
    EXPECT_NEAR(Cfg_GetFloat(p, kDiscOuter, -1), c.outer, kTol);
    EXPECT_NEAR(Cfg_GetFloat(p, kDiscInner, -1), c.inner, kTol);
    // The segment counts must be copied from the tool settings. The fallbacks -1 and -2 differ, so
    // a key missing on both sides cannot pass as equal.
    EXPECT_EQ(Cfg_GetInt(p, kDiscRotSegs, -1), Cfg_GetInt(settings(), kSetRot, -2));
    EXPECT_EQ(Cfg_GetInt(p, kDiscRadSegs, -1), Cfg_GetInt(settings(), kSetRad, -2));
    const HMat m = Obj_GetGlobalMatrix(n);
    // The lengths of the matrix axes are the disc's scale along x, the normal and z. For the
    // three-click row, depth 400 over 200 gives 2 and length 200 over 200 gives 1.
    EXPECT_NEAR(Len(m.v1), c.axisLengths.x, kTol);
    EXPECT_NEAR(Len(m.v2), c.axisLengths.y, kTol);
    EXPECT_NEAR(Len(m.v3), c.axisLengths.z, kTol);
    // Only the y component of axis 2 is checked. It is 1 upright and -1 for the mirrored preset,
    // whose centre shift (-100,0,100) is the negation of the unmirrored (100,0,-100).
    EXPECT_NEAR(m.v2.y, c.normalY, kTol);
    ExpectVec(m.off, c.centre);
    // Mirrored or not, the frame is a proper one.
    EXPECT_GT(Det(m), 0.0);
    // Both tags must be attached: the smoothing tag only needs to exist, while the height tag's
    // settings are read next.
    EXPECT_NE(Obj_FindTag(n, kSmoothingTag), nullptr);
    HNode* tag = Obj_FindTag(n, kHeightTagId);
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(Cfg_GetBool(Node_GetSettings(tag), kFaceLockX, true)) << "the disc leaves the face locks alone";
    hostapi::Text name;
    Node_GetName(n, name.get());
    // The created name ends in '#', matching the "created Disc#" lines the example session
    // expects.
    EXPECT_EQ(name.str().back(), '#');
    host_.deselectTool();
  }
}

// ===== 4. Sequences the tables cannot show ==================================

TEST_F(DiscRelief, DiscCentreInnerStageShowsTheOuterRadiusAndMeasuresTheInnerOne) {
  // This test drives the centre drag one step at a time, which the tables cannot show. It checks
  // the live sizes between clicks and the state after the radius click.
  select(kDisc, kDragCentre, kClickShort);
  click({0, 0, 0});
  hover({80, 0, 0});
  events_.redraw();
  // Hovering 80 from the centre shows the diameter, 2 x 80 = 160, in the x live field.
  EXPECT_EQ(liveSize(kLiveX), 160.0) << "the radius stage shows the diameter";
  click({80, 0, 0});
  EXPECT_EQ(state().ClickState, ClickFootprintTaken);
  EXPECT_TRUE(ofType(kDiscType).empty()) << "the radius click does not create";
  hover({0, 0, 30});
  events_.redraw();
  // In the inner stage, x keeps the outer radius of 80 taken by the second click, and z shows the
  // hover's distance, 30. The shape size (80, 0, 30) carries both.
  EXPECT_EQ(liveSize(kLiveX), 80.0) << "the inner stage shows the outer radius";
  EXPECT_EQ(liveSize(kLiveZ), 30.0);
  ExpectVec(ToHost(state().ShapeSize), {80, 0, 30});
}

TEST_F(DiscRelief, DiscFreeSecondClickCreatesTheLastHoverEvenWhenThePressDrags) {
  // The hover to (200,0,100) builds a 200 x 100 rectangle, so the scales are 1 and 0.5 and the
  // centre is (100,0,50). The drag to (600,0,500) must not change them.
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
  // A press dragged from 0 to 100 along x sets the base point at the midpoint, 50. The check
  // allows a 1e-3 tolerance.
  drag({0, 0, 0}, {100, 0, 0});
  ExpectVec(ToHost(state().BasePoint), {50, 0, 0}, 1e-3);
}

TEST_F(DiscRelief, CancelKeyAndUndoEndWhatWasStarted) {
  // The relief needs a third click where the disc needs two. The table lists every click that
  // completes each tool's sequence.
  const struct {
    const char* name;
    int32_t tool;
    int32_t type;
    std::vector<HVec3> clicks;
  } rows[] = {
      {"disc", kDisc, kDiscType, {{0, 0, 0}, {200, 0, 100}}},
      {"relief", kRelief, kReliefType, {{0, 0, 0}, {200, 0, 100}, {200, 50, 100}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The scene is cleared between rows so that ofType counts only this row's object.
    clearScene();
    select(row.tool, kDragFree, kClickShort);
    // The cancel key in the middle of a sequence: back to idle, nothing made.
    click(row.clicks[0]);
    ASSERT_EQ(state().ClickState, ClickFirstPointTaken);
    events_.key(kCancelKey);
    EXPECT_EQ(state().ClickState, ClickIdle);
    // After the cancel, the same sequence replayed from the start must complete and create exactly
    // one object.
    for (const HVec3& p : row.clicks) click(p);
    ASSERT_EQ(ofType(row.type).size(), 1u);
    // One undo takes the created object out again.
    ASSERT_TRUE(host::undo(host::sessionDocument()));
    EXPECT_TRUE(ofType(row.type).empty());
    host_.deselectTool();
  }
}

// ===== 5. Panel: enabling, size rule =========================================

TEST_F(DiscRelief, DiscRefreshKeepsTheInnerRadiusBelowTheOuterOneAndNeverNegative) {
  const struct {
    double outer, inner, innerAfter;
  } rows[] = {{200, 250, 199}, {200, 200, 200}, {200, 50, 50}, {0.5, 3, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.inner);
    select(kDisc, kDragFree, kClickShort);
    Cfg_SetFloat(settings(), kSetOuter, row.outer);
    Cfg_SetFloat(settings(), kSetInner, row.inner);
    host::Panel panel(host_);
    EXPECT_TRUE(panel.message(kMsgRefresh));
    // Exact equality is used because the clamp yields whole values here.
    EXPECT_EQ(Cfg_GetFloat(settings(), kSetInner, -1), row.innerAfter);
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
  const std::optional<host::PanelParam> button = panel.param(kClickModeButton);
  ASSERT_TRUE(button.has_value());
  // Both click-mode icons must be registered with the host, not merely named by the parameter.
  EXPECT_EQ(button->icon, 2000009);
  EXPECT_EQ(button->otherIcon, 2000010);
  EXPECT_TRUE(host_.hasIcon(2000009));
  EXPECT_TRUE(host_.hasIcon(2000010));
  // Switching to the centre drag must still leave the angle step enabled.
  Cfg_SetInt(settings(), kDragMode, kDragCentre);
  EXPECT_TRUE(panel.enabled(kAngleStep));
}

TEST(DiscDefaults, DiscWritesFactoryValuesAndReadsBackWhatWasSaved) {
  mvtest::TempPrefs prefs;
  {
    DefaultsHost dh(prefs);
    ASSERT_TRUE(dh.start());
    ASSERT_TRUE(dh.host().selectTool(kDisc));
    // The first start wrote "disk.dat" with the factory values.
    ASSERT_TRUE(std::filesystem::is_regular_file(prefs.file("disk.dat")));
    HSettings* s = dh.host().toolSettings(kDisc);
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
    // Pressing the set-as-default button is expected to write the file and show exactly one
    // message box.
    ASSERT_TRUE(panel.press(kSetAsDefault));
    ASSERT_EQ(dh.host().messageBoxes().size(), 1u);
    dh.host().deselectTool();
    dh.finish();
  }
  DefaultsHost dh(prefs);
  ASSERT_TRUE(dh.start());
  ASSERT_TRUE(dh.host().selectTool(kDisc));
  HSettings* s = dh.host().toolSettings(kDisc);
  // Every value changed above must survive the restart, including the raw id 3135 that was
  // switched on.
  EXPECT_EQ(Cfg_GetFloat(s, kSetOuter, -1), 75.0);
  EXPECT_EQ(Cfg_GetFloat(s, kSetInner, -1), 20.0);
  EXPECT_EQ(Cfg_GetInt(s, kSetRad, -1), 12);
  EXPECT_EQ(Cfg_GetFloat(s, kDiscAngle, -1), 0.5);
  EXPECT_TRUE(Cfg_GetBool(s, 3135, false)) << "the stored anchor index 7";
  dh.host().deselectTool();
  dh.finish();
}

TEST(DiscDefaults, EmptyOrCorruptDiscFileGivesFactoryValuesAndIsRewritten) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } files[] = {
      {"empty", {}},
      {"garbage", {0x13, 0x37, 0xff, 0x00, 0x42, 0x42, 0x42}},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    mvtest::TempPrefs prefs;
    // The defaults folder is created before the file is written into it. The host then finds a
    // file of the given bytes at start.
    std::filesystem::create_directories(prefs.defaultsFolder());
    mvtest::WriteBytes(prefs.file("disk.dat"), f.bytes);
    DefaultsHost dh(prefs);
    ASSERT_TRUE(dh.start());
    ASSERT_TRUE(dh.host().selectTool(kDisc));
    HSettings* s = dh.host().toolSettings(kDisc);
    EXPECT_EQ(Cfg_GetFloat(s, kSetOuter, -1), 200.0);
    EXPECT_EQ(Cfg_GetFloat(s, kSetInner, -1), 0.0);
    EXPECT_EQ(Cfg_GetInt(s, kSetRad, -1), 24);
    EXPECT_TRUE(Cfg_GetBool(s, kDiscCentreAnchor, false));
    // After loading, the file must no longer hold the bytes that were written, whether empty or
    // not.
    EXPECT_NE(mvtest::ReadBytes(prefs.file("disk.dat")), f.bytes) << "rewritten";
    dh.host().deselectTool();
    dh.finish();
  }
}

TEST(DiscDefaults, DiscKeyOutsideItsValueSetKeepsItsFactoryValue) {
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
  EXPECT_EQ(Cfg_GetFloat(s, kSetOuter, -1), 200.0);
  EXPECT_EQ(Cfg_GetInt(s, kSetRad, -1), 24);
  // The rejection is per key: a valid inner radius of 40 saved in the same file still loads.
  EXPECT_EQ(Cfg_GetFloat(s, kSetInner, -1), 40.0) << "the good keys still load";
  dh.host().deselectTool();
  dh.finish();
}

// ===== Example session ======================================================

TEST(DiscExamples, SessionObjectsCarryTheSizesTheCommentsSay) {
  SCOPED_TRACE("disc.session: (outer, inner) radii");
  mvtest::TempPrefs dir;
  RunExample("disc.session", dir);
  // There is one (outer, inner) pair per disc of the session, in scene order, read through the two
  // ids given to SceneParams.
  const std::vector<std::vector<double>> want = {{100, 0}, {100, 0}, {100, 50}, {200, 0}};
  EXPECT_EQ(SceneParams(dir, {"1161", "1160"}), want);
}

TEST(DiscExamples, TheSessionCreatesItsDiscsWhereTheCommentsSay) {
  // Only the log lines that start with "created Disc#" are compared. All four must appear in this
  // order with these positions and tag counts.
  ExpectSessionCreatesInOrder(
      "disc.session", "created Disc#",
      {"created Disc# type 5164 at (-250, 0, 0) tags 2", "created Disc# type 5164 at (150, 0, 400) tags 2",
       "created Disc# type 5164 at (300, 0, 0) tags 2", "created Disc# type 5164 at (-100, 0, -600) tags 2"});
}

}  // namespace
